#include "ui/DatePicker.h"

#include "ui/PickerView.h"

namespace ui {

class DatePicker::Model : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Model(DatePicker& owner) : owner_(owner) {}
    int numberOfComponentsInPickerView(PickerView&) override { return 3; }
    int numberOfRowsInComponent(PickerView&, int component) override {
        switch (component) {
            case 0: return owner_.max_.year() - owner_.min_.year() + 1;
            case 1: return 12;
            default: return owner_.date_.daysInMonth();
        }
    }
    QString titleForRow(PickerView&, int row, int component) override {
        const bool chinese = owner_.locale_.language() == QLocale::Chinese;
        switch (component) {
            case 0: {
                const QString year = QString::number(owner_.min_.year() + row);
                return chinese ? year + QStringLiteral("年") : year;
            }
            case 1: return chinese ? QString::number(row + 1) + QStringLiteral("月")
                                   : owner_.locale_.monthName(row + 1, QLocale::ShortFormat);
            default: return chinese ? QString::number(row + 1) + QStringLiteral("日") : QString::number(row + 1);
        }
    }
    void didSelectRow(PickerView&, int row, int component) override { owner_.picked(row, component); }

private:
    DatePicker& owner_;
};

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<Model>(*this)), date_(QDate::currentDate()) {
    picker_ = new PickerView(this);
    picker_->setDataSource(model_.get());
    picker_->setDelegate(model_.get());
    showDate(false);
}

DatePicker::~DatePicker() = default;

void DatePicker::resizeEvent(QResizeEvent*) { picker_->setGeometry(rect()); }

void DatePicker::setLocale(const QLocale& locale) {
    locale_ = locale;
    picker_->update();
}

void DatePicker::setDate(QDate date, bool animated) {
    if (!date.isValid()) return;
    date_ = std::clamp(date, min_, max_);
    showDate(animated);
}

void DatePicker::setMinimumDate(QDate date) {
    if (!date.isValid()) return;
    min_ = date;
    if (max_ < min_) max_ = min_;
    date_ = std::clamp(date_, min_, max_);
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::setMaximumDate(QDate date) {
    if (!date.isValid()) return;
    max_ = date;
    if (min_ > max_) min_ = max_;
    date_ = std::clamp(date_, min_, max_);
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::showDate(bool animated) {
    picker_->reloadComponent(2);
    picker_->selectRow(date_.year() - min_.year(), 0, animated);
    picker_->selectRow(date_.month() - 1, 1, animated);
    picker_->selectRow(date_.day() - 1, 2, animated);
}

void DatePicker::picked(int, int) {
    const int year = min_.year() + picker_->selectedRowInComponent(0);
    const int month = picker_->selectedRowInComponent(1) + 1;
    // A day past the end of the new month becomes its last day.
    const int day = std::min(picker_->selectedRowInComponent(2) + 1, QDate(year, month, 1).daysInMonth());
    const QDate picked = std::clamp(QDate(year, month, day), min_, max_);
    date_ = picked;
    showDate(true);
    if (changed_) changed_(*this);
}

}  // namespace ui
