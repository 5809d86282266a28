// An application that quits while the shared image loader still decodes:
// it queues many loads of one photo (each address its own load), waits for
// the first to arrive, then destroys the application and returns with the
// rest still in work. It must end normally. Prints how many loads were still
// pending when it quit.
//
//   image_loader_quit FOLDER [LOADS]
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>
#include <memory>

#include "ui/ImageLoader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: image_loader_quit FOLDER [LOADS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int loads = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 2000;

    // Noise compresses badly, so each photo takes a while to decode.
    QImage photo(300, 300, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) line[x] = 0xff000000u | (random->generate() & 0xffffffu);
    }
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    if (!photo.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    QList<QUrl> urls;
    for (int i = 0; i < loads; ++i) {
        QUrl url = QUrl::fromLocalFile(path);
        url.setQuery(QStringLiteral("n=%1").arg(i));
        urls << url;
    }

    int arrived = 0;
    ui::ImageLoader::shared().setLocalFolders({folder.path()});
    for (const QUrl& url : urls)
        ui::ImageLoader::shared().loadImage(url, [&arrived](const QImage&, const QString&) { ++arrived; });
    const QDeadlineTimer deadline(60000);
    while (arrived == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (arrived == 0) {
        std::fprintf(stderr, "no load arrived\n");
        return 2;
    }
    std::printf("pending %d\n", loads - arrived);
    std::fflush(stdout);
    app.reset();
    return 0;
}
