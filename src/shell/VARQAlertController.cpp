/*
 * Builds a centred modal alert from a message and a list of items. viewDidLoad creates the rounded
 * box, the label, the rules and one button per item. The Transition then sizes everything through
 * layoutForScreenWidth and boxRect before it adds the dimming and animates the box. A button tap
 * goes to buttonAction, which dismisses the alert and only then runs the item's block. The
 * transition holds the alert weakly, and the dimming widget is found again at dismissal by its
 * object name, so no field ties the two animations together.
 */
#include "shell/VARQAlertController.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "shell/Logging.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/RoundedPanel.h"

namespace mirvale {

// Maps 0–255 channels to the 0–1 range, fully opaque: 84 gives about 0.329.
QColor CustomColors::colorWithRed(unsigned red, unsigned green, unsigned blue) {
    return QColor::fromRgbF(static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                            static_cast<float>(blue) / 255.0f, 1.0f);
}

// Dims the screen behind, which then takes no touches, and springs the box
// in from a slightly enlarged size; going out, the box shrinks and fades with
// the dimming.
class VARQAlertController::Transition : public ui::ModalTransition {
public:
    // A weak pointer: if the alert is gone, presentation falls back to the presented widget's own
    // geometry.
    explicit Transition(VARQAlertController* alert) : alert_(alert) {}

    void animatePresentation(QWidget* container, QWidget* presented, QWidget*, bool animated,
                             std::function<void()> done) override {
        auto* dimming = new QWidget(container);
        dimming->setObjectName(QString::fromUtf8(kDimmingName));
        dimming->setAutoFillBackground(true);
        QPalette palette = dimming->palette();
        palette.setColor(QPalette::Window, CustomColors::customGrayColor());
        dimming->setPalette(palette);
        dimming->setGeometry(container->rect());
        ui::Animation::setOpacity(dimming, 0.0);
        dimming->show();
        // Directly under the box and above everything else, so the dimming takes the touches meant
        // for the screen behind.
        dimming->stackUnder(presented);
        // Focus is cleared so keys typed during the alert do not reach a field behind it.
        if (QWidget* focused = container->focusWidget()) focused->clearFocus();

        // Laying out first sizes the view, and boxRect measures the same message height.
        if (alert_) alert_->layoutForScreenWidth(container->width());
        const QRectF rect = alert_ ? alert_->boxRect(container->width(), container->height())
                                   : QRectF(presented->geometry());
        presented->setGeometry(rect.toRect());
        // Without animation the end state is set at once and done runs synchronously.
        if (!animated) {
            ui::Animation::setOpacity(dimming, kDimmedOpacity);
            done();
            return;
        }
        // The spring takes the frame it starts from as the enlarged one.
        const QSizeF from(1.1, 1.2);
        // Example: a 275×120 box starts at 302.5×144 around the same centre.
        QRectF enlarged(0, 0, rect.width() * from.width(), rect.height() * from.height());
        enlarged.moveCenter(rect.center());
        presented->setGeometry(enlarged.toRect());
        // The spring runs from the enlarged scale (1.1, 1.2) back to 1 with the parameters {6,
        // 16}.
        ui::Animation::springScale(presented, from, QSizeF(1, 1),
                                   ui::SpringParameters{6, 16},
                                   [presented = QPointer<QWidget>(presented), rect, done](bool) {
                                       // Settles exactly, whatever the scaling rounded.
                                       if (presented) presented->setGeometry(rect.toRect());
                                       done();
                                   });
        // The dimming fades in alongside the spring and is not waited on; done follows the spring
        // alone.
        ui::Animation::animateOpacity(dimming, kDimmedOpacity, ui::Animation::kDefaultDuration);
    }

