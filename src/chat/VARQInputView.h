#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/Button.h"
#include "ui/TextField.h"

namespace ui {
class Notification;
class ViewController;
}

namespace mirvale {

// The bar at the bottom of the consultation screens: a camera button and a
// one-line field whose return key sends.
class VARQInputView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit VARQInputView(const QRect& frame, QWidget* parent = nullptr);
    ~VARQInputView() override;

    // The bar across the foot of a screen's `view`, under its navigation
    // bar's height: the field's return key answers `shouldReturn`, a tap on
    // the camera runs `cameraClicked`.
    static VARQInputView* atBottomOf(QWidget* view, std::function<bool()> shouldReturn,
                                     std::function<void()> cameraClicked);

    ui::Button* cameraButton() const { return cameraButton_; }
    ui::TextField* textField() const { return textField_; }

    // The field's text without the spaces and tabs at its ends; line breaks stay.
    QString trimmedText() const;
    // Closes the keyboard and offers the camera or the album over `screen`;
    // a photo taken or chosen reaches `picked`.
    void openPhotoSheet(ui::ViewController* screen, std::function<void(const QImage&)> picked);

    // Where the bar's top goes as the keyboard of `notification` shows, or
    // once it has hidden: just above it, under the navigation bar's height.
    static int topAboveShownKeyboard(const ui::Notification& notification);
    static int topAboveHiddenKeyboard(const ui::Notification& notification);
    // Moves the bar's top to `barTop` and makes `list` end there, both with
    // the keyboard's own duration and curve.
    void moveWithKeyboard(QWidget* list, int barTop, const ui::Notification& notification);

private:
    QPointer<ui::Button> cameraButton_;
    QPointer<ui::TextField> textField_;
};

}  // namespace mirvale
