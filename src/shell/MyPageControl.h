#pragma once

#include <QImage>
#include <QWidget>

#include "ui/ViewAttachments.h"

namespace ui {
class ImageView;
}

namespace mirvale {

// Told which dot of a MyPageControl the user tapped.
class MyPageControlDelegate : public ui::Attachable {
public:
    virtual void pageControlDidStopAtIndex(int index) = 0;
};

// A row of dots, one per page, with a marker over the dot of the current
// page. Dots are `sideLength` square at a step of side plus gap, whatever the
// images' own size; a tap on a dot goes to the delegate with its 0-based index.
class MyPageControl : public QWidget {
    Q_OBJECT
public:
    // A dot's tag is this plus its index.
    static constexpr int kDotTagBase = 100;

    MyPageControl(const QRect& frame, const QImage& normalImage, const QImage& highlightedImage,
                  int dotsNumber, float sideLength, int dotsGap, QWidget* parent = nullptr);
    ~MyPageControl() override;

    float dotsSize() const { return dotsSize_; }
    int pageNumbers() const { return pageNumbers_; }
    int dotsGap() const { return dotsGap_; }
    QImage normalDotImage() const { return normalDotImage_; }
    QImage highlightedDotImage() const { return highlightedDotImage_; }
    ui::ImageView* highlightedDotImageView() const { return highlightedDotImageView_; }
    // The dot with the tag, or null.
    ui::ImageView* dotWithTag(int tag) const;
    int currentPage() const { return currentPage_; }

    // Not owned; unset by itself when the delegate goes.
    MyPageControlDelegate* delegate() const { return delegate_; }
    void setDelegate(MyPageControlDelegate* delegate);

    // Moves the marker to the page's dot at once. Does nothing without images.
    void setCurrentPage(int page);
    // A tap on the dot with `tag`.
    void dotsDidTouched(int tag);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateAccessibleName();

    float dotsSize_ = 0;
    int pageNumbers_ = 0;
    MyPageControlDelegate* delegate_ = nullptr;
    QImage normalDotImage_;
    QImage highlightedDotImage_;
    int dotsGap_ = 0;
    int currentPage_ = 0;
    ui::ImageView* highlightedDotImageView_ = nullptr;
};

}  // namespace mirvale
