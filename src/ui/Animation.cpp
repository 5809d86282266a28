#include "ui/Animation.h"

#include "ui/LayerEffect.h"

#include <QEasingCurve>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr Duration kFrame{16667};

QString objectNameFor(const QString& key) { return QStringLiteral("ui.animation:") + key; }

struct SpringShape {
    double zeta;   // damping ratio
    double omega;  // natural frequency, rad/s
};

SpringShape shapeOf(SpringParameters spring) {
    const double zeta = std::clamp(1.0 - spring.bounciness / 25.0, 0.15, 1.0);
    const double omega = std::max(1.0, spring.speed * 1.2);
    return {zeta, omega};
}

QRect lerp(const QRect& a, const QRect& b, double t) {
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
            mix(a.height(), b.height())};
}

QRect scaledAbout(const QRect& base, QSizeF scale) {
    const QPointF c = QRectF(base).center();
    const double w = base.width() * scale.width();
    const double h = base.height() * scale.height();
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h).toAlignedRect();
}

void applyScale(QWidget* view, const QRect& base, QSizeF scale) {
    if (view->metaObject()->indexOfProperty("scale") >= 0) {
        view->setProperty("scale", scale);
    } else {
        view->setGeometry(scaledAbout(base, scale));
    }
}

}  // namespace

Animation::Animation(QObject* target, QString key, Duration duration,
                     std::function<double(Duration)> map, Step step, Completion completion)
    : QObject(target),
      key_(std::move(key)),
      duration_(duration),
      map_(std::move(map)),
      step_(std::move(step)),
      completion_(std::move(completion)) {
    setObjectName(objectNameFor(key_));
}

Animation::~Animation() {
    if (pending_ && source_ == &TimeSource::current()) source_->cancel(pending_);
}

QPointer<Animation> Animation::run(QObject* target, const QString& key, Duration duration,
                                   AnimationCurve curve, Step step, Completion completion) {
    const double total = std::max<double>(1, static_cast<double>(duration.count()));
    auto map = [curve, total](Duration elapsed) {
        return curveValue(curve, std::clamp(elapsed.count() / total, 0.0, 1.0));
    };
    auto* animation =
        new Animation(target, key, duration, std::move(map), std::move(step), std::move(completion));
    QPointer<Animation> guard(animation);
    animation->start();
    return guard;
}

QPointer<Animation> Animation::runSpring(QObject* target, const QString& key,
                                         SpringParameters spring, Step step,
                                         Completion completion) {
    auto map = [spring](Duration elapsed) { return springValue(spring, elapsed); };
    auto* animation = new Animation(target, key, springDuration(spring), std::move(map),
                                    std::move(step), std::move(completion));
    QPointer<Animation> guard(animation);
    animation->start();
    return guard;
}

void Animation::start() {
    // A running animation of the same value gives way.
    for (QObject* child : parent()->children()) {
        auto* other = qobject_cast<Animation*>(child);
        if (other && other != this && !other->ended_ && other->key_ == key_) other->stopNow();
    }
    source_ = &TimeSource::current();
    if (source_->animationsInstant() || duration_ <= Duration(0)) {
        end(true, true);
        return;
    }
    started_ = source_->now();
    step_(map_(Duration(0)));
    pending_ = source_->schedule(std::min(kFrame, duration_), [this] {
        pending_ = 0;
        tick();
    });
}

void Animation::tick() {
    if (ended_) return;
    const Duration elapsed = source_->now() - started_;
    if (elapsed >= duration_) {
        end(true, true);
        return;
    }
    step_(map_(elapsed));
    if (ended_) return;
    // The last frame falls exactly on the end.
    pending_ = source_->schedule(std::min(kFrame, duration_ - elapsed), [this] {
        pending_ = 0;
        tick();
    });
}

void Animation::end(bool finished, bool applyEnd) {
    if (ended_) return;
    ended_ = true;
    if (pending_ && source_ == &TimeSource::current()) source_->cancel(pending_);
    pending_ = 0;
    if (applyEnd && step_) step_(1.0);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    step_ = nullptr;
    deleteLater();
    emit this->finished(finished);
    if (completion) completion(finished);
}

void Animation::finishNow() { end(true, true); }
void Animation::stopNow() { end(false, false); }

Animation* Animation::find(QObject* target, const QString& key) {
    if (!target) return nullptr;
    for (QObject* child : target->children()) {
        auto* animation = qobject_cast<Animation*>(child);
        if (animation && !animation->ended_ && animation->key_ == key) return animation;
    }
    return nullptr;
}

