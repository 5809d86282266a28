/*
 * Builds one row of the basic health information in code. The constructor decides which subviews
 * exist, and where they go, from the sub-style. Each getter creates its subview under
 * contentView() on first call and caches it. Positions come from the screen's logical width, not
 * the cell's own width. The reuse identifier is derived from the sub-style, so a reused cell
 * always comes back with the same sub-style.
 */
#include "patients/VARQBasicHealthInformationTableViewCell.h"

#include "patients/PatientsTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mirvale {

VARQBasicHealthInformationTableViewCell::VARQBasicHealthInformationTableViewCell(int subStyle, QWidget* parent)
    : ui::TableViewCell(Style::Default, reuseIdentifierFor(subStyle), parent), subStyle_(subStyle) {
    const int w = ui::Screen::logicalSize().width();
    // Each bottom line is one point high and sits on the last row of a 20-, 45- or 110-point row.
    switch (subStyle) {
        case GrayStrip:
            setBackgroundColor(palette::kFormGrey);
            bottomLine()->setGeometry(0, 19, w, 1);
            break;
        case TwoLabels:
            keyLabel()->setGeometry(15, 13, w / 2, 20);
            valueLabel()->setGeometry(valueFrame(false));
            // The arrow is centred on the value frame. With a width of 375, the frame is (187, 13,
            // 172, 20) and its centre y is 22, so the arrow goes at (345, 10, 15, 25).
            hintButton()->setGeometry(w - 15 - 15, valueFrame(false).center().y() - 12, 15, 25);
            bottomLine()->setGeometry(0, 44, w, 1);
            break;
        case OneLabel:
            keyLabel()->setGeometry(15, 13, w / 2, 20);
            bottomLine()->setGeometry(0, 44, w, 1);
            break;
        case TextViewStyle:
            textView()->setGeometry(10, 0, w - 20, 100);
            bottomLine()->setGeometry(0, 109, w, 1);
            break;
        // Any other sub-style creates no subviews, and its reuse identifier is empty.
        default: break;
    }
}

VARQBasicHealthInformationTableViewCell::~VARQBasicHealthInformationTableViewCell() = default;

QString VARQBasicHealthInformationTableViewCell::reuseIdentifierFor(int subStyle) {
    switch (subStyle) {
        case GrayStrip: return QStringLiteral("cellGray");
        case TwoLabels: return QStringLiteral("cellTwoLabel");
        case OneLabel: return QStringLiteral("cellOneLabel");
        case TextViewStyle: return QStringLiteral("cellTextView");
        // An empty identifier is what the constructor receives for an unknown sub-style.
        default: return {};
    }
}

QRect VARQBasicHealthInformationTableViewCell::valueFrame(bool editing) const {
    const int w = ui::Screen::logicalSize().width();
    // With a width of 375, the rest frame starts at x 187. In edit mode it starts at x 167 with
    // the same width of 172, so it ends at 338, short of the arrow at 345.
    return QRect(w / 2 - (editing ? kEditShift : 0), 13, w / 2 - 15, 20);
}

ui::Label* VARQBasicHealthInformationTableViewCell::keyLabel() {
    if (keyLabel_) return keyLabel_;
    auto* label = new ui::Label(contentView());
    label->setFontSize(15);
    label->setTextColor(kKeyColor);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    keyLabel_ = label;
    return label;
}

ui::Label* VARQBasicHealthInformationTableViewCell::valueLabel() {
    if (valueLabel_) return valueLabel_;
    auto* label = new ui::Label(contentView());
    label->setFontSize(15);
    label->setTextColor(palette::kHintGrey);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel_ = label;
    return label;
}

ui::Button* VARQBasicHealthInformationTableViewCell::hintButton() {
    if (hintButton_) return hintButton_;
    auto* button = new ui::Button(ui::Button::Type::Custom, contentView());
    button->setImage(ui::Image::named(QString::fromUtf8(patients::kArrowImage)));
    button->setAccessibleName(QStringLiteral("修改"));
    // The row takes the tap; the arrow only shows that it can.
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The arrow starts hidden, even in the TwoLabels constructor.
    button->hide();
    hintButton_ = button;
    return button;
}

PlaceholderTextView* VARQBasicHealthInformationTableViewCell::textView() {
    if (textView_) return textView_;
    auto* view = new PlaceholderTextView(contentView());
    view->setFontSize(15);
    view->setFrameShape(QFrame::NoFrame);
    QPalette clear = view->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    // A transparent base lets the row's own background show through the text.
    view->setPalette(clear);
    // The view has no scroll bar, so only its 100-point height of text is visible.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setPlaceholderColor(Qt::gray);
    textView_ = view;
    return view;
}

QWidget* VARQBasicHealthInformationTableViewCell::bottomLine() {
    if (bottomLine_) return bottomLine_;
    auto* line = new QWidget(contentView());
    // The line is drawn by the widget's own background fill in kLineColor, so it needs no paint
    // code.
    line->setBackgroundRole(QPalette::Window);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kLineColor);
    line->setPalette(pal);
    bottomLine_ = line;
    return line;
}

}  // namespace mirvale
