/*
 * Declares the booking form's footer, whose owner passes the submit action in through
 * setSubmitTheBooking; the button's click runs it by way of subcribe.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/Button.h"

namespace mirvale {

// The booking form's footer: the submit button.
class VARQSubcribeTableFootView : public QWidget {
    Q_OBJECT
public:
    // The footer's starting height; the button is centred in whatever height the footer ends up
    // with.
    static constexpr int kHeight = 70;
    static constexpr int kButtonHeight = 45;
    static constexpr int kMargin = 15;
    static constexpr int kRadius = 5;

    explicit VARQSubcribeTableFootView(QWidget* parent = nullptr);

    ui::Button* subcribeButon() const { return subcribeButon_; }
    void setSubmitTheBooking(std::function<void()> block) { submitTheBooking_ = std::move(block); }
    // The button's action.
    void subcribe();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ui::Button> subcribeButon_;
    // Empty until the owner sets it.
    std::function<void()> submitTheBooking_;
};

}  // namespace mirvale
