#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {

class PhotoBrowser;
class ScrollView;

// One photo: an image at hand, or an address the browser loads.
struct Photo {
    QImage image;
    QUrl url;
};

class PhotoBrowserDataSource {
public:
    virtual ~PhotoBrowserDataSource() = default;
    virtual int numberOfPhotosInPhotoBrowser(PhotoBrowser&) = 0;
    virtual Photo photoAtIndex(PhotoBrowser&, int index) = 0;
};

// Full-screen pages of photos over a window on a dark backdrop. Each page
// fits its photo and zooms (pinch, Ctrl+wheel, + and -); a zoomed photo pans
// with the pointer. A tap or Escape closes the browser, which then deletes
// itself.
class PhotoBrowser : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString pageText READ pageText)
public:
    // The data source is not owned and must outlive the browser.
    explicit PhotoBrowser(PhotoBrowserDataSource* dataSource);
    ~PhotoBrowser() override;

    // Covers the window of `host` and shows the photo at `index`.
    void showOver(QWidget* host, int index = 0);
    void close();

    int currentIndex() const;
    void setCurrentIndex(int index, bool animated = false);
    int numberOfPhotos() const { return count_; }
    void reloadData();

    // Zoom of the current page; 1 is fitted.
    qreal zoomScale() const;
    void setZoomScale(qreal scale);
    static constexpr qreal kMaximumZoom = 3.0;

    // Called with the index on screen as the browser closes.
    void setWillDismissHandler(std::function<void(int index)> handler) { willDismiss_ = std::move(handler); }

    // "2 / 5", also the accessible name.
    QString pageText() const;
    ScrollView* pager() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Page;
    class Pager;
    void layoutPages();
    Page* currentPage() const;

    PhotoBrowserDataSource* dataSource_;
    Pager* pager_ = nullptr;
    std::vector<Page*> pages_;
    int count_ = 0;
    bool closing_ = false;
    std::function<void(int)> willDismiss_;
};

}  // namespace ui
