/*
 * Declares the doctor-option row. It shares the icon side and font size of the choice rows, fixes
 * the switch's size and off colour, and holds the one callback that receives the switch's state.
 */
#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "patientside/VARQSubscribeTableViewCell.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The booking form's doctor option: icon, "是否指定医生" and a switch whose
// every change reaches `isInputDoctorName`.
class VARQSubscribeOptionTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kIconSide = VARQSubscribeTableViewCell::kIconSide;
    static constexpr int kFontSize = VARQSubscribeTableViewCell::kFontSize;
    // The switch uses this size both as its fixed size and as its size hint.
    static constexpr QSize kSwitchSize{51, 31};
    static constexpr QColor kOffTrack{229, 229, 229};

    explicit VARQSubscribeOptionTableViewCell(QWidget* parent = nullptr);

    QAbstractButton* switchButton() const { return switchButton_; }
    ui::ImageView* headImg() const { return headImg_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    // Each call replaces the previous callback. An empty function stops toggles from being
    // forwarded until a new one is set.
    void setIsInputDoctorName(std::function<void(bool)> block) { isInputDoctorName_ = std::move(block); }

    // The switch's action.
    void isInputDoctorName();

private:
    // The class is defined only in the .cpp file, so users of the cell see the switch only as a
    // QAbstractButton.
    class Switch;

    QPointer<QAbstractButton> switchButton_;
    QPointer<ui::ImageView> headImg_;
    QPointer<ui::Label> titleLabel_;
    std::function<void(bool)> isInputDoctorName_;
};

}  // namespace mirvale
