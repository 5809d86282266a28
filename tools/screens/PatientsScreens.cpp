#include "PatientsScreens.h"

#include <QEvent>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "patients/PagedImageViewer.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/ImageView.h"

namespace screens {

namespace patientsscreens {

QImage samplePhoto() {
    QImage image(1000, 700, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor(120, 180, 235));
    sky.setColorAt(1, QColor(235, 240, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(QColor(60, 60, 60));
    QFont font;
    font.setPixelSize(64);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("血常规检查"));
    p.setPen(QPen(QColor(60, 60, 60), 6));
    p.drawRect(image.rect().adjusted(20, 20, -20, -20));
    return image;
}

// Opens a new viewer on the thumbnail when it first shows and on every tap.
class ThumbnailOpener : public QObject {
public:
    explicit ThumbnailOpener(ui::ImageView* thumbnail) : QObject(thumbnail), thumbnail_(thumbnail) {
        thumbnail->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !openedOnce_) {
            openedOnce_ = true;
            QTimer::singleShot(0, this, [this] { open(); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            open();
            return true;
        }
        return false;
    }

private:
    void open() {
        if (!thumbnail_ || !thumbnail_->isVisible()) return;
        auto* viewer = new mirvale::PagedImageViewer;
        viewer->showWithImageViews({thumbnail_.data()}, thumbnail_);
    }

    QPointer<ui::ImageView> thumbnail_;
    bool openedOnce_ = false;
};

}  // namespace patientsscreens

ui::ViewController* makePagedImageViewer() {
    auto* screen = new mirvale::VARQBaseViewController;
    screen->setTitle(QStringLiteral("患者病历"));
    auto* thumbnail = new ui::ImageView(patientsscreens::samplePhoto(), screen->view());
    thumbnail->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    thumbnail->setGeometry(15, 90, 80, 80);
    thumbnail->setAccessibleName(QStringLiteral("血常规检查"));
    new patientsscreens::ThumbnailOpener(thumbnail);
    return new mirvale::VARQNavigationController(screen);
}

}  // namespace screens
