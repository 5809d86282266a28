#pragma once

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "ui/LayoutConstraint.h"

class QWidget;

namespace mirvale {

// Builds, installs, finds, removes and describes layout constraints of one
// view against itself and its superview, and spreads a row or column of
// subviews evenly. Visual formats bind the view as "self". Edge masks: 2 left,
// 4 right, 8 top, 16 bottom; other bits are ignored. Nothing here lays the
// views out: the constraints are data.
class ViewBasicConstraints {
public:
    static constexpr int kEdgeLeft = 2;
    static constexpr int kEdgeRight = 4;
    static constexpr int kEdgeTop = 8;
    static constexpr int kEdgeBottom = 16;
    // What an even spread takes off the length when it keeps insets.
    static constexpr float kSpreadInsets = 48;
    static constexpr float kSizePriority = 750;

    using List = ui::LayoutConstraintList;
    using Ptr = ui::LayoutConstraintPtr;

    // Names for diagnostics.
    static QString nameForLayoutAttribute(int attribute);
    static QString nameForLayoutRelation(int relation);
    static QString nameForItem(const QWidget* view, const QObject* item);
    static QString debugName(const QWidget* view);
    static QString constraintRepresentation(const QWidget* view, const ui::LayoutConstraint& constraint);
    // Writes the representation of each constraint the view holds to
    // standard output, one a line; returns the lines.
    static QStringList showConstraints(const QWidget* view);

    // Same items, attributes, relation, multiplier and constant; the
    // priority does not count.
    static bool constraintMatches(const ui::LayoutConstraint& a, const ui::LayoutConstraint& b);
    // The first match among the view's own constraints, else its superview's.
    static Ptr constraintMatchingConstraint(const QWidget* view, const ui::LayoutConstraint& constraint);
    static void removeMatchingConstraint(QWidget* view, const ui::LayoutConstraint& constraint);
    static void removeMatchingConstraints(QWidget* view, const List& constraints);

    // A format that cannot be read gives no constraints (and a warning).
    static List constraintsForVisualFormat(QWidget* view, const QString& format,
                                           const QHash<QString, double>& metrics);
    static List constraintsForVisualFormat(QWidget* view, const QString& format);
    // On the superview when the format names its edge ("|"), else on the view.
    static void addVisualFormat(QWidget* view, const QString& format);
    static void removeVisualFormat(QWidget* view, const QString& format);

    // Nothing when no edge is in the mask.
    static std::optional<List> stretchConstraints(QWidget* view, int edges);
    static List stretchConstraints(QWidget* view, int edges, double inset);
    static void stretchAlongAxes(QWidget* view, int edges);
    static void stretchAlongAxes(QWidget* view, int edges, double inset);
    static void fitToHeightWithInset(QWidget* view, double inset);
    static void fitToWidthWithInset(QWidget* view, double inset);

    // Left wins over right, top over bottom; nothing when neither axis applies.
    static std::optional<List> alignmentConstraints(QWidget* view, int edges);
    static void setAlignmentInSuperview(QWidget* view, int edges);

    static Ptr horizontalCenteringConstraint(QWidget* view);
    static Ptr verticalCenteringConstraint(QWidget* view);
    static void centerHorizontallyInSuperview(QWidget* view);
    static void centerVerticallyInSuperview(QWidget* view);
    static List constraintsLimitingViewToSuperviewBounds(QWidget* view);
    static void constrainWithinSuperviewBounds(QWidget* view);
    static void addSubviewAndConstrainToBounds(QWidget* view, QWidget* subview);
    static List sizeConstraints(QWidget* view, QSizeF size);
    static void constrainSize(QWidget* view, QSizeF size);
    static List positionConstraints(QWidget* view, QPointF point);
    static void constrainPosition(QWidget* view, QPointF point);
    static Ptr aspectConstraint(QWidget* view, double ratio);
    static void constrainAspectRatio(QWidget* view, double ratio);

    // Spreads `items` (subviews of `view`) along the axis with equal
    // least gaps between them; nothing when an item is not a subview, there
    // are fewer than two, or they do not fit.
    static void layoutItems(QWidget* view, const std::vector<QWidget*>& items, bool usingInsets, bool horizontally);
    // The format that spread uses, or nothing where it stops.
    static std::optional<QString> layoutItemsFormat(const QWidget* view, const std::vector<QWidget*>& items,
                                                    bool usingInsets, bool horizontally);

private:
    static QWidget* superview(const QWidget* view);
    static List edgeFormats(QWidget* view, int edges, const char* const formats[4],
                            const QHash<QString, double>& metrics);
};

}  // namespace mirvale
