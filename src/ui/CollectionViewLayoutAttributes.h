#pragma once

#include <QRect>

#include "ui/IndexPath.h"

namespace ui {

// Where a collection view puts one element: a cell, or a section's header or
// footer (a supplementary view, indexed by item 0 of its section).
struct CollectionViewLayoutAttributes {
    enum class Kind { Cell, SectionHeader, SectionFooter };

    Kind kind = Kind::Cell;
    IndexPath indexPath;
    QRect frame;  // content coordinates
    // Higher in front; elements of equal order keep the order they were shown in.
    int zIndex = 0;

    bool isCell() const { return kind == Kind::Cell; }
};

}  // namespace ui
