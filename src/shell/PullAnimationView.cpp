#include "shell/PullAnimationView.h"

#include <QPainter>
#include <QPointer>

#include <numbers>

#include "shell/ShellTexts.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/PullToRefreshView.h"

namespace mirvale {

// The image view, drawn turned about its centre.
class PullAnimationView::TurningImage : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    double angle = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        if (image().isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle * 180.0 / std::numbers::pi);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.drawImage(QRectF(rect()), image());
    }
};

PullAnimationView::PullAnimationView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    const QImage loading = ui::Image::named(QString::fromUtf8(kImageName));
    auto* view = new TurningImage(loading, this);
    const QSize size = loading.isNull() ? QSize() : loading.deviceIndependentSize().toSize();
    view->setGeometry(QRect(QPoint(0, 0), size));
    resize(size);
    imageView_ = view;
    setAccessibleName(QString::fromUtf8(shell::kLoadingName));
}

PullAnimationView::TurningImage* PullAnimationView::image() const { return static_cast<TurningImage*>(imageView_); }

void PullAnimationView::startAnimation() {
    ui::Animation::stop(imageView_, QString::fromUtf8(kAnimationKey));
    turnOnce();
}

void PullAnimationView::turnOnce() {
    // One turn from 0 to 2π (as a single-precision float), then the next.
    QPointer<PullAnimationView> self(this);
    ui::Animation::run(
        imageView_, QString::fromUtf8(kAnimationKey), ui::seconds(kTurnSeconds), ui::AnimationCurve::Linear,
        [self](double progress) {
            if (!self) return;
            self->image()->angle = progress * static_cast<double>(static_cast<float>(2 * std::numbers::pi));
            self->imageView_->update();
        },
        [self](bool finished) {
            // Where animations jump to their end, one turn is all there is.
            if (self && finished && !ui::TimeSource::current().animationsInstant()) self->turnOnce();
        });
}

void PullAnimationView::stopAnimation() {
    ui::Animation::stop(imageView_, QString::fromUtf8(kAnimationKey));
    image()->angle = 0;
    imageView_->update();
}

bool PullAnimationView::isAnimating() const {
    return ui::Animation::find(imageView_, QString::fromUtf8(kAnimationKey)) != nullptr;
}

double PullAnimationView::rotation() const { return image()->angle; }

PullAnimationView* PullAnimationView::addToPullToRefresh(ui::PullToRefreshView* header) {
    if (!header) return nullptr;
    auto* spinner = new PullAnimationView;
    header->setCustomView(spinner, ui::PullToRefreshView::State::Loading);
    QPointer<PullAnimationView> guard(spinner);
    header->setStateChangedHandler([guard](ui::PullToRefreshView::State state) {
        if (!guard) return;
        if (state == ui::PullToRefreshView::State::Loading) guard->startAnimation();
        else if (state == ui::PullToRefreshView::State::Stopped) guard->stopAnimation();
    });
    return spinner;
}

}  // namespace mirvale
