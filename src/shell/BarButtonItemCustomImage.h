#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace ui {
class BarButtonItem;
class Button;
}

namespace mirvale {

// Bar button items whose view is a button with an optional title and
// background images per state, in a look that depends on the system version;
// and restyling such an item from a dictionary of attributes.
class BarButtonItemCustomImage {
public:
    static constexpr int kShortTitleFontSize = 15;
    static constexpr int kLongTitleFontSize = 13;
    static constexpr int kTitlePadding = 22;
    static constexpr int kDefaultWidth = 100;
    static constexpr int kDefaultHeight = 44;
    static constexpr QColor kItemTitleColor{254, 139, 4};

    // The system is 7.0 or later.
    static bool isHigherIOS7();
    // Any image may be null; a tap calls `action`.
    static ui::Button* rsCustomBarButtonWithTitle(const QString& title, const QImage& image,
                                                  const QImage& heightLightImage, const QImage& disableImage,
                                                  std::function<void()> action);
    // The button above, as wide as its title plus 22 (or its image, or 100)
    // and as high as its image (or 44), in an orange title.
    static ui::BarButtonItem* rsBarButtonItemWithTitle(const QString& title, const QImage& image,
                                                       const QImage& heightLightImage, const QImage& disableImage,
                                                       std::function<void()> action);
    // Before 7.0 on translucent dark backgrounds; from 7.0 without.
    static ui::BarButtonItem* rsBarButtonItemWithTitle(const QString& title, std::function<void()> action);
    // Keys "font", "shadowOffset", "width", "titleColorNormal",
    // "shadowColorNormal", "titleColorHighlighted", "shadowColorHightlighted";
    // each applied only when its value has the right type. Items whose view
    // is not a button are left alone.
    static void setButtonAttribute(ui::BarButtonItem* item, const QVariantMap& attributes);

    // The plain and pressed backgrounds of the short factory, made once.
    static QImage plainBackground();
    static QImage pressedBackground();
};

}  // namespace mirvale
