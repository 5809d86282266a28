#pragma once

#include <QPointer>

#include "patientside/CalendarDayModel.h"
#include "ui/CollectionViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace mirvale {

// One day of the picker's grid: the day number (or "今天") centred, a blue
// square behind a selected day, grey behind a day that cannot be chosen;
// fillers of the neighbouring months show nothing.
class CalendarDayCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static constexpr QColor kUnavailableGrey{128, 128, 128};
    static constexpr int kFontSize = 14;
    static constexpr int kSquareInset = 5;

    explicit CalendarDayCell(QWidget* parent = nullptr);

    ui::Label* day_lab() const { return day_lab_; }
    ui::ImageView* imgview() const { return imgview_; }

    void setModel(const CalendarDayModel& model);
    // Colours the label blue when `text` is "今天".
    void today(const QString& text);
    void hidden_YES();
    void hidden_NO();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initView();

    QPointer<ui::Label> day_lab_;
    QPointer<ui::ImageView> imgview_;
};

}  // namespace mirvale
