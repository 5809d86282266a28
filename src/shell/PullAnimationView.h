#pragma once

#include <QWidget>

#include "ui/ImageView.h"

namespace ui {
class PullToRefreshView;
}

namespace mirvale {

// The turning "loading" image that a list's pull-to-refresh header shows
// while it loads: one clockwise turn each 0.4 s, without end, until stopped.
// Without a "loading" image it has no size and shows nothing.
class PullAnimationView : public QWidget {
    Q_OBJECT
public:
    static constexpr char kImageName[] = "loading";
    static constexpr char kAnimationKey[] = "rotate-layer";
    static constexpr double kTurnSeconds = 0.4;

    explicit PullAnimationView(QWidget* parent = nullptr);

    ui::ImageView* imageView() const { return imageView_; }
    // A second start begins the turn again from the top.
    void startAnimation();
    // Back to the upright image; nothing when not turning.
    void stopAnimation();
    bool isAnimating() const;
    // The image's turn now, in radians, clockwise.
    double rotation() const;

    // Gives a list's pull-to-refresh header a new one as its loading view,
    // started when the header loads and stopped when it stops.
    static PullAnimationView* addToPullToRefresh(ui::PullToRefreshView* header);

private:
    class TurningImage;
    TurningImage* image() const;
    void turnOnce();

    ui::ImageView* imageView_ = nullptr;
};

}  // namespace mirvale
