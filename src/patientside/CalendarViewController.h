#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "patientside/CalendarLogic.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"
#include "ui/Timer.h"
#include "ui/ViewController.h"

namespace mirvale {

// The day picker: one month at a time in a blue-bordered card, the month's
// title between previous and next, a blue row of weekday names and the grid
// of days. A tap on a day that can be chosen moves the selection, hands the
// day to `calendarblock` and, when one is set, closes the screen 0.2 s later.
class CalendarViewController : public ui::ViewController,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    using Block = std::function<void(const CalendarDayPtr& day)>;

    static constexpr int kCardMargin = 20;
    static constexpr int kCardBorder = 2;
    static constexpr int kCardRadius = 10;
    static constexpr int kContentHeight = 504;
    static constexpr int kBarHeight = 40;
    static constexpr int kWeekFontSize = 15;
    // Months a user can page through: this month and the six after it.
    static constexpr int kLastIndex = 6;
    static constexpr double kCloseDelaySeconds = 0.2;
    // White at 0.8 opacity behind a month header.
    static constexpr QColor kHeaderBackground{255, 255, 255, 204};

    explicit CalendarViewController(QObject* parent = nullptr);
    ~CalendarViewController() override;

    ui::CollectionView* collectionView() const { return collectionView_; }
    const QList<CalendarLogic::Month>& calendarMonth() const { return calendarMonth_; }
    void setCalendarMonth(const QList<CalendarLogic::Month>& months);
    CalendarLogic* Logic() const { return Logic_.get(); }
    void setLogic(std::unique_ptr<CalendarLogic> logic) { Logic_ = std::move(logic); }
    const Block& calendarblock() const { return calendarblock_; }
    void setCalendarblock(Block block) { calendarblock_ = std::move(block); }
    int index() const { return index_; }
    // Shows month `index` (kept within the months there are).
    void setIndex(int index);
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Button* previousButton() const { return previousButton_; }
    ui::Button* goNextButton() const { return goNextButton_; }
    bool isClosePending() const { return closeTimer_ != nullptr; }

    void goPreviousMonth();
    void goNextMonth();
    void barLeftButtonClick();
    // The pending close: pops this screen when it is still the top of its stack.
    void onTimer();

    // ui::CollectionViewDataSource / ui::CollectionViewDelegate
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    std::unique_ptr<QWidget> viewForSectionHeader(ui::CollectionView& view, int section) override;
    QSize sizeForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    std::optional<QMargins> insetForSectionAtIndex(ui::CollectionView& view, int section) override;
    bool shouldSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    void didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;

signals:
    // The month on show changed (its position in calendarMonth).
    void indexChanged(int index);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // Reloads the grid and the month's title.
    void reloadGrid();

private:
    class Card;

    void addLeftBarButtonItem();
    void initView();
    void initData();
    void updateButtons();
    int lastIndex() const;
    void cancelClose();

    QPointer<ui::CollectionView> collectionView_;
    QList<CalendarLogic::Month> calendarMonth_;
    std::unique_ptr<CalendarLogic> Logic_;
    Block calendarblock_;
    int index_ = 0;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Button> previousButton_;
    QPointer<ui::Button> goNextButton_;
    int cardWidth_ = 0;
    std::unique_ptr<ui::Timer> closeTimer_;
};

}  // namespace mirvale
