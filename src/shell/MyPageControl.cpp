#include "shell/MyPageControl.h"

#include <QMouseEvent>

#include "shell/ShellTexts.h"
#include "ui/ImageView.h"

namespace mirvale {

MyPageControl::MyPageControl(const QRect& frame, const QImage& normalImage, const QImage& highlightedImage,
                             int dotsNumber, float sideLength, int dotsGap, QWidget* parent)
    : QWidget(parent),
      dotsSize_(sideLength),
      pageNumbers_(dotsNumber),
      normalDotImage_(normalImage),
      highlightedDotImage_(highlightedImage),
      dotsGap_(dotsGap) {
    setGeometry(frame);
    const int side = static_cast<int>(sideLength);
    highlightedDotImageView_ = new ui::ImageView(highlightedImage, this);
    highlightedDotImageView_->setGeometry(0, 0, side, side);
    // Taps go through the marker to the dot below it.
    highlightedDotImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < dotsNumber; ++i) {
        auto* dot = new ui::ImageView(normalImage, this);
        dot->setGeometry(i * (side + dotsGap), 0, side, side);
        dot->setProperty("tag", kDotTagBase + i);
        if (i == 0) highlightedDotImageView_->setGeometry(dot->geometry());
    }
    highlightedDotImageView_->raise();
    updateAccessibleName();
}

MyPageControl::~MyPageControl() { setDelegate(nullptr); }

ui::ImageView* MyPageControl::dotWithTag(int tag) const {
    for (auto* child : findChildren<ui::ImageView*>(Qt::FindDirectChildrenOnly)) {
        if (child->property("tag").toInt() == tag && child != highlightedDotImageView_) return child;
    }
    return nullptr;
}

void MyPageControl::setDelegate(MyPageControlDelegate* delegate) { ui::attachTo(this, delegate_, delegate); }

void MyPageControl::setCurrentPage(int page) {
    if (normalDotImage_.isNull() && highlightedDotImage_.isNull()) return;
    currentPage_ = page;
    // Single precision, as the dots were placed.
    const float x = static_cast<float>(page) * (dotsSize_ + static_cast<float>(dotsGap_));
    highlightedDotImageView_->setGeometry(QRectF(x, 0, dotsSize_, dotsSize_).toRect());
    updateAccessibleName();
}

void MyPageControl::dotsDidTouched(int tag) {
    if (delegate_) delegate_->pageControlDidStopAtIndex(tag - kDotTagBase);
}

void MyPageControl::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MyPageControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!rect().contains(event->position().toPoint())) return;
    QWidget* hit = childAt(event->position().toPoint());
    if (hit && hit != highlightedDotImageView_ && hit->property("tag").isValid())
        dotsDidTouched(hit->property("tag").toInt());
}

void MyPageControl::updateAccessibleName() {
    setAccessibleName(pageNumbers_ > 0
                          ? QString::fromUtf8(shell::kPageOfPages).arg(currentPage_ + 1).arg(pageNumbers_)
                          : QString());
}

}  // namespace mirvale
