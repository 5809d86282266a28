/*
 * Builds and drives the day picker: a scroll view holding a bordered card with the month title,
 * previous and next buttons, a blue weekday bar and a seven-column grid that this controller feeds
 * as data source and delegate. The grid shows the month at `index_` in `calendarMonth_`, which
 * callers set before the grid reloads. Paging and `setIndex` clamp the index, refresh the buttons,
 * emit `indexChanged` and reload. A tap on a selectable day goes to `Logic_` and `calendarblock_`,
 * then starts a short timer whose `onTimer` pops the screen; leaving the screen cancels that
 * timer.
 */
#include "patientside/CalendarViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>

#include "patientside/CalendarDayCell.h"
#include "patientside/CalendarMonthHeaderView.h"
#include "patientside/PatientSideTexts.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/RoundedPanel.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace mirvale {

// The card's rounded blue border, drawn over what the card holds so that
// the grid's edge cells do not cover it.
class CalendarViewController::Card : public ui::RoundedPanel {
public:
    // The card is white with rounded corners; the border child covers the whole card and ignores
    // mouse events so taps still reach the grid beneath it.
    explicit Card(QWidget* parent) : ui::RoundedPanel(Qt::white, kCardRadius, parent) {
        border_ = new Border(this);
        border_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Must run after the card's other children exist, since widgets created later stack above the
    // border.
    void raiseBorder() { border_->raise(); }

protected:
    void resizeEvent(QResizeEvent*) override { border_->setGeometry(rect()); }

private:
    class Border : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The pen is centred on the path, so insetting by half its width keeps the whole
            // stroke inside the widget.
            const qreal half = kCardBorder / 2.0;
            // Outside the rounded border the screen's white shows through.
            QPainterPath outside;
            outside.addRect(QRectF(rect()));
            QPainterPath inside;
            inside.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCardRadius, kCardRadius);
            p.fillPath(outside.subtracted(inside), Qt::white);
            p.setPen(QPen(palette::kBrandBlue, kCardBorder));
            p.drawPath(inside);
        }
    };
    Border* border_ = nullptr;
};

CalendarViewController::CalendarViewController(QObject* parent) : ui::ViewController(parent) {
    // Set in the constructor so it already holds when the screen is pushed.
    setHidesBottomBarWhenPushed(true);
    initData();
}

CalendarViewController::~CalendarViewController() = default;

void CalendarViewController::initData() { calendarMonth_.clear(); }

// The background is set first and `initView` runs before the bar button is added, so the view is
// complete before the navigation item changes.
void CalendarViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view()->setPalette(pal);
    initView();
    addLeftBarButtonItem();
}

