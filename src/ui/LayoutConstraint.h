#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace ui {

// Layout constraints as data: "first.attribute relation second.attribute ×
// multiplier + constant" at a priority, kept on the views they are installed
// on. Nothing here solves them; the app lays its views out with frames.
// Attributes and relations keep the numbering screens know them by.
namespace LayoutAttribute {
enum : int {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    Baseline = 11,
};
}
namespace LayoutRelation {
enum : int { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };
}

struct LayoutConstraint {
    static constexpr float kRequired = 1000;

    // Items are compared by identity; the second is null for a constant.
    QObject* firstItem = nullptr;
    int firstAttribute = LayoutAttribute::NotAnAttribute;
    int relation = LayoutRelation::Equal;
    QObject* secondItem = nullptr;
    int secondAttribute = LayoutAttribute::NotAnAttribute;
    double multiplier = 1;
    double constant = 0;
    float priority = kRequired;

    static std::shared_ptr<LayoutConstraint> make(QObject* first, int firstAttribute, int relation, QObject* second,
                                                  int secondAttribute, double multiplier, double constant);
};
using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;
using LayoutConstraintList = std::vector<LayoutConstraintPtr>;

// The constraints installed on a view, in the order they were added.
class LayoutConstraints {
public:
    static LayoutConstraintList constraints(const QWidget* view);
    static void addConstraint(QWidget* view, const LayoutConstraintPtr& constraint);
    static void addConstraints(QWidget* view, const LayoutConstraintList& constraints);
    // A constraint the view does not hold is ignored.
    static void removeConstraint(QWidget* view, const LayoutConstraintPtr& constraint);

    // Whether the view's frame should be turned into constraints (true until
    // the view is given constraints of its own).
    static bool translatesAutoresizingMaskIntoConstraints(const QWidget* view);
    static void setTranslatesAutoresizingMaskIntoConstraints(QWidget* view, bool translates);

private:
    class Store;
    static Store* storeOf(const QWidget* view, bool create);
};

// The visual format language: "H:|-20-[a(>=40)]-[b(==a)]|" and the like.
//   orientation  "H:" (default) or "V:"
//   edge         "|", the superview's leading/top or trailing/bottom edge
//   view         "[name]" or "[name(predicates)]": its width (height) against
//                a constant, a metric or another view's width (height)
//   connection   nothing (touching), "-" (the standard 8 between views, 20
//                to an edge), "-N-", "-metric-" or "-(predicates)-"
//   predicates   comma-separated "relation? value (@priority)?", relation one
//                of == <= >=, value a number, a metric or a view name
// The constraints read left to right: B.leading rel A.trailing + gap for A
// then B, view.leading rel superview.leading + gap after the left edge,
// superview.trailing rel view.trailing + gap before the right edge; vertically
// top and bottom. The superview is that of the first view named.
class VisualFormat {
public:
    // The constraints, or none with `error` set when the format cannot be read.
    static LayoutConstraintList constraints(const QString& format, const QHash<QString, double>& metrics,
                                            const QHash<QString, QObject*>& views, QString* error = nullptr);
    static constexpr double kStandardSpacing = 8;
    static constexpr double kStandardEdgeSpacing = 20;

private:
    class Parser;
};

}  // namespace ui
