#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/ProcessReset.h"
#include "support/Wait.h"
#include "ui/ImageLoader.h"
#include "ui/ImageView.h"

namespace {

QByteArray png(QColor color, QSize size = {8, 8}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A picture that decodes, padded with bytes the decoder never reads to
// `size` bytes: what a loader without a bound takes whole.
QByteArray paddedPng(qint64 size) {
    QByteArray data = png(Qt::magenta);
    data.append(QByteArray(size - data.size(), '\0'));
    return data;
}

// A small file that declares 9000 x 9000 pixels (one bit each, so it
// decodes in 10 MB were it let through).
QByteArray hugePng() {
    QImage image(9000, 9000, QImage::Format_Mono);
    image.fill(0);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// An HTTP server on the loopback: /image.png answers a PNG; /big.png a body
// one byte past the loader's bound, with its length; /stream.png the same
// without a length, until it closes; /silent.png nothing, ever; anything
// else 404. Counts the requests it served.
class TinyServer : public QObject {
public:
    TinyServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    ++requests;
                    if (request.startsWith("GET /silent.png ")) return;
                    const bool stream = request.startsWith("GET /stream.png ");
                    if (stream || request.startsWith("GET /big.png ")) {
                        const QByteArray body = paddedPng(ui::ImageLoader::kMaxImageBytes + 1);
                        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n" +
                                      (stream ? QByteArray() : "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
                                      "\r\n" + body);
                        socket->disconnectFromHost();
                        return;
                    }
                    const bool found = request.startsWith("GET /image.png ");
                    const QByteArray body = found ? png(Qt::green) : QByteArray("missing");
                    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int requests = 0;

private:
    QTcpServer server_;
};

struct Result {
    int calls = 0;
    QImage image;
    QString error;
};

ui::ImageLoader::Completion recorder(Result& r) {
    return [&r](const QImage& image, const QString& error) {
        ++r.calls;
        r.image = image;
        r.error = error;
    };
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        filePath_ = QDir(dir_.path()).filePath("red.png");
        QFile file(filePath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::red));
    }
    QString cacheDir() const { return QDir(dir_.path()).filePath("cache"); }
    static void expectCalled(const Result& r) {
        EXPECT_TRUE(testsupport::waitUntil([&r] { return r.calls > 0; }));
    }

    QTemporaryDir dir_;
    QString filePath_;
};

TEST_F(ImageLoaderTest, CompletesOnceAndAfterTheCallEvenFromMemory) {
    ui::ImageLoader loader(cacheDir());
    loader.setLocalFolders({dir_.path()});
    const QUrl url = QUrl::fromLocalFile(filePath_);
    Result first;
    loader.loadImage(url, recorder(first));
    EXPECT_EQ(first.calls, 0);  // never inside the call
    expectCalled(first);
    EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(first.error.isEmpty());

    Result second;
    loader.loadImage(url, recorder(second));
    EXPECT_EQ(second.calls, 0);  // a memory hit still completes later
    expectCalled(second);
    QTest::qWait(50);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(loader.counters().memoryHits, 1);
    EXPECT_EQ(loader.counters().fetches, 1);
    EXPECT_FALSE(loader.cachedImage(url).isNull());
    loader.clearMemory();
    EXPECT_TRUE(loader.cachedImage(url).isNull());
}

TEST_F(ImageLoaderTest, HttpImagesComeFromDiskAfterMemoryIsCleared) {
    TinyServer server;
    ui::ImageLoader loader(cacheDir());
    const QUrl url = server.url("/image.png");
    // Two requests at once share one download.
    Result a, b;
    loader.loadImage(url, recorder(a));
    loader.loadImage(url, recorder(b));
    expectCalled(a);
    expectCalled(b);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(a.image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(b.image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(loader.isOnDisk(url));

    loader.clearMemory();
    Result fromDisk;
    loader.loadImage(url, recorder(fromDisk));
    expectCalled(fromDisk);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(loader.counters().diskHits, 1);
    EXPECT_EQ(fromDisk.image.pixelColor(0, 0), QColor(Qt::green));

    // A new loader on the same folder finds it on disk as well.
    ui::ImageLoader other(cacheDir());
    Result again;
    other.loadImage(url, recorder(again));
    expectCalled(again);
    EXPECT_EQ(server.requests, 1);

    loader.clearMemory();
    loader.clearDisk();
    EXPECT_FALSE(loader.isOnDisk(url));
    Result refetched;
    loader.loadImage(url, recorder(refetched));
    expectCalled(refetched);
    EXPECT_EQ(server.requests, 2);
}

TEST_F(ImageLoaderTest, BadAddressesFailOnceWithADescription) {
    TinyServer server;
    const QString notImage = QDir(dir_.path()).filePath("notes.png");
    {
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }
    const QUrl cases[] = {
        QUrl(),
        QUrl("ftp://example.invalid/a.png"),
        QUrl::fromLocalFile(QDir(dir_.path()).filePath("missing.png")),
        QUrl::fromLocalFile(notImage),
        server.url("/missing.png"),
    };
    ui::ImageLoader loader(cacheDir());
    loader.setLocalFolders({dir_.path()});
    for (const QUrl& url : cases) {
        Result r;
        loader.loadImage(url, recorder(r));
        EXPECT_EQ(r.calls, 0) << url.toString().toStdString();
        expectCalled(r);
        QTest::qWait(20);
        EXPECT_EQ(r.calls, 1) << url.toString().toStdString();
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(loader.isOnDisk(url));
    }
}

TEST_F(ImageLoaderTest, ImageViewShowsPlaceholderThenTheLatestImage) {
    ui::ImageLoader::setSharedDiskCacheFolder(cacheDir());
    ui::ImageLoader::shared().setLocalFolders({dir_.path()});
    const QString bluePath = QDir(dir_.path()).filePath("blue.png");
    {
        QFile file(bluePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::blue));
    }
    QImage placeholder(4, 4, QImage::Format_RGB32);
    placeholder.fill(Qt::gray);
    ui::ImageView view;
    Result first, second;
    view.setImageWithURL(QUrl::fromLocalFile(filePath_), placeholder,
                         [&](const QImage& image, const QString& error, const QUrl&) { recorder(first)(image, error); });
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray));
    // A second address before the first arrived: the second one shows.
    view.setImageWithURL(QUrl::fromLocalFile(bluePath), placeholder,
                         [&](const QImage& image, const QString& error, const QUrl&) { recorder(second)(image, error); });
    expectCalled(first);
    expectCalled(second);
    QTest::qWait(20);
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));

    // A failed load leaves the placeholder.
    Result failed;
    view.setImageWithURL(QUrl::fromLocalFile(QDir(dir_.path()).filePath("none.png")), placeholder,
                         [&](const QImage& image, const QString& error, const QUrl&) { recorder(failed)(image, error); });
    expectCalled(failed);
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray));

    // So does a picture outside the folders the loader reads.
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("outside.png");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::blue));
    }
    Result refused;
    view.setImageWithURL(QUrl::fromLocalFile(outside), placeholder,
                         [&](const QImage& image, const QString& error, const QUrl&) { recorder(refused)(image, error); });
    expectCalled(refused);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::gray));
    ui::ImageLoader::shared().clearMemory();
    ui::ImageLoader::shared().setLocalFolders({});
    ui::ImageLoader::setSharedDiskCacheFolder(QString());
}

