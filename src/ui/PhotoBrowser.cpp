#include "ui/PhotoBrowser.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/Accessibility.h"
#include "ui/ImageLoader.h"
#include "ui/ScrollView.h"

namespace ui {

// One zoomable page: the photo fitted to the page at scale 1, larger when
// zoomed, centred while smaller than the page, panned by the pointer.
class PhotoBrowser::Page : public QWidget {
public:
    explicit Page(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

    void setImage(const QImage& image) {
        image_ = image;
        scale_ = 1;
        pan_ = {};
        update();
    }
    const QImage& image() const { return image_; }
    qreal scale() const { return scale_; }
    void setScale(qreal scale, QPointF anchor) {
        scale = std::clamp(scale, 1.0, kMaximumZoom);
        // Keep the point under the anchor where it is.
        const QRectF before = imageRect();
        const QPointF rel = before.isEmpty() ? QPointF(0.5, 0.5)
                                             : QPointF((anchor.x() - before.left()) / before.width(),
                                                       (anchor.y() - before.top()) / before.height());
        scale_ = scale;
        const QRectF after = imageRect();
        pan_ += anchor - QPointF(after.left() + rel.x() * after.width(), after.top() + rel.y() * after.height());
        clampPan();
        update();
    }
    QRectF fittedRect() const {
        if (image_.isNull()) return {};
        const QSizeF size = image_.deviceIndependentSize().scaled(QSizeF(size_()), Qt::KeepAspectRatio);
        return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
    }
    QRectF imageRect() const {
        const QRectF fit = fittedRect();
        const QSizeF size = fit.size() * scale_;
        return {width() / 2.0 - size.width() / 2 + pan_.x(), height() / 2.0 - size.height() / 2 + pan_.y(),
                size.width(), size.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(imageRect(), image_);
    }
    // At scale 1 the pager takes the pointer (paging, tap to close); zoomed,
    // the page pans, and a press and release without moving is a tap.
    void mousePressEvent(QMouseEvent* e) override {
        if (scale_ <= 1.0) return e->ignore();
        last_ = press_ = e->position();
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (scale_ <= 1.0) return e->ignore();
        pan_ += e->position() - last_;
        last_ = e->position();
        clampPan();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (scale_ <= 1.0) return e->ignore();
        if ((e->position() - press_).manhattanLength() < 4) {
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                if (auto* browser = qobject_cast<PhotoBrowser*>(w)) {
                    browser->close();
                    break;
                }
            }
        }
    }

private:
    QSize size_() const { return size(); }
    void clampPan() {
        const QSizeF size = fittedRect().size() * scale_;
        const qreal mx = std::max(0.0, (size.width() - width()) / 2);
        const qreal my = std::max(0.0, (size.height() - height()) / 2);
        pan_ = {std::clamp(pan_.x(), -mx, mx), std::clamp(pan_.y(), -my, my)};
    }

    QImage image_;
    qreal scale_ = 1;
    QPointF pan_;
    QPointF press_, last_;
};

// The horizontal pager: a tap on it closes the browser.
class PhotoBrowser::Pager : public ScrollView {
public:
    Pager(PhotoBrowser* browser) : ScrollView(browser), browser_(browser) {}

protected:
    void tapAt(QPoint) override { browser_->close(); }

private:
    PhotoBrowser* browser_;
};

PhotoBrowser::PhotoBrowser(PhotoBrowserDataSource* dataSource) : QWidget(nullptr), dataSource_(dataSource) {
    Accessibility::install();
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    pager_ = new Pager(this);
    pager_->setPagingEnabled(true);
    QPalette pal = pager_->viewport()->palette();
    pal.setColor(QPalette::Window, QColor(26, 26, 26));  // white level 0.1
    pal.setColor(QPalette::Base, QColor(26, 26, 26));
    pager_->viewport()->setPalette(pal);
    pager_->setDidScrollHandler([this](ScrollView&) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
    pager_->viewport()->installEventFilter(this);
}

PhotoBrowser::~PhotoBrowser() = default;

ScrollView* PhotoBrowser::pager() const { return pager_; }

void PhotoBrowser::showOver(QWidget* host, int index) {
    QWidget* window = host ? host->window() : nullptr;
    setParent(window);
    // Shown first so that the pager has its real size when the pages are placed.
    show();
    if (window) setGeometry(window->rect());
    else resize(375, 667);
    pager_->setGeometry(rect());
    reloadData();
    setCurrentIndex(index);
    raise();
    setFocus(Qt::OtherFocusReason);
}

void PhotoBrowser::reloadData() {
    for (Page* page : pages_) delete page;
    pages_.clear();
    count_ = dataSource_ ? std::max(0, dataSource_->numberOfPhotosInPhotoBrowser(*this)) : 0;
    QWidget* content = pager_->contentView();
    for (int i = 0; i < count_; ++i) {
        auto* page = new Page(content);
        const Photo photo = dataSource_->photoAtIndex(*this, i);
        page->setImage(photo.image);
        if (photo.image.isNull() && photo.url.isValid()) {
            QPointer<Page> guard(page);
            ImageLoader::shared().loadImage(photo.url, [guard](const QImage& image, const QString&) {
                if (guard && !image.isNull()) guard->setImage(image);
            });
        }
        page->show();
        pages_.push_back(page);
    }
    layoutPages();
}

void PhotoBrowser::resizeEvent(QResizeEvent*) {
    const int index = currentIndex();
    pager_->setGeometry(rect());
    layoutPages();
    setCurrentIndex(index);
}

void PhotoBrowser::layoutPages() {
    const QSize page = pager_->viewport()->size();
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->setGeometry(int(i) * page.width(), 0, page.width(), page.height());
    pager_->setContentSize(QSize(page.width() * count_, page.height()));
}

int PhotoBrowser::currentIndex() const {
    const int w = pager_->viewport()->width();
    if (w <= 0 || count_ == 0) return 0;
    return std::clamp(int(pager_->contentOffset().x() / w + 0.5), 0, count_ - 1);
}

void PhotoBrowser::setCurrentIndex(int index, bool animated) {
    if (count_ == 0) return;
    index = std::clamp(index, 0, count_ - 1);
    pager_->setContentOffset(QPointF(index * pager_->viewport()->width(), 0), animated);
}

PhotoBrowser::Page* PhotoBrowser::currentPage() const {
    const int index = currentIndex();
    return index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

qreal PhotoBrowser::zoomScale() const {
    Page* page = currentPage();
    return page ? page->scale() : 1.0;
}

void PhotoBrowser::setZoomScale(qreal scale) {
    if (Page* page = currentPage()) page->setScale(scale, QPointF(page->width() / 2.0, page->height() / 2.0));
}

QString PhotoBrowser::pageText() const {
    return count_ == 0 ? QString() : QStringLiteral("%1 / %2").arg(currentIndex() + 1).arg(count_);
}

void PhotoBrowser::close() {
    if (closing_) return;
    closing_ = true;
    if (willDismiss_) willDismiss_(currentIndex());
    hide();
    QWidget::close();  // deletes the browser (WA_DeleteOnClose)
}

void PhotoBrowser::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: close(); return;
        case Qt::Key_Left: setCurrentIndex(currentIndex() - 1, true); return;
        case Qt::Key_Right: setCurrentIndex(currentIndex() + 1, true); return;
        case Qt::Key_Plus:
        case Qt::Key_Equal: setZoomScale(zoomScale() * 1.5); return;
        case Qt::Key_Minus: setZoomScale(zoomScale() / 1.5); return;
        default: QWidget::keyPressEvent(event);
    }
}

// Pinch and Ctrl+wheel on the pager zoom the current page about the pointer.
bool PhotoBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pager_->viewport()) {
        Page* page = currentPage();
        if (event->type() == QEvent::NativeGesture && page) {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                page->setScale(page->scale() * (1 + gesture->value()), page->mapFromGlobal(gesture->globalPosition()));
                return true;
            }
        }
        if (event->type() == QEvent::Wheel && page) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                const qreal factor = wheel->angleDelta().y() > 0 ? 1.25 : 0.8;
                page->setScale(page->scale() * factor, page->mapFromGlobal(wheel->globalPosition()));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PhotoBrowser::paintEvent(QPaintEvent*) {}

}  // namespace ui
