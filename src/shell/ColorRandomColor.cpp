#include "shell/ColorRandomColor.h"

#include <QRandomGenerator>

namespace mirvale {

QColor ColorRandomColor::randomColor() {
    auto* random = QRandomGenerator::global();
    // Three draws: red, green, blue.
    const double red = random->generateDouble();
    const double green = random->generateDouble();
    const double blue = random->generateDouble();
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

QList<QColor> ColorRandomColor::colors() {
    static const int palette[20][3] = {
        {0, 183, 238}, {254, 196, 24}, {231, 28, 141}, {241, 158, 194}, {231, 8, 25},
        {255, 101, 49}, {255, 138, 0}, {255, 192, 0},  {166, 220, 0},   {0, 217, 225},
        {0, 197, 144},  {17, 147, 0},  {56, 182, 0},   {0, 169, 225},   {0, 138, 225},
        {106, 0, 225},  {138, 0, 225}, {186, 0, 136},  {225, 0, 143},   {191, 0, 225},
    };
    QList<QColor> list;
    for (const auto& rgb : palette) list << QColor(rgb[0], rgb[1], rgb[2]);
    return list;
}

}  // namespace mirvale
