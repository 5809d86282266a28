/*
 * Shows a row of square tiles under the input bar, one per title, and emits itemChosen with the
 * tile's index when a tile is clicked. setItems throws away the old tiles and builds new ones: a
 * tile with a loadable image shows the icon and gets a caption label under it, while any other
 * tile shows its title inside. place lays the tiles left to right and runs again on every resize.
 */
#include "chatkit/MorePanel.h"

#include <QLabel>

#include "ui/Button.h"
#include "ui/Image.h"

namespace chatkit {

namespace {
constexpr int kItemSize = 60;
constexpr int kItemGap = 20;
constexpr int kTitleHeight = 20;
constexpr int kTop = 12;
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
    // Every old button and caption is deleted before rebuilding; deleting the null caption entries
    // does nothing.
    qDeleteAll(buttons_);
    buttons_.clear();
    qDeleteAll(captions_);
    captions_.clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new ui::Button(ui::Button::Type::Custom, this);
        // A missing or unloadable image name gives a null image, so the title goes inside the tile
        // instead.
        const QImage image = i < imageNames.size() ? ui::Image::named(imageNames[i]) : QImage();
        QLabel* caption = nullptr;
        if (image.isNull()) {
            button->setTitle(titles[i]);
            button->setTitleColor(QColor(90, 90, 90));
            button->setFontSize(12);
        } else {
            // The icon fills the tile; its title sits under the tile.
            button->setImage(image);
            caption = new QLabel(titles[i], this);
            caption->setAlignment(Qt::AlignCenter);
            QFont font = caption->font();
            font.setPixelSize(12);
            caption->setFont(font);
            QPalette palette = caption->palette();
            palette.setColor(QPalette::WindowText, QColor(90, 90, 90));
            caption->setPalette(palette);
            caption->show();
        }
        button->setBackgroundColor(Qt::white);
        button->setCornerRadius(8);
        button->setAccessibleName(titles[i]);
        // The index is captured by value, so each tile reports its own position in the titles
        // list.
        connect(button, &QAbstractButton::clicked, this, [this, i] { emit itemChosen(i); });
        button->show();
        buttons_.append(button);
        // A null entry is still appended so captions_ stays index-aligned with buttons_.
        captions_.append(caption);
    }
    place();
}

void MorePanel::place() {
    // One row that never wraps: tiles start at x 20, 100, 180, and so on.
    int x = kItemGap;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(x, kTop, kItemSize, kItemSize);
        // The caption is 80 pixels wide, centred under the 60-pixel tile, at y 76.
        if (captions_[i]) captions_[i]->setGeometry(x - kItemGap / 2, kTop + kItemSize + 4, kItemSize + kItemGap, kTitleHeight);
        x += kItemSize + kItemGap;
    }
}

void MorePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace chatkit
