#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/Button.h"
#include "ui/Label.h"

namespace mirvale {

// The booking's confirmation sheet: its day, doctor and hospital and the
// visiting person's name, phone and identity-card number, with 取消 and 确认.
class VARQCheckInformationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 295;
    static constexpr int kHeight = 300;
    static constexpr int kRadius = 8;
    static constexpr int kLineHeight = 30;
    static constexpr int kButtonHeight = 46;
    static constexpr QColor kRuleGrey{220, 220, 220};

    explicit VARQCheckInformationView(QWidget* parent = nullptr);

    ui::Button* cancel() const { return cancel_; }
    ui::Button* confirm() const { return confirm_; }
    void setCancelAction(std::function<void()> block) { cancelAction_ = std::move(block); }
    void setConfirmAction(std::function<void()> block) { confirmAction_ = std::move(block); }
    ui::Label* date() const { return date_; }
    ui::Label* doctor() const { return doctor_; }
    ui::Label* hospital() const { return hospital_; }
    ui::Label* patient() const { return patient_; }
    ui::Label* tel() const { return tel_; }
    ui::Label* idCard() const { return idCard_; }
    ui::Label* title() const { return title_; }

    // Sets a line's value and the name a screen reader reads for it.
    static void setLine(ui::Label* line, const QString& value);

    void cancleAction();
    void confirmAction();

signals:
    // A tap on the sheet outside its buttons.
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void awakeFromNib();
    ui::Label* addLine(int index, const char* caption);

    QPointer<ui::Button> cancel_;
    QPointer<ui::Button> confirm_;
    std::function<void()> cancelAction_;
    std::function<void()> confirmAction_;
    QPointer<ui::Label> date_, doctor_, hospital_, patient_, tel_, idCard_, title_;
};

}  // namespace mirvale
