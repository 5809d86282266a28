/*
 * Screen for writing a longer text. viewDidLoad nests the text view and the counter in a white
 * panel, puts the hint inside the text view's viewport, and loads content_. Each edit passes two
 * handlers: shouldChange refuses insertions once the text reaches totalCount_ UTF-16 units, and
 * textDidChange updates the hint, cuts longer text at a boundary found by cutPosition, and
 * refreshes the counter. The keyboard callbacks resize the panel and text view and move the
 * counter to keep them above the keyboard. Save hands over the text unchecked and pops.
 */
#include "shell/RPatientDescribeController.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

#include "shell/Palette.h"
#include "shell/ShellTexts.h"
#include "ui/Animation.h"
#include "ui/KeyboardService.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"
#include "ui/Window.h"

namespace mirvale {

RPatientDescribeController::RPatientDescribeController(QObject* parent)
    : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

int RPatientDescribeController::screenWidth() {
    return ui::Screen::logicalSize().width();
}

void RPatientDescribeController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    addLeftBarButtonItem();
    textBackgroudView()->setParent(view());
    textView()->setParent(textBackgroudView());
    // Parented to the viewport, the hint shares the typed text's coordinates. The document margin
    // insets that text by the same kTextInset.
    tipLabel()->setParent(textView()->viewport());
    numberLabel()->setParent(textBackgroudView());
    textView()->setText(content_);
    // For empty content the hint stays visible, and the counter keeps its initial "0/total" text.
    if (!content_.isEmpty()) {
        tipLabel()->hide();
        updateCounter();
    }
    addRightBarButtonItemWithText(QString::fromUtf8(shell::kSaveButton), std::nullopt);
}

QWidget* RPatientDescribeController::textBackgroudView() {
    if (!textBackgroudView_) {
        textBackgroudView_ = new QWidget;
        textBackgroudView_->setGeometry(0, 0, screenWidth(), kPanelHeight);
        textBackgroudView_->setAutoFillBackground(true);
        QPalette palette = textBackgroudView_->palette();
        palette.setColor(QPalette::Window, Qt::white);
        textBackgroudView_->setPalette(palette);
    }
    return textBackgroudView_;
}

ui::TextView* RPatientDescribeController::textView() {
    if (!textView_) {
        textView_ = new ui::TextView;
        textView_->setGeometry(kSideInset, 0, screenWidth() - 2 * kSideInset, kTextHeight);
        textView_->setFontSize(kFontSize);
        textView_->document()->setDocumentMargin(kTextInset);
        textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: none; }"));
        textView_->setAccessibleName(title());
        textView_->setShouldChangeHandler(
            [this](ui::TextView&, ui::TextView::Range, const QString& replacement) {
                return shouldChange(replacement);
            });
        textView_->setDidChangeHandler([this](ui::TextView&) { textDidChange(); });
    }
    return textView_;
}

ui::Label* RPatientDescribeController::tipLabel() {
    if (!tipLabel_) {
        tipLabel_ = new ui::Label;
        // Only an unset (null) placeholder falls back to the request built from the title; an
        // empty string set explicitly shows nothing.
        const QString hint = placeHolder_.isNull() ? QString::fromUtf8(shell::kPleaseEnter).arg(title())
                                                   : placeHolder_;
        tipLabel_->setFontSize(kFontSize);
        tipLabel_->setTextColor(palette::kHintGrey);
        tipLabel_->setNumberOfLines(0);
        tipLabel_->setWordWrap(true);
        tipLabel_->setText(hint);
        tipLabel_->setAccessibleName(hint);
        tipLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // On a 375-wide screen the width is 375 − 30 − 14 = 331. The height is what the hint needs
        // when wrapped at that width.
        const int width = screenWidth() - 2 * kSideInset - 2 * kTextInset;
        const int height = ui::Label::textHeight(hint, tipLabel_->font(), width);
        tipLabel_->setGeometry(kTextInset, kTextInset, width, height);
    }
    return tipLabel_;
}

ui::Label* RPatientDescribeController::numberLabel() {
    if (!numberLabel_) {
        numberLabel_ = new ui::Label;
        // The right edge lands at screenWidth − 100 + 85 = screenWidth − 15, in line with the text
        // view's right side. The top sits at kTextHeight, just under the text view.
        numberLabel_->setGeometry(screenWidth() - kCounterRightInset, kTextHeight, kCounterWidth,
                                  kCounterHeight);
        numberLabel_->setFontSize(kFontSize);
        numberLabel_->setTextColor(palette::kHintGrey);
        numberLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        numberLabel_->setText(QString::fromUtf8(shell::kCounter).arg(0).arg(totalCount_));
        numberLabel_->setAccessibleName(numberLabel_->text());
    }
    return numberLabel_;
}

