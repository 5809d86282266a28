#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/Button.h"
#include "ui/TextField.h"

namespace mirvale {

// The bar at the bottom of the consultation screens: a camera button and a
// one-line field whose return key sends.
class VARQInputView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr QColor kBackground{242, 242, 242};
    static constexpr QColor kFieldBorder{176, 176, 176};

    explicit VARQInputView(const QRect& frame, QWidget* parent = nullptr);
    ~VARQInputView() override;

    ui::Button* cameraButton() const { return cameraButton_; }
    ui::TextField* textField() const { return textField_; }

private:
    QPointer<ui::Button> cameraButton_;
    QPointer<ui::TextField> textField_;
};

}  // namespace mirvale
