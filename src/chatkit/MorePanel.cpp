#include "chatkit/MorePanel.h"

#include "ui/Button.h"
#include "ui/Image.h"

namespace chatkit {

namespace {
constexpr int kItemSize = 60;
constexpr int kItemGap = 20;
constexpr int kTitleHeight = 20;
}  // namespace

MorePanel::MorePanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(244, 244, 246));
    setPalette(palette);
}

void MorePanel::setItems(const QStringList& titles, const QStringList& imageNames) {
    titles_ = titles;
    imageNames_ = imageNames;
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new ui::Button(ui::Button::Type::Custom, this);
        button->setTitle(titles[i]);
        button->setTitleColor(QColor(90, 90, 90));
        button->setFontSize(12);
        if (i < imageNames.size()) {
            const QImage image = ui::Image::named(imageNames[i]);
            if (!image.isNull()) {
                button->setImage(image);
                // Image above, title below.
                button->setTitleEdgeInsets(QMargins(0, kItemSize, 0, 0));
                button->setImageEdgeInsets(QMargins(0, 0, 0, kTitleHeight));
            }
        }
        button->setBackgroundColor(Qt::white);
        button->setCornerRadius(8);
        button->setAccessibleName(titles[i]);
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit itemChosen(i); });
        button->show();
        buttons_.append(button);
    }
    place();
}

void MorePanel::place() {
    int x = kItemGap;
    for (ui::Button* button : buttons_) {
        button->setGeometry(x, 15, kItemSize, kItemSize + kTitleHeight);
        x += kItemSize + kItemGap;
    }
}

void MorePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace chatkit
