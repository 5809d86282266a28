#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>

#include "ui/TimeSource.h"

class QWidget;

namespace ui {

enum class AnimationCurve { Linear, EaseInOut, EaseIn, EaseOut };

// A damped spring: more bounciness overshoots more, more speed settles sooner.
struct SpringParameters {
    double bounciness = 4;
    double speed = 12;
};

// One running animation of some value of a target object, ticked by the
// current TimeSource. At most one animation runs per target and key: a new one
// stops the old (whose completion then receives false). The animation belongs
// to its target and dies with it, without calling its completion.
class Animation : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(double progress)>;
    using Completion = std::function<void(bool finished)>;

    // Durations of the toolkit's own transitions.
    static constexpr Duration kDefaultDuration{300000};

    // Runs `step` with the eased progress (0 to 1) on every frame; the last
    // call has exactly 1. Under an instant TimeSource step(1) and the
    // completion run before this returns.
    static QPointer<Animation> run(QObject* target, const QString& key, Duration duration,
                                   AnimationCurve curve, Step step, Completion completion = {});
    // The same with a spring; the progress may overshoot 1 on the way.
    static QPointer<Animation> runSpring(QObject* target, const QString& key,
                                         SpringParameters spring, Step step,
                                         Completion completion = {});

    static Animation* find(QObject* target, const QString& key);
    // Stops where it is; the completion receives false.
    static void stop(QObject* target, const QString& key);
    // Jumps to the end; the completion receives true.
    static void finish(QObject* target, const QString& key);
    static void finishAll(QObject* target);

    // Frame (geometry in the parent), opacity and scale of a widget.
    static void animateFrame(QWidget* view, const QRect& to, Duration duration,
                             AnimationCurve curve = AnimationCurve::EaseInOut,
                             Completion completion = {});
    static void animateOpacity(QWidget* view, double to, Duration duration,
                               AnimationCurve curve = AnimationCurve::EaseInOut,
                               Completion completion = {});
    // Scale about the widget's centre. A widget with a QSizeF property
    // "scale" (SnapshotView) draws itself scaled; any other widget has its
    // frame scaled about its centre, taking its frame at the start as the
    // frame at scale `from`.
    static void animateScale(QWidget* view, QSizeF from, QSizeF to, Duration duration,
                             AnimationCurve curve = AnimationCurve::EaseInOut,
                             Completion completion = {});
    static void springScale(QWidget* view, QSizeF from, QSizeF to, SpringParameters spring,
                            Completion completion = {});

    // Opacity of a widget and everything in it (1 = opaque).
    static void setOpacity(QWidget* view, double opacity);
    static double opacity(const QWidget* view);
    // A turn of a widget and everything in it about its centre, in degrees,
    // clockwise on the screen; it is drawn turned (LayerEffect), its frame
    // and input stay where they are.
    static void setRotation(QWidget* view, double degrees);
    static double rotation(const QWidget* view);
    static void animateRotation(QWidget* view, double to, Duration duration,
                                AnimationCurve curve = AnimationCurve::EaseInOut,
                                Completion completion = {});

    static double curveValue(AnimationCurve curve, double t);
    // Spring progress after `elapsed`, and the time it takes to settle.
    static double springValue(SpringParameters spring, Duration elapsed);
    static Duration springDuration(SpringParameters spring);

    QString key() const { return key_; }
    void finishNow();
    void stopNow();

    ~Animation() override;

signals:
    // The animation has ended: true when it ran to its end, false when it
    // was stopped or replaced. Sent just before its completion runs.
    void finished(bool completed);

private:
    Animation(QObject* target, QString key, Duration duration, std::function<double(Duration)> map,
              Step step, Completion completion);
    // The step of a scale from `from` to `to`, either timed or sprung.
    static Step scaleStep(QWidget* view, QSizeF from, QSizeF to);
    void start();
    void tick();
    void end(bool finished, bool applyEnd);

    QString key_;
    Duration duration_;
    Duration started_{0};
    std::function<double(Duration)> map_;
    Step step_;
    Completion completion_;
    TimeSource::TimerId pending_ = 0;
    TimeSource* source_ = nullptr;
    bool ended_ = false;
};

}  // namespace ui
