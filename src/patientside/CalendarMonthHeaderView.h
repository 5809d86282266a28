#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>

#include "ui/Button.h"
#include "ui/Label.h"

namespace mirvale {

// A month header for the grid: a title, previous and next buttons and the
// weekday initials, Sunday and Saturday in red. The picker's grid gives its
// headers no height, so it never shows.
class CalendarMonthHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr QColor kTitleColor{26, 167, 185};
    static constexpr QColor kWeekendColor{255, 0, 0};

    // Laid out for `frame` (the next button sits at its right edge, and
    // follows it when the view is resized).
    explicit CalendarMonthHeaderView(const QRect& frame, QWidget* parent = nullptr);

    ui::Label* masterLabel() const { return masterLabel_; }
    ui::Button* previousButton() const { return previousButton_; }
    ui::Button* goNextButton() const { return goNextButton_; }
    ui::Label* dayOfTheWeekLabel(int i) const { return i >= 0 && i < 7 ? dayLabels_[i] : nullptr; }
    void setGoPreviousMonth(std::function<void()> block) { goPreviousMonth_ = std::move(block); }
    void setGoNextMonth(std::function<void()> block) { goNextMonth_ = std::move(block); }

    // Label i takes the i-th name, for the first seven names given.
    void updateWithDayNames(const QStringList& names);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();

    QPointer<ui::Label> masterLabel_;
    QPointer<ui::Button> previousButton_;
    QPointer<ui::Button> goNextButton_;
    QPointer<ui::Label> dayLabels_[7];
    std::function<void()> goPreviousMonth_;
    std::function<void()> goNextMonth_;
};

}  // namespace mirvale