bool RPatientDescribeController::shouldChange(const QString& replacement) const {
    const auto length = static_cast<quint64>(textView_->text().size());
    // Deletions (an empty replacement) always pass; anything else passes only while the text is
    // shorter than the maximum. With totalCount_ 200, a character typed at 199 passes and one
    // typed at 200 is refused. A 10-unit paste at 195 passes and is cut back in textDidChange.
    return length < totalCount_ || replacement.isEmpty();
}

qsizetype RPatientDescribeController::cutPosition(const QString& text, qsizetype limit) {
    if (limit >= text.size()) return text.size();
    if (limit <= 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    // Example: "ab" followed by a character outside the Basic Multilingual Plane is 4 units. A
    // limit of 3 falls inside the surrogate pair, which is not a boundary, so the previous
    // boundary 2 is returned.
    if (finder.isAtBoundary()) return limit;
    const qsizetype before = finder.toPreviousBoundary();
    // toPreviousBoundary gives -1 when there is no earlier boundary; that becomes 0.
    return before < 0 ? 0 : before;
}

void RPatientDescribeController::textDidChange() {
    const QString text = textView_->text();
    tipLabel_->setVisible(text.isEmpty() && !textView_->hasMarkedText());
    // A composition in progress is left alone: cutting it would break the
    // input method's state. Its commit comes back here.
    if (!textView_->hasMarkedText() && static_cast<quint64>(text.size()) > totalCount_) {
        const qsizetype cut = cutPosition(text, static_cast<qsizetype>(totalCount_));
        // Keeps the first `cut` units and moves the caret to the end, after the kept text.
        textView_->setText(text.left(cut));
        textView_->moveCursor(QTextCursor::End);
    }
    updateCounter();
}

void RPatientDescribeController::updateCounter() {
    // Counts UTF-16 code units, so "ab" plus one character outside the Basic Multilingual Plane
    // shows 4.
    numberLabel_->setText(
        QString::fromUtf8(shell::kCounter).arg(textView_->text().size()).arg(totalCount_));
    numberLabel_->setAccessibleName(numberLabel_->text());
}

void RPatientDescribeController::navigationRightButtonAction(QObject*) {
    // No length check happens here: an empty text is handed over too, and a missing text view
    // gives an empty string.
    if (contentBlock_) contentBlock_(textView_ ? textView_->text() : QString());
    if (auto* stack = navigationController()) stack->popViewController(true);
}

void RPatientDescribeController::keyboardWillShow(const ui::Notification& notification) {
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    // This is the free height above the keyboard. With a 600-high view and a 260-high keyboard,
    // the panel becomes 340 high, the text view 320, and the counter's top moves to 320.
    const int height = view()->height() - info.endFrame.height();
    // The duration is always kKeyboardSeconds; only the curve comes from the notification.
    const auto duration = ui::seconds(kKeyboardSeconds);
    QRect panel = textBackgroudView_->geometry();
    panel.setHeight(height);
    QRect text = textView_->geometry();
    text.setHeight(height - kCounterHeight);
    ui::Animation::animateFrame(textBackgroudView_, panel, duration, info.curve);
    ui::Animation::animateFrame(textView_, text, duration, info.curve);
    ui::Animation::animateFrame(numberLabel_, numberLabel_->geometry().translated(
                                                  0, height - kCounterHeight - numberLabel_->y()),
                                duration, info.curve);
}

void RPatientDescribeController::keyboardWillHide(const ui::Notification& notification) {
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    const auto duration = ui::seconds(kKeyboardSeconds);
    QRect panel = textBackgroudView_->geometry();
    // Restores the load-time layout: panel 300 high, text view 280, and the counter's top back at
    // kTextHeight.
    panel.setHeight(kPanelHeight);
    QRect text = textView_->geometry();
    text.setHeight(kTextHeight);
    ui::Animation::animateFrame(textView_, text, duration, info.curve);
    ui::Animation::animateFrame(textBackgroudView_, panel, duration, info.curve);
    ui::Animation::animateFrame(numberLabel_,
                                numberLabel_->geometry().translated(0, kTextHeight - numberLabel_->y()),
                                duration, info.curve);
}

}  // namespace mirvale