    void animateDismissal(QWidget* container, QWidget* presented, QWidget*, bool animated,
                          std::function<void()> done) override {
        // Found again by object name among the container's direct children, the same name
        // presentation gave it.
        QPointer<QWidget> dimming =
            container->findChild<QWidget*>(QString::fromUtf8(kDimmingName), Qt::FindDirectChildrenOnly);
        // The dimming is deleted later, not at once, because this may run inside its own
        // animation's callback.
        auto finish = [dimming, done] {
            if (dimming) dimming->deleteLater();
            done();
        };
        // With no dimming to fade, even an animated dismissal finishes at once.
        if (!animated || !dimming) {
            finish();
            return;
        }
        // Only the dimming fade calls finish; the box's shrink to 0.8 and its fade share the same
        // duration and run alongside.
        ui::Animation::animateOpacity(dimming, 0.0, ui::Animation::kDefaultDuration,
                                      ui::AnimationCurve::EaseInOut, [finish](bool) { finish(); });
        ui::Animation::animateScale(presented, QSizeF(1, 1), QSizeF(0.8, 0.8),
                                    ui::Animation::kDefaultDuration);
        ui::Animation::animateOpacity(presented, 0.0, ui::Animation::kDefaultDuration);
    }

private:
    static constexpr char kDimmingName[] = "VARQAlertController.dimming";
    QPointer<VARQAlertController> alert_;
};

VARQAlertController::VARQAlertController(const QString& content, const QList<VARQAlertItem>& items,
                                         QObject* parent)
    : ui::ViewController(parent), itemsArray_(items), content_(content) {
    // Over full screen, so the presenting screen stays visible beneath the dimming.
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    // The transition holds a weak pointer back to this alert.
    setModalTransition(std::make_shared<Transition>(this));
}

QFont VARQAlertController::messageFont() {
    QFont font;
    // A pixel size, so the message and button text measure the same on every screen density.
    font.setPixelSize(kFontSize);
    return font;
}

double VARQAlertController::contentLabelHeight(double screenWidth) const {
    // Example: a 375-wide screen leaves 375 − 100 − 40 = 235 for the text.
    const int width = static_cast<int>(screenWidth - 2 * kSideMargin - 2 * kMessageInset);
    return ui::Label::textHeight(content_, messageFont(), width, kLineSpacing);
}

QRectF VARQAlertController::boxRect(double screenWidth, double screenHeight) const {
    // Message plus its two insets, the 0.5 rule and the 40-high button row; for a 60-high message
    // that is 160.5, centred vertically.
    const double height = contentLabelHeight(screenWidth) + 2 * kMessageInset + kRuleWidth + kButtonHeight;
    return {kSideMargin, (screenHeight - height) / 2, screenWidth - 2 * kSideMargin, height};
}

void VARQAlertController::viewDidLoad() {
    // The box is the view: a plain widget swapped for the painted one.
    QWidget* root = view();
    // The dark rounded box itself.
    auto* box = new ui::RoundedPanel(CustomColors::customAlphaView(), kCornerRadius, root);
    box_ = box;
    box->setObjectName(QStringLiteral("VARQAlertController.box"));
    // The box follows the view's size as the transitions scale it.
    auto* fill = new QVBoxLayout(root);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(box);
    // A translucent root lets the dimming show through the box's rounded corners.
    root->setAttribute(Qt::WA_TranslucentBackground);
    root->setAutoFillBackground(false);
    root->setAccessibleName(content_);

    contentLabel_ = new ui::Label(box);
    contentLabel_->setNumberOfLines(0);
    ui::TextAttributes attributes;
    attributes.font = messageFont();
    attributes.color = Qt::white;
    attributes.lineSpacing = kLineSpacing;
    attributes.alignment = Qt::AlignHCenter | Qt::AlignTop;
    contentLabel_->setAttributedText(content_, attributes);
    contentLabel_->setAccessibleName(content_);

    // Each rule is a filled widget in the rule colour; its place is set only at layout.
    auto makeRule = [box] {
        auto* rule = new QWidget(box);
        rule->setAutoFillBackground(true);
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, kRuleColor);
        rule->setPalette(palette);
        return rule;
    };
    horizontalRule_ = makeRule();
    // Each button's index is both its tag property and the value its click passes to buttonAction;
    // vertical rules are made only between buttons, n − 1 for n buttons.
    for (int i = 0; i < itemsArray_.size(); ++i) {
        const VARQAlertItem& item = itemsArray_.at(i);
        auto* button = new ui::Button(ui::Button::Type::Custom, box);
        button->setTitle(item.title);
        button->setAccessibleName(item.title);
        // Types other than 0 and 1 keep the button's default title colour.
        if (item.type == 0) button->setTitleColor(kActionTitleColor);
        else if (item.type == 1) button->setTitleColor(Qt::white);
        button->setFontSize(kFontSize);
        button->setProperty("tag", i);
        connect(button, &QAbstractButton::clicked, this, [this, i] { buttonAction(i); });
        buttons_.append(button);
        if (i > 0) verticalRules_.append(makeRule());
    }
}