void CalendarViewController::addLeftBarButtonItem() {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    const QSize frame(80, 30);
    button->setFixedSize(frame);
    const QImage image =
        ui::Image::tinted(ui::Image::named(QString::fromUtf8(patientside::kBackImage)), palette::kBackTint);
    button->setImage(image);
    // Content at the left edge: the unused width goes to the right inset.
    button->setContentEdgeInsets(QMargins(0, 0, frame.width() - int(image.deviceIndependentSize().width()), 0));
    button->setAccessibleName(QString::fromUtf8(patientside::kBack));
    connect(button, &QAbstractButton::clicked, this, [this] { barLeftButtonClick(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(button));
}

void CalendarViewController::barLeftButtonClick() {
    // Does nothing when the screen is not in a navigation stack.
    if (ui::NavigationController* stack = navigationController()) stack->popViewController(true);
}

void CalendarViewController::initView() {
    setTitle(QString::fromUtf8(patientside::kPickerTitle));
    const QSize screen = ui::Screen::logicalSize();
    const int w = screen.width();

    auto* scroll = new ui::ScrollView(view());
    scroll->setGeometry(0, 0, w, screen.height() - ui::NavigationBar::kHeight);
    scroll->setContentSize(QSize(w, kContentHeight));

    cardWidth_ = w - 2 * kCardMargin;
    // On a 375-point screen the card is 335 wide and `cell` is 47.
    const int cell = cardWidth_ / 7;
    auto* card = new Card(scroll->contentView());
    // The title, buttons and weekday bar take the top 95 points (title at 15 plus 30, a 10-point
    // gap, then the 40-point bar); the grid's six rows follow, with the remaining 10 points below.
    card->setGeometry(kCardMargin, kCardMargin, cardWidth_, cardWidth_ * 6 / 7 + 105);

    titleLabel_ = new ui::Label(card);
    const QRect title(cardWidth_ / 2 - 50, 15, 100, 30);
    titleLabel_->setGeometry(title);
    titleLabel_->setAlignment(Qt::AlignCenter);

    previousButton_ = new ui::Button(ui::Button::Type::Custom, card);
    // The buttons sit 20 points outside the 100-point centred title. The previous button starts
    // disabled because `index_` starts at 0.
    previousButton_->setGeometry(title.x() - 20 - 60, title.y(), 60, 30);
    previousButton_->setImage(ui::Image::named(QString::fromUtf8(patientside::kPreviousImage)));
    previousButton_->setAccessibleName(QString::fromUtf8(patientside::kPreviousMonth));
    previousButton_->setEnabled(false);
    connect(previousButton_, &QAbstractButton::clicked, this, [this] { goPreviousMonth(); });

    goNextButton_ = new ui::Button(ui::Button::Type::Custom, card);
    goNextButton_->setGeometry(title.x() + title.width() + 20, title.y(), 60, 30);
    goNextButton_->setImage(ui::Image::named(QString::fromUtf8(patientside::kNextImage)));
    goNextButton_->setAccessibleName(QString::fromUtf8(patientside::kNextMonth));
    connect(goNextButton_, &QAbstractButton::clicked, this, [this] { goNextMonth(); });

    auto* bar = new ui::ImageView(card);
    bar->setGeometry(0, title.bottom() + 1 + 10, cardWidth_, kBarHeight);
    bar->setBackgroundColor(palette::kBrandBlue);
    for (int i = 0; i < 7; ++i) {
        auto* label = new ui::Label(bar);
        // The same integer split as `sizeForItemAtIndexPath`, so each weekday label spans exactly
        // the column of day cells under it.
        const int left = i * cardWidth_ / 7;
        label->setGeometry(left, 0, (i + 1) * cardWidth_ / 7 - left, kBarHeight);
        label->setFontSize(kWeekFontSize);
        label->setTextColor(Qt::black);
        // Centred over its column, as the day numbers below are.
        label->setAlignment(Qt::AlignCenter);
        label->setText(QString::fromUtf8(patientside::kWeekNames[i]));
        label->setAccessibleName(label->text());
    }

    ui::CollectionViewFlowLayout layout;
    layout.itemSize = QSize(cell, cell);
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    layout.headerReferenceSize = QSize(0, 0);
    auto* grid = new ui::CollectionView(layout, card);
    grid->setGeometry(0, bar->geometry().bottom() + 1, cardWidth_,
                      int(std::ceil(w * 50.0 / 320.0)) * 6);
    grid->setBackgroundColor(Qt::transparent);
    grid->setBounces(true);
    grid->setDataSource(this);
    grid->setDelegate(this);
    collectionView_ = grid;
    // Done after the grid is added so the border is drawn over the edge cells.
    card->raiseBorder();
    scroll->show();
    reloadGrid();
}

void CalendarViewController::setCalendarMonth(const QList<CalendarLogic::Month>& months) {
    // Does not reload or clamp `index_`; a later `setIndex` or page step does that.
    calendarMonth_ = months;
}

int CalendarViewController::lastIndex() const {
    // Never past the last month there is.
    return std::max(0, std::min<int>(kLastIndex, int(calendarMonth_.size()) - 1));
}

void CalendarViewController::setIndex(int index) {
    // With 8 months, `setIndex(9)` shows month 6 and `setIndex(-1)` shows month 0.
    index_ = std::clamp(index, 0, lastIndex());
    updateButtons();
    reloadGrid();
}

void CalendarViewController::updateButtons() {
    if (previousButton_) previousButton_->setEnabled(index_ != 0);
    if (goNextButton_) goNextButton_->setEnabled(index_ < lastIndex());
    // Emitted on every call, even when the index did not change.
    emit indexChanged(index_);
}

void CalendarViewController::goPreviousMonth() {
    if (index_ <= 0) return;
    --index_;
    updateButtons();
    reloadGrid();
}

void CalendarViewController::goNextMonth() {
    if (index_ >= lastIndex()) return;
    ++index_;
    updateButtons();
    reloadGrid();
}

void CalendarViewController::reloadGrid() {
    if (!collectionView_) return;
    // Year and month come from entry 15; a month with 15 or fewer entries leaves the title as it
    // was.
    if (index_ < calendarMonth_.size() && calendarMonth_[index_].size() > 15) {
        const CalendarDayPtr& inside = calendarMonth_[index_][15];
        titleLabel_->setText(QString::fromUtf8(patientside::kMonthTitleFormat).arg(inside->year).arg(inside->month));
        titleLabel_->setAccessibleName(titleLabel_->text());
    }
    collectionView_->reloadData();
}

int CalendarViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // An index past the list yields an empty grid rather than an out-of-range read.
    if (index_ >= calendarMonth_.size()) return 0;
    const CalendarLogic::Month& month = calendarMonth_[index_];
    // The day list is formatted only when debug logging is on, since this runs on every reload.
    if (auto log = logging::logger(); log->should_log(spdlog::level::debug)) {
        QStringList days;
        for (const CalendarDayPtr& day : month) days << QStringLiteral("%1/%2").arg(day->toString()).arg(day->style);
        log->debug(patientside::kMonthArrayLog, days.join(QLatin1Char(' ')).toStdString());
    }
    return int(month.size());
}

ui::CollectionViewCell* CalendarViewController::cellForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) {
    auto* cell = static_cast<CalendarDayCell*>(view.dequeueReusableCell(QString::fromUtf8(patientside::kDayCellId)));
    // A new cell is made only when the grid has none to reuse.
    if (!cell) cell = new CalendarDayCell;
    if (index_ < calendarMonth_.size() && path.item() < calendarMonth_[index_].size())
        cell->setModel(*calendarMonth_[index_][path.item()]);
    return cell;
}

