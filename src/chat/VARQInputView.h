#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/Button.h"
#include "ui/TextField.h"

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

private:
    QPointer<ui::Button> cameraButton_;
    QPointer<ui::TextField> textField_;
};

}  // namespace mirvale