void VARQAlertController::layoutForScreenWidth(double screenWidth) {
    QWidget* root = view();
    QWidget* box = box_;
    const double boxWidth = screenWidth - 2 * kSideMargin;
    const double height = contentLabelHeight(screenWidth);
    const double height80 = height + 2 * kMessageInset + kRuleWidth + kButtonHeight;
    // The view's size is the box size, the same width and height that boxRect gives.
    root->resize(qRound(boxWidth), qRound(height80));
    box->resize(root->size());

    contentLabel_->setGeometry(qRound(kMessageInset), qRound(kMessageInset),
                               qRound(boxWidth - 2 * kMessageInset), qRound(height));
    // The button row starts below the message and its insets; the horizontal rule is the top 1 of
    // that row, and the buttons start 0.5 further down.
    const double rowTop = height + 2 * kMessageInset;
    horizontalRule_->setGeometry(QRectF(0, rowTop, boxWidth, 1).toRect());

    const int n = static_cast<int>(buttons_.size());
    // With no buttons, only the message and the rule are placed.
    if (n == 0) return;
    // Buttons share the width less the rules between them: 275 wide with 2 buttons gives (275 −
    // 0.5) / 2 = 137.25 each.
    const double width = (boxWidth - (n - 1) * kRuleWidth) / n;
    logging::logger()->info("{}", QString::asprintf("j:%ld x:%.2f, width:%.2f", long(n),
                                                    width + kRuleWidth, width)
                                      .toStdString());
    for (int i = 0; i < n; ++i) {
        auto* button = static_cast<ui::Button*>(buttons_.at(i));
        const QRectF frame((width + kRuleWidth) * i, rowTop + kRuleWidth, width, kButtonHeight);
        button->setGeometry(frame.toRect());
        // A long title shrinks to fit, down to half the size.
        QFont font;
        font.setPixelSize(kFontSize);
        const double titleWidth = QFontMetricsF(font).horizontalAdvance(button->titleForState(ui::Button::State::Normal));
        // Example: room 137.25 − 8 = 129.25 with a 150-wide title gives floor(15 × 129.25 / 150) =
        // 12; the floor is ceil(7.5) = 8.
        const double room = frame.width() - 8;
        int size = kFontSize;
        // The titleWidth > 0 check rules out dividing by zero on an empty title.
        if (titleWidth > room && titleWidth > 0)
            size = std::max(static_cast<int>(std::ceil(kFontSize * 0.5)),
                            static_cast<int>(std::floor(kFontSize * room / titleWidth)));
        button->setFontSize(size);
    }
    for (int i = 1; i < n; ++i) {
        // Each rule sits where the previous button ends: with 137.25-wide buttons, the rule is at
        // 137.25 and the second button at 137.75.
        const QRectF frame(width * i + (i - 1) * kRuleWidth, rowTop + kRuleWidth, 1, kButtonHeight);
        verticalRules_.at(i - 1)->setGeometry(frame.toRect());
    }
}

void VARQAlertController::buttonAction(int tag) {
    // Taps after the first, and out-of-range indexes, are ignored, so a block runs at most once.
    if (tapped_ || tag < 0 || tag >= itemsArray_.size()) return;
    tapped_ = true;
    // Copied out of the item, so the closure keeps its own block through the dismissal.
    const std::function<void()> block = itemsArray_.at(tag).block;
    dismissViewController(true, [block] {
        if (block) block();
    });
}

}  // namespace mirvale