std::unique_ptr<QWidget> CalendarViewController::viewForSectionHeader(ui::CollectionView& view, int) {
    // The grid gives its headers no height; this one is never laid out.
    auto header = std::make_unique<CalendarMonthHeaderView>(
        QRect(QPoint(), QSize(view.viewport()->width(), view.layout().headerReferenceSize.height())));
    if (index_ < calendarMonth_.size() && calendarMonth_[index_].size() > 15 && titleLabel_) {
        // The screen's own title takes the month; the header's title stays empty.
        const CalendarDayPtr& inside = calendarMonth_[index_][15];
        titleLabel_->setText(
            QString::fromUtf8(patientside::kHeaderMonthTitleFormat).arg(inside->year).arg(inside->month));
        titleLabel_->setAccessibleName(titleLabel_->text());
    }
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, kHeaderBackground);
    header->setPalette(pal);
    QPointer<CalendarViewController> self(this);
    QPointer<CalendarMonthHeaderView> weakHeader(header.get());
    // Both header buttons share this step. It clamps like `setIndex` but sets the header's own
    // buttons instead of the screen's and emits no `indexChanged`. The guards let a callback that
    // outlives the controller or the header do nothing.
    auto step = [self, weakHeader](int delta) {
        if (!self) return;
        self->index_ = std::clamp(self->index_ + delta, 0, self->lastIndex());
        if (weakHeader) {
            weakHeader->previousButton()->setEnabled(self->index_ != 0);
            weakHeader->goNextButton()->setEnabled(self->index_ < self->lastIndex());
        }
        self->reloadGrid();
    };
    header->setGoPreviousMonth([step] { step(-1); });
    header->setGoNextMonth([step] { step(1); });
    return header;
}

QSize CalendarViewController::sizeForItemAtIndexPath(ui::CollectionView&, ui::IndexPath path) {
    // Seven columns that fill the card exactly: the card's width rarely
    // divides by seven, so the columns differ by at most a point.
    const int column = path.item() % 7;
    // On a 335-point card the edges fall at 0, 47, 95, 143, 191, 239, 287 and 335, so the columns
    // are 47 then six of 48, and every row is 47 high.
    const int left = column * cardWidth_ / 7;
    const int right = (column + 1) * cardWidth_ / 7;
    return QSize(right - left, cardWidth_ / 7);
}

std::optional<QMargins> CalendarViewController::insetForSectionAtIndex(ui::CollectionView&, int) {
    // No inset, so the first column starts at the card's left edge, under the first weekday label.
    return QMargins(0, 0, 0, 0);
}

// Every cell may be tapped; `didSelectItemAtIndexPath` decides which taps count.
bool CalendarViewController::shouldSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath) { return true; }

void CalendarViewController::didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) {
    // Deselected at once so the grid keeps no highlight of its own; the chosen day shows through
    // the reloaded models.
    view.deselectItemAtIndexPath(path, false);
    if (index_ >= calendarMonth_.size() || path.item() >= calendarMonth_[index_].size()) return;
    const CalendarDayPtr day = calendarMonth_[index_][path.item()];
    // Only styles 2, 3 and 4 can be chosen; a tap on any other day changes nothing.
    if (day->style != 2 && day->style != 3 && day->style != 4) return;
    // One pick, one close: further taps wait for the close.
    if (isClosePending()) return;
    if (Logic_) Logic_->selectLogic(day);
    if (calendarblock_) {
        calendarblock_(day);
        // The timer exists only when a block is set, so without a block the screen stays open and
        // further picks are allowed.
        closeTimer_ = std::make_unique<ui::Timer>();
        QPointer<CalendarViewController> self(this);
        // The weak pointer keeps a timer that fires after the controller is gone from touching it.
        closeTimer_->start(ui::seconds(kCloseDelaySeconds), false, [self] {
            if (self) self->onTimer();
        });
    }
    // Reloads even without a block so the cells show the selection `Logic_` just made.
    reloadGrid();
}

void CalendarViewController::cancelClose() {
    if (!closeTimer_) return;
    closeTimer_->stop();
    // Resetting makes `isClosePending` false again, so picks are accepted if the screen shows once
    // more.
    closeTimer_.reset();
}

void CalendarViewController::onTimer() {
    // The timer is moved out first so `isClosePending` is already false and the timer is destroyed
    // only when this function returns.
    std::unique_ptr<ui::Timer> spent = std::move(closeTimer_);
    if (spent) spent->stop();
    ui::NavigationController* stack = navigationController();
    // Only this screen closes, and only while it is the one on top.
    if (stack && stack->topViewController() == this) stack->popViewController(true);
}

void CalendarViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // A close still pending while the screen leaves is dropped, so it cannot pop whatever screen
    // is shown next.
    cancelClose();
}

}  // namespace mirvale
