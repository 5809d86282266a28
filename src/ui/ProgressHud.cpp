#include "ui/ProgressHud.h"

#include <algorithm>

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "ui/AccessibleRoles.h"
#include "ui/Animation.h"
#include "ui/Image.h"

namespace ui {
namespace {
constexpr int kSpinnerSide = 37;
constexpr int kSpinnerLines = 12;
constexpr int kGap = 8;
constexpr int kMinBoxSide = 80;
}  // namespace

class ProgressHud::Bezel : public QWidget {
public:
    explicit Bezel(ProgressHud* hud) : QWidget(hud), hud_(hud) {
        // The overlay itself takes the touches.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.translate(-pos());
        hud_->paintBox(painter);
    }

private:
    ProgressHud* hud_;
};

ProgressHud::ProgressHud(QWidget* view) : QWidget(view) {
    AccessibleRoles::setRole(this, QAccessible::AlertMessage);
    bezel_ = new Bezel(this);
    label_ = new QLabel(bezel_);
    details_ = new QLabel(bezel_);
    for (QLabel* l : {label_, details_}) {
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        l->hide();
    }
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    labelFont.setBold(true);
    label_->setFont(labelFont);
    QFont detailsFont = font();
    detailsFont.setPixelSize(12);
    detailsFont.setBold(true);
    details_->setFont(detailsFont);
    QWidget::hide();
    // An overlay on the window stays above screens presented later.
    if (view && view->isWindow()) setProperty("ui.keepOnTop", true);
    if (view) {
        setGeometry(view->rect());
        view->installEventFilter(this);
    }
}

// Deleted with its view, the overlay says nothing: whoever waits on it is
// going away with that view.
ProgressHud::~ProgressHud() = default;

ProgressHud* ProgressHud::showHudAddedTo(QWidget* view, bool animated, bool replaceExisting) {
    if (!view) return nullptr;
    if (replaceExisting) hideAllHudsForView(view, false);
    auto* hud = new ProgressHud(view);
    hud->show(animated);
    return hud;
}

QList<ProgressHud*> ProgressHud::allHudsForView(QWidget* view) {
    QList<ProgressHud*> huds;
    if (!view) return huds;
    for (QObject* child : view->children()) {
        auto* hud = qobject_cast<ProgressHud*>(child);
        if (hud && !hud->hiding_) huds.append(hud);
    }
    return huds;
}

ProgressHud* ProgressHud::hudForView(QWidget* view) {
    const auto huds = allHudsForView(view);
    return huds.isEmpty() ? nullptr : huds.last();
}

int ProgressHud::hideAllHudsForView(QWidget* view, bool animated) {
    const auto huds = allHudsForView(view);
    for (ProgressHud* hud : huds) hud->hide(animated);
    return static_cast<int>(huds.size());
}

bool ProgressHud::hideHudForView(QWidget* view, bool animated) {
    ProgressHud* hud = hudForView(view);
    if (!hud) return false;
    hud->hide(animated);
    return true;
}

void ProgressHud::setMode(Mode mode) {
    mode_ = mode;
    if (custom_) custom_->setVisible(mode == Mode::CustomView);
    if (mode == Mode::Indeterminate && isVisible() && !hiding_) {
        spinTimer_.start(seconds(1.0 / kSpinnerLines), true, [this] {
            spinStep_ = (spinStep_ + 1) % kSpinnerLines;
            bezel_->update(spinner_.translated(-box_.topLeft()));
        });
    } else if (mode != Mode::Indeterminate) {
        spinTimer_.stop();
    }
    relayout();
}

QString ProgressHud::labelText() const { return label_->text(); }
QString ProgressHud::detailsLabelText() const { return details_->text(); }

void ProgressHud::setLabelText(const QString& text) {
    label_->setText(text);
    relayout();
}

void ProgressHud::setDetailsLabelText(const QString& text) {
    details_->setText(text);
    relayout();
}

void ProgressHud::setLabelFont(const QFont& font) {
    label_->setFont(font);
    relayout();
}

void ProgressHud::setDetailsLabelFont(const QFont& font) {
    details_->setFont(font);
    relayout();
}

void ProgressHud::setMargin(int margin) {
    margin_ = std::max(0, margin);
    relayout();
}

QImage ProgressHud::bundleImage(const QString& name) {
    QString stem = name;
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) stem.chop(4);
    if (stem != QLatin1String("success") && stem != QLatin1String("error")) return {};
    return Image::fromResource(QStringLiteral(":/ui/hud/") + stem + QStringLiteral(".svg"));
}

void ProgressHud::setCustomImage(const QImage& image) {
    auto* view = new QLabel;
    view->setPixmap(QPixmap::fromImage(image));
    view->setFixedSize(image.deviceIndependentSize().toSize());
    setCustomView(view);
}