void Animation::stop(QObject* target, const QString& key) {
    if (auto* animation = find(target, key)) animation->stopNow();
}

void Animation::finish(QObject* target, const QString& key) {
    if (auto* animation = find(target, key)) animation->finishNow();
}

void Animation::finishAll(QObject* target) {
    if (!target) return;
    const auto children = target->children();
    for (QObject* child : children) {
        auto* animation = qobject_cast<Animation*>(child);
        if (animation && !animation->ended_) animation->finishNow();
    }
}

void Animation::animateFrame(QWidget* view, const QRect& to, Duration duration,
                             AnimationCurve curve, Completion completion) {
    const QRect from = view->geometry();
    QPointer<QWidget> guard(view);
    run(view, QStringLiteral("frame"), duration, curve,
        [guard, from, to](double t) {
            if (guard) guard->setGeometry(lerp(from, to, t));
        },
        std::move(completion));
}

void Animation::animateOpacity(QWidget* view, double to, Duration duration, AnimationCurve curve,
                               Completion completion) {
    const double from = opacity(view);
    QPointer<QWidget> guard(view);
    run(view, QStringLiteral("opacity"), duration, curve,
        [guard, from, to](double t) {
            if (guard) setOpacity(guard, from + (to - from) * t);
        },
        std::move(completion));
}

Animation::Step Animation::scaleStep(QWidget* view, QSizeF from, QSizeF to) {
    const QRect base = scaledAbout(view->geometry(), {1.0 / std::max(1e-6, from.width()),
                                                      1.0 / std::max(1e-6, from.height())});
    QPointer<QWidget> guard(view);
    return [guard, base, from, to](double t) {
        if (!guard) return;
        applyScale(guard, base,
                   {from.width() + (to.width() - from.width()) * t,
                    from.height() + (to.height() - from.height()) * t});
    };
}

void Animation::animateScale(QWidget* view, QSizeF from, QSizeF to, Duration duration,
                             AnimationCurve curve, Completion completion) {
    run(view, QStringLiteral("scale"), duration, curve, scaleStep(view, from, to), std::move(completion));
}

void Animation::springScale(QWidget* view, QSizeF from, QSizeF to, SpringParameters spring,
                            Completion completion) {
    runSpring(view, QStringLiteral("scale"), spring, scaleStep(view, from, to), std::move(completion));
}

void Animation::setOpacity(QWidget* view, double value) {
    value = std::clamp(value, 0.0, 1.0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        if (value >= 1.0) return;
        effect = new LayerEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
    // A widget drawn as it is needs no extra off-screen pass.
    const auto* layer = qobject_cast<LayerEffect*>(effect);
    effect->setEnabled(layer ? layer->isNeeded() : value < 1.0);
}

double Animation::opacity(const QWidget* view) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void Animation::setRotation(QWidget* view, double degrees) {
    if (qFuzzyIsNull(degrees) && !qobject_cast<LayerEffect*>(view->graphicsEffect())) return;
    LayerEffect* effect = LayerEffect::of(view);
    effect->setRotation(degrees);
    effect->setEnabled(effect->isNeeded());
}

double Animation::rotation(const QWidget* view) {
    auto* effect = qobject_cast<LayerEffect*>(view->graphicsEffect());
    return effect ? effect->rotation() : 0.0;
}

void Animation::animateRotation(QWidget* view, double to, Duration duration, AnimationCurve curve,
                                Completion completion) {
    const double from = rotation(view);
    QPointer<QWidget> guard(view);
    run(view, QStringLiteral("rotation"), duration, curve,
        [guard, from, to](double t) {
            if (guard) setRotation(guard, from + (to - from) * t);
        },
        std::move(completion));
}

double Animation::curveValue(AnimationCurve curve, double t) {
    switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
    case AnimationCurve::EaseOut: return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
    case AnimationCurve::EaseInOut:
        return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
    }
    return t;
}

double Animation::springValue(SpringParameters spring, Duration elapsed) {
    const auto [zeta, omega] = shapeOf(spring);
    const double t = toSeconds(elapsed);
    if (t >= toSeconds(springDuration(spring))) return 1.0;
    if (zeta >= 1.0) return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
    const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - std::exp(-zeta * omega * t) *
                     (std::cos(omegaD * t) + (zeta * omega / omegaD) * std::sin(omegaD * t));
}

Duration Animation::springDuration(SpringParameters spring) {
    const auto [zeta, omega] = shapeOf(spring);
    // Until the swing is within a thousandth of the way.
    return seconds(std::log(1000.0) / (zeta * omega));
}

}  // namespace ui
