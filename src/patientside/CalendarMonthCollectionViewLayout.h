#pragma once

#include "ui/CollectionViewFlowLayout.h"

namespace mirvale {

// A flow of months whose header stays at the top edge while its month is in
// view, and is pushed up by the next month's header as that one arrives.
class CalendarMonthCollectionViewLayout : public ui::CollectionViewFlowLayout {
public:
    static constexpr int kHeaderHeight = 65;
    // In front of every cell it may lie over.
    static constexpr int kPinnedZIndex = 1024;

    // Headers as wide as the screen and kHeaderHeight high; no spacing or insets.
    CalendarMonthCollectionViewLayout();

    std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(QRect rect) const override;
    // The headers follow the offset: every scroll places them again.
    bool shouldInvalidateLayoutForBoundsChange(QRect newBounds) const override;
};

}  // namespace mirvale
