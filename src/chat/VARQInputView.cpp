#include "chat/VARQInputView.h"

#include "chat/ConsultTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQInputView::VARQInputView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette::kFormGrey);
    setPalette(p);

    cameraButton_ = new ui::Button(ui::Button::Type::Custom, this);
    cameraButton_->setGeometry(0, 0, 45, kHeight);
    cameraButton_->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kCameraImage)));
    cameraButton_->setAccessibleName(QString::fromUtf8(consulttexts::kCameraButtonName));

    textField_ = new ui::TextField(this);
    textField_->setGeometry(45, 5, ui::Screen::logicalSize().width() - 55, 30);
    textField_->setFontSize(15);
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 0.5px solid %1; border-radius: 5px; }")
                                  .arg(palette::kLineGrey.name()));
    textField_->setAccessibleName(QString::fromUtf8(consulttexts::kInputFieldName));
}

VARQInputView::~VARQInputView() = default;

VARQInputView* VARQInputView::atBottomOf(QWidget* view, std::function<bool()> shouldReturn,
                                         std::function<void()> cameraClicked) {
    const QSize screen = ui::Screen::logicalSize();
    auto* bar = new VARQInputView(
        QRect(0, screen.height() - ui::NavigationBar::kHeight - kHeight, screen.width(), kHeight), view);
    bar->textField()->setShouldReturnHandler(
        [shouldReturn = std::move(shouldReturn)](ui::TextField&) { return shouldReturn(); });
    QObject::connect(bar->cameraButton(), &QAbstractButton::clicked, bar,
                     [cameraClicked = std::move(cameraClicked)] { cameraClicked(); });
    return bar;
}

}  // namespace mirvale
