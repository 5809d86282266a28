#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

#include <functional>
#include <memory>

namespace ui {

class PickerView;

// Year, month and day wheels (in that order, as the app's locale writes
// dates), kept between a minimum and a maximum date.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    ~DatePicker() override;

    QDate date() const { return date_; }
    void setDate(QDate date, bool animated = false);
    void setMinimumDate(QDate date);
    void setMaximumDate(QDate date);
    QDate minimumDate() const { return min_; }
    QDate maximumDate() const { return max_; }
    void setLocale(const QLocale& locale);

    // The user turned a wheel.
    void setDateChangedHandler(std::function<void(DatePicker&)> handler) { changed_ = std::move(handler); }

    PickerView* pickerView() const { return picker_; }
    QSize sizeHint() const override { return {320, 216}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    friend class Model;
    void showDate(bool animated);
    void picked(int row, int component);

    std::unique_ptr<Model> model_;
    PickerView* picker_ = nullptr;
    QDate date_;
    QDate min_{1900, 1, 1};
    QDate max_{2100, 12, 31};
    QLocale locale_;
    std::function<void(DatePicker&)> changed_;
};

}  // namespace ui
