#include "shell/BarButtonItemCustomImage.h"

#include <QFontMetricsF>

#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Device.h"

namespace mirvale {

bool BarButtonItemCustomImage::isHigherIOS7() { return ui::Device::compareSystemVersion(QStringLiteral("7.0")) >= 0; }

QImage BarButtonItemCustomImage::plainBackground() {
    static const QImage image = [] {
        QImage i(1, 44, QImage::Format_ARGB32);
        i.fill(QColor(0, 0, 0, qRound(0.2 * 255)));
        return i;
    }();
    return image;
}

QImage BarButtonItemCustomImage::pressedBackground() {
    static const QImage image = [] {
        QImage i(1, 44, QImage::Format_ARGB32);
        i.fill(QColor(0, 0, 0, qRound(0.4 * 255)));
        return i;
    }();
    return image;
}

ui::Button* BarButtonItemCustomImage::rsCustomBarButtonWithTitle(const QString& title, const QImage& image,
                                                                 const QImage& heightLightImage,
                                                                 const QImage& disableImage,
                                                                 std::function<void()> action) {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    if (!image.isNull()) {
        button->setBackgroundImage(image, ui::Button::State::Normal);
        button->setBackgroundColor(Qt::transparent);
    }
    if (!heightLightImage.isNull()) button->setBackgroundImage(heightLightImage, ui::Button::State::Highlighted);
    if (!disableImage.isNull()) button->setBackgroundImage(disableImage, ui::Button::State::Disabled);
    button->setFontSize(title.size() <= 2 ? kShortTitleFontSize : kLongTitleFontSize);
    button->setTitleShadowOffset(QSizeF(0, 0.5));
    if (!title.isEmpty()) {
        button->setTitle(title, ui::Button::State::Normal);
        button->setTitleColor(Qt::darkGray, ui::Button::State::Normal);
        if (!isHigherIOS7()) {
            button->setTitleShadowColor(Qt::black, ui::Button::State::Normal);
            button->setTitleShadowColor(QColor(0, 0, 0, qRound(0.4 * 255)), ui::Button::State::Disabled);
        }
        button->setAccessibleName(title);
    }
    button->setTitleColor(QColor(0, 0, 0, qRound(0.3 * 255)), ui::Button::State::Disabled);
    if (action) QObject::connect(button, &QAbstractButton::clicked, button, [action] { action(); });
    return button;
}

ui::BarButtonItem* BarButtonItemCustomImage::rsBarButtonItemWithTitle(const QString& title, const QImage& image,
                                                                      const QImage& heightLightImage,
                                                                      const QImage& disableImage,
                                                                      std::function<void()> action) {
    ui::Button* button = rsCustomBarButtonWithTitle(title, image, heightLightImage, disableImage, std::move(action));
    qreal measured = 0;
    if (!title.isEmpty()) measured = QFontMetricsF(button->font()).horizontalAdvance(title);
    const QImage background = button->backgroundImageForState(ui::Button::State::Normal);
    const QSizeF imageSize = background.isNull() ? QSizeF(kDefaultWidth, kDefaultHeight)
                                                 : background.deviceIndependentSize();
    const int height = qRound(imageSize.height());
    const int width = measured > 0 ? qCeil(measured) + kTitlePadding : qRound(imageSize.width());
    button->setGeometry(0, 0, width, height);
    button->setFixedSize(width, height);
    button->setTitleColor(kItemTitleColor, ui::Button::State::Normal);
    return new ui::BarButtonItem(button);
}

ui::BarButtonItem* BarButtonItemCustomImage::rsBarButtonItemWithTitle(const QString& title,
                                                                      std::function<void()> action) {
    if (isHigherIOS7()) return rsBarButtonItemWithTitle(title, {}, {}, {}, std::move(action));
    return rsBarButtonItemWithTitle(title, plainBackground(), pressedBackground(), {}, std::move(action));
}

void BarButtonItemCustomImage::setButtonAttribute(ui::BarButtonItem* item, const QVariantMap& attributes) {
    auto* button = item ? qobject_cast<ui::Button*>(item->customView()) : nullptr;
    if (!button) return;
    auto typed = [&](const char* key, QMetaType::Type type) -> QVariant {
        const QVariant value = attributes.value(QString::fromLatin1(key));
        return value.typeId() == type ? value : QVariant();
    };
    if (const QVariant font = typed("font", QMetaType::QFont); font.isValid()) button->setFont(font.value<QFont>());
    if (const QVariant offset = typed("shadowOffset", QMetaType::QSizeF); offset.isValid())
        button->setTitleShadowOffset(offset.toSizeF());
    const QVariant width = attributes.value(QStringLiteral("width"));
    if (width.isValid() && QMetaType::canConvert(width.metaType(), QMetaType(QMetaType::Double)) &&
        (width.typeId() == QMetaType::Int || width.typeId() == QMetaType::Double ||
         width.typeId() == QMetaType::LongLong || width.typeId() == QMetaType::Float ||
         width.typeId() == QMetaType::UInt)) {
        const int w = qRound(width.toFloat());
        button->setFixedWidth(w);
        button->setGeometry(button->x(), button->y(), w, button->height());
    }
    const struct {
        const char* key;
        bool shadow;
        ui::Button::State state;
    } colours[] = {{"titleColorNormal", false, ui::Button::State::Normal},
                   {"shadowColorNormal", true, ui::Button::State::Normal},
                   {"titleColorHighlighted", false, ui::Button::State::Highlighted},
                   {"shadowColorHightlighted", true, ui::Button::State::Highlighted}};
    for (const auto& c : colours) {
        const QVariant colour = typed(c.key, QMetaType::QColor);
        if (!colour.isValid()) continue;
        if (c.shadow) button->setTitleShadowColor(colour.value<QColor>(), c.state);
        else button->setTitleColor(colour.value<QColor>(), c.state);
    }
}

}  // namespace mirvale
