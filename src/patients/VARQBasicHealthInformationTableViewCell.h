#pragma once

#include <QPointer>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"
#include "shell/PlaceholderTextView.h"

namespace mirvale {

// A row of the basic health information, built in code in one of four
// sub-styles: a grey strip, a title with its value (and the edit arrow), a
// title alone, or the medical-history text view.
class VARQBasicHealthInformationTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    enum SubStyle { GrayStrip = 1, TwoLabels = 2, OneLabel = 3, TextViewStyle = 4 };
    static constexpr QColor kKeyColor{17, 17, 17};
    static constexpr QColor kLineColor{223, 223, 223};
    // How far the value moves left while the arrow shows.
    static constexpr int kEditShift = 20;

    // Any other sub-style gives a plain cell.
    VARQBasicHealthInformationTableViewCell(int subStyle, QWidget* parent = nullptr);
    ~VARQBasicHealthInformationTableViewCell() override;

    static QString reuseIdentifierFor(int subStyle);

    int subStyle() const { return subStyle_; }
    ui::Label* keyLabel();
    ui::Label* valueLabel();
    ui::Button* hintButton();
    PlaceholderTextView* textView();
    QWidget* bottomLine();

    // The value's frame at rest (view mode) or moved left (edit mode).
    QRect valueFrame(bool editing) const;

private:
    int subStyle_ = 0;
    QPointer<ui::Label> keyLabel_;
    QPointer<ui::Label> valueLabel_;
    QPointer<ui::Button> hintButton_;
    QPointer<PlaceholderTextView> textView_;
    QPointer<QWidget> bottomLine_;
};

}  // namespace mirvale
