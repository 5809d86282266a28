#include "shell/ViewMakeRound.h"

#include "ui/ViewLayer.h"

namespace mirvale {

void ViewMakeRound::makeRoundRadius(QWidget* view, double radius) {
    ui::ViewLayer* layer = ui::ViewLayer::of(view);
    if (!layer) return;
    layer->setCornerRadius(radius);
    layer->setMasksToBounds(true);
}

void ViewMakeRound::makeRoundWithBoudsAndradius(QWidget* view, double radius) {
    ui::ViewLayer* layer = ui::ViewLayer::of(view);
    if (!layer) return;
    layer->setCornerRadius(radius);
    layer->setMasksToBounds(true);
    layer->setBorderColor(kBoundsGrey);
    layer->setBorderWidth(kThinBorder);
}

void ViewMakeRound::makeRect(QWidget* view, const QColor& color) {
    ui::ViewLayer* layer = ui::ViewLayer::of(view);
    if (!layer) return;
    layer->setCornerRadius(0);
    layer->setMasksToBounds(true);
    layer->setBorderColor(color);
    layer->setBorderWidth(kThinBorder);
}

void ViewMakeRound::makeCornerRadiusWithBounds(QWidget* view, double radius, const QColor& color) {
    ui::ViewLayer* layer = ui::ViewLayer::of(view);
    if (!layer) return;
    layer->setBorderColor(color);
    layer->setBorderWidth(kThickBorder);
    layer->setCornerRadius(radius);
    layer->setMasksToBounds(true);
}

}  // namespace mirvale