// A file:// address is read only when its real path lies inside a folder the
// loader was given, and only within the size and pixel bounds. (A link to
// /dev/zero is refused the same way as the link below; a test reading it
// would take all memory where the loader is wrong.)
TEST_F(ImageLoaderTest, LocalAddressesAreReadOnlyInsideTheGivenFoldersAndWithinBounds) {
    const QDir folder(QDir(dir_.path()).filePath("files"));
    ASSERT_TRUE(folder.mkpath("."));
    const auto write = [](const QString& path, const QByteArray& data) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    ASSERT_TRUE(write(folder.filePath("inside.png"), png(Qt::green)));
    ASSERT_TRUE(write(folder.filePath("at-bound.png"), paddedPng(ui::ImageLoader::kMaxImageBytes)));
    ASSERT_TRUE(write(folder.filePath("past-bound.png"), paddedPng(ui::ImageLoader::kMaxImageBytes + 1)));
    ASSERT_TRUE(write(folder.filePath("huge.png"), hugePng()));
    ASSERT_TRUE(QFile::link(filePath_, folder.filePath("link-out.png")));
    ASSERT_TRUE(QFile::link(folder.filePath("inside.png"), folder.filePath("link-in.png")));
    struct Case {
        QString address;
        bool loads;
    } cases[] = {
        {QUrl::fromLocalFile(folder.filePath("inside.png")).toString(), true},
        {QUrl::fromLocalFile(folder.filePath("link-in.png")).toString(), true},
        {QUrl::fromLocalFile(folder.filePath("at-bound.png")).toString(), true},
        {QUrl::fromLocalFile(filePath_).toString(), false},
        {QUrl::fromLocalFile(folder.filePath("link-out.png")).toString(), false},
        {QUrl::fromLocalFile(folder.path()).toString() + "/../red.png", false},
        {QUrl::fromLocalFile(folder.filePath("past-bound.png")).toString(), false},
        {QUrl::fromLocalFile(folder.filePath("huge.png")).toString(), false},
    };
    ui::ImageLoader loader;
    loader.setLocalFolders({folder.path()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Result r;
        loader.loadImage(QUrl(c.address), recorder(r));
        expectCalled(r);
        EXPECT_EQ(!r.image.isNull(), c.loads) << r.error.toStdString();
        EXPECT_EQ(r.error.isEmpty(), c.loads);
        loader.clearMemory();
    }
    // With no folder given, no file is read.
    ui::ImageLoader closed;
    Result none;
    closed.loadImage(QUrl::fromLocalFile(folder.filePath("inside.png")), recorder(none));
    expectCalled(none);
    EXPECT_TRUE(none.image.isNull());
}

// A download stops as soon as it shows itself past the size bound, with or
// without a declared length, and one that stalls ends at the time-out.
TEST_F(ImageLoaderTest, DownloadsAreBoundedInSizeAndTime) {
    TinyServer server;
    ui::ImageLoader loader(cacheDir());
    for (const char* path : {"/big.png", "/stream.png", "/silent.png"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(QString::fromLatin1(path));
        // Only the silent server waits out the stall time: the oversized ones
        // must be cut by their size, however slowly a loaded machine serves them.
        const bool silent = QByteArray(path) == "/silent.png";
        loader.setTransferTimeout(silent ? 300 : ui::ImageLoader::kDefaultTransferTimeoutMs);
        Result r;
        loader.loadImage(url, recorder(r));
        expectCalled(r);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(loader.isOnDisk(url));
    }
    // The same loader still downloads a picture within the bounds.
    loader.setTransferTimeout(ui::ImageLoader::kDefaultTransferTimeoutMs);
    Result fine;
    loader.loadImage(server.url("/image.png"), recorder(fine));
    expectCalled(fine);
    EXPECT_EQ(fine.image.pixelColor(0, 0), QColor(Qt::green));
}

// The shared loader lives as long as the process; an application that quits
// while its images still decode must end normally, not crash on the way out.
// Runs in its own process, since it destroys its application. The crash
// depended on timing, so it is given a few chances to show.
TEST_F(ImageLoaderTest, QuittingWhileSharedImagesDecodeEndsNormally) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcess quitter;
        quitter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        quitter.start(QStringLiteral(MIRVALE_IMAGE_LOADER_QUIT), {folder.path()});
        ASSERT_TRUE(quitter.waitForFinished(testsupport::kProcessBoundMs));
        const QByteArray said = quitter.readAllStandardOutput().trimmed();
        EXPECT_EQ(quitter.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(quitter.exitCode(), 0) << said.toStdString();
        // It quit with loads still in work, or it showed nothing.
        ASSERT_TRUE(said.startsWith("pending ")) << said.toStdString();
        EXPECT_GT(said.mid(8).toInt(), 0);
    }
}

}  // namespace