void ProgressHud::setCustomView(QWidget* view) {
    if (custom_ == view) return;
    delete custom_.data();
    custom_ = view;
    if (view) {
        view->setParent(bezel_);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setMode(Mode::CustomView);
}

void ProgressHud::refreshAccessibility() {
    QStringList parts;
    if (!label_->text().isEmpty()) parts << label_->text();
    if (!details_->text().isEmpty()) parts << details_->text();
    setAccessibleName(parts.join(QLatin1Char('\n')));
}

void ProgressHud::setOffset(const QPoint& offset) {
    offset_ = offset;
    relayout();
}

void ProgressHud::relayout() {
    if (parentWidget()) setGeometry(parentWidget()->rect());
    label_->setVisible(!label_->text().isEmpty());
    details_->setVisible(!details_->text().isEmpty());
    const int maxText = std::max(40, width() - 4 * margin_);
    QSize indicator;
    if (mode_ == Mode::Indeterminate) indicator = {kSpinnerSide, kSpinnerSide};
    else if (mode_ == Mode::CustomView && custom_) indicator = custom_->testAttribute(Qt::WA_Resized) ? custom_->size() : custom_->sizeHint();
    QList<QPair<QWidget*, QSize>> rows;
    auto textSize = [maxText](QLabel* l) {
        const QFontMetrics m(l->font());
        QRect r = m.boundingRect(QRect(0, 0, maxText, 10000), Qt::TextWordWrap | Qt::AlignHCenter, l->text());
        return QSize(std::min(maxText, r.width() + 2), r.height());
    };
    int contentW = indicator.width();
    int contentH = indicator.height();
    QSize labelSize, detailsSize;
    if (label_->isVisibleTo(this)) {
        labelSize = textSize(label_);
        contentW = std::max(contentW, labelSize.width());
        contentH += (contentH ? kGap : 0) + labelSize.height();
    }
    if (details_->isVisibleTo(this)) {
        detailsSize = textSize(details_);
        contentW = std::max(contentW, detailsSize.width());
        contentH += (contentH ? kGap : 0) + detailsSize.height();
    }
    int boxW = contentW + 2 * margin_;
    int boxH = contentH + 2 * margin_;
    if (mode_ != Mode::Text) {
        boxW = std::max(boxW, kMinBoxSide);
        boxH = std::max(boxH, kMinBoxSide);
        // A square box for a lone indicator.
        if (labelSize.isEmpty() && detailsSize.isEmpty()) boxW = boxH = std::max(boxW, boxH);
    }
    box_ = QRect(std::clamp((width() - boxW) / 2 + offset_.x(), 0, std::max(0, width() - boxW)),
                 std::clamp((height() - boxH) / 2 + offset_.y(), 0, std::max(0, height() - boxH)), boxW, boxH);
    bezel_->setGeometry(box_);
    // What the box holds sits in the box's coordinates.
    int y = (boxH - contentH) / 2;
    const int cx = (boxW - 1) / 2 + 1;  // box_.center().x() + 1, from the box's left
    spinner_ = QRect();
    if (!indicator.isEmpty()) {
        const QRect r(cx - indicator.width() / 2, y, indicator.width(), indicator.height());
        if (mode_ == Mode::Indeterminate) spinner_ = r.translated(box_.topLeft());
        else if (custom_) custom_->setGeometry(r);
        y += indicator.height() + kGap;
    }
    if (!labelSize.isEmpty()) {
        label_->setGeometry(cx - labelSize.width() / 2, y, labelSize.width(), labelSize.height());
        y += labelSize.height() + kGap;
    }
    if (!detailsSize.isEmpty())
        details_->setGeometry(cx - detailsSize.width() / 2, y, detailsSize.width(), detailsSize.height());
    refreshAccessibility();
    bezel_->update();
}

void ProgressHud::show(bool animated) {
    if (hiding_) return;
    relayout();
    QWidget::show();
    raise();
    setMode(mode_);
    if (animated) {
        Animation::setOpacity(bezel_, 0.0);
        Animation::animateOpacity(bezel_, 1.0, seconds(kFadeSeconds));
    }
}

void ProgressHud::hide(bool animated) {
    if (hiding_) return;
    hiding_ = true;
    hideTimer_.stop();
    spinTimer_.stop();
    // An overlay on its way out blocks nothing: a press during the fade goes
    // to what lies under it (a hiding overlay is never shown again).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (animated && isVisible()) {
        QPointer<ProgressHud> guard(this);
        Animation::animateOpacity(bezel_, 0.0, seconds(kFadeSeconds), AnimationCurve::EaseInOut,
                                  [guard](bool) {
                                      if (guard) guard->finishHiding();
                                  });
    } else {
        finishHiding();
    }
}

void ProgressHud::hide(bool animated, double delaySeconds) {
    if (hiding_) return;
    hideTimer_.start(seconds(std::max(0.0, delaySeconds)), false, [this, animated] { hide(animated); });
}

void ProgressHud::finishHiding() {
    if (finished_) return;
    finished_ = true;
    QWidget::hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    deleteLater();
    if (completion) completion();
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

// The overlay takes the touches meant for what it covers.
void ProgressHud::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ProgressHud::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ProgressHud::paintBox(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box_, 10, 10);
    painter.fillPath(path, QColor(0, 0, 0, 204));
    if (mode_ == Mode::Indeterminate && !spinner_.isEmpty()) {
        const QPointF c = QRectF(spinner_).center();
        const double outer = spinner_.width() / 2.0;
        const double inner = outer * 0.45;
        QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap);
        for (int i = 0; i < kSpinnerLines; ++i) {
            const int age = (spinStep_ - i + kSpinnerLines) % kSpinnerLines;
            QColor color(Qt::white);
            color.setAlphaF(1.0 - 0.75 * age / double(kSpinnerLines - 1));
            pen.setColor(color);
            painter.setPen(pen);
            const double angle = qDegreesToRadians(i * 360.0 / kSpinnerLines - 90);
            painter.drawLine(QPointF(c.x() + inner * std::cos(angle), c.y() + inner * std::sin(angle)),
                             QPointF(c.x() + outer * std::cos(angle), c.y() + outer * std::sin(angle)));
        }
    }
}

}  // namespace ui
