/*
 * Builds, adds, finds and removes layout constraints for a widget, mostly through visual-format
 * strings in which the widget is bound as "self". Formats with a | edge relate the widget to its
 * parent and are added there, while size and aspect constraints go on the widget itself. Removal
 * therefore searches both holders. Edge flags pick which of the four sides a stretch or an
 * alignment covers, and the debug helpers print each constraint as one readable line.
 */
#include "shell/ViewBasicConstraints.h"

#include <QWidget>

#include <cstdio>

#include "shell/Logging.h"

namespace mirvale {


// A null view gives a null superview.
QWidget* ViewBasicConstraints::superview(const QWidget* view) { return view ? view->parentWidget() : nullptr; }

QString ViewBasicConstraints::nameForLayoutAttribute(int attribute) {
    static const char* const names[] = {"left",     "right",  "top",     "bottom",  "leading", "trailing",
                                        "width",    "height", "centerX", "centerY", "baseline"};
    // Attributes are numbered from 1, where 1 is left and 11 is baseline; 0 and anything above 11
    // print as not-an-attribute.
    if (attribute < 1 || attribute > 11) return QStringLiteral("not-an-attribute");
    return QString::fromLatin1(names[attribute - 1]);
}

QString ViewBasicConstraints::nameForLayoutRelation(int relation) {
    switch (relation) {
    case ui::LayoutRelation::LessThanOrEqual: return QStringLiteral("<=");
    case ui::LayoutRelation::Equal: return QStringLiteral("==");
    case ui::LayoutRelation::GreaterThanOrEqual: return QStringLiteral(">=");
    default: return QStringLiteral("not-a-relation");
    }
}

// Items tied to the view print as [self] or [superview]; others print as their class name and the
// low 32 bits of their address in hex.
QString ViewBasicConstraints::nameForItem(const QWidget* view, const QObject* item) {
    if (!item) return QStringLiteral("nil");
    if (item == view) return QStringLiteral("[self]");
    if (item == superview(view)) return QStringLiteral("[superview]");
    return QStringLiteral("[%1:%2]")
        .arg(QString::fromLatin1(item->metaObject()->className()))
        .arg(static_cast<quint32>(reinterpret_cast<quintptr>(item)), 0, 16);
}

QString ViewBasicConstraints::debugName(const QWidget* view) {
    return QStringLiteral("[%1:%2]")
        .arg(QString::fromLatin1(view->metaObject()->className()))
        .arg(static_cast<quint32>(reinterpret_cast<quintptr>(view)), 0, 16);
}

QString ViewBasicConstraints::constraintRepresentation(const QWidget* view, const ui::LayoutConstraint& c) {
    // Priority 1000 with first item the view, left, ==, no second item and constant 8 prints as
    // "(1000) [self].left == 8.000".
    const QString head = QString::asprintf("(%4.0f) ", static_cast<double>(c.priority)) + nameForItem(view, c.firstItem) +
                         '.' + nameForLayoutAttribute(c.firstAttribute) + ' ' + nameForLayoutRelation(c.relation) + ' ';
    // With no second item only the constant follows, whatever the multiplier.
    if (!c.secondItem) return head + QString::asprintf("%0.3f", c.constant);
    const QString second = nameForItem(view, c.secondItem) + '.' + nameForLayoutAttribute(c.secondAttribute);
    // Multiplier 1 and constant 0 are left out of the text; the checks compare exactly, so 0.9999
    // still prints its multiplier.
    if (c.multiplier == 1) {
        if (c.constant == 0) return head + second;
        return head + '(' + second + QString::asprintf(" + %0.3f)", c.constant);
    }
    if (c.constant == 0) return head + '(' + second + QString::asprintf(" * %0.3f)", c.multiplier);
    // Multiplier 0.5 and constant 10 on the superview's width give "(([superview].width * 0.500) +
    // 10.000)".
    return head + "((" + second + QString::asprintf(" * %0.3f) + %0.3f)", c.multiplier, c.constant);
}

QStringList ViewBasicConstraints::showConstraints(const QWidget* view) {
    QStringList lines;
    for (const auto& c : ui::LayoutConstraints::constraints(view)) {
        lines << constraintRepresentation(view, *c);
        // Each line is also printed to standard output as it is built, and the stream is flushed
        // once at the end.
        std::printf("%s\n", lines.back().toUtf8().constData());
    }
    std::fflush(stdout);
    return lines;
}

bool ViewBasicConstraints::constraintMatches(const ui::LayoutConstraint& a, const ui::LayoutConstraint& b) {
    // Priority is not compared, so two constraints that differ only in priority match.
    return a.firstItem == b.firstItem && a.secondItem == b.secondItem && a.firstAttribute == b.firstAttribute &&
           a.secondAttribute == b.secondAttribute && a.relation == b.relation && a.multiplier == b.multiplier &&
           a.constant == b.constant;
}

ViewBasicConstraints::Ptr ViewBasicConstraints::constraintMatchingConstraint(const QWidget* view,
                                                                             const ui::LayoutConstraint& constraint) {
    // The view is searched first, then its superview, and the first match is returned.
    for (const QWidget* holder : {view, static_cast<const QWidget*>(superview(view))}) {
        for (const auto& c : ui::LayoutConstraints::constraints(holder))
            if (constraintMatches(*c, constraint)) return c;
    }
    return nullptr;
}

void ViewBasicConstraints::removeMatchingConstraint(QWidget* view, const ui::LayoutConstraint& constraint) {
    const Ptr match = constraintMatchingConstraint(view, constraint);
    if (!match) return;
    // Removal is tried on both the view and the superview, since the match may have come from
    // either.
    ui::LayoutConstraints::removeConstraint(view, match);
    ui::LayoutConstraints::removeConstraint(superview(view), match);
}

void ViewBasicConstraints::removeMatchingConstraints(QWidget* view, const List& constraints) {
    // Each entry removes at most one constraint, the first match found.
    for (const auto& c : constraints) removeMatchingConstraint(view, *c);
}

ViewBasicConstraints::List ViewBasicConstraints::constraintsForVisualFormat(QWidget* view, const QString& format,
                                                                           const QHash<QString, double>& metrics) {
    QString error;
    // The view is bound under the name self; a parse error is only logged, and whatever list came
    // back is still returned.
    List list = ui::VisualFormat::constraints(format, metrics, {{QStringLiteral("self"), view}}, &error);
    if (!error.isEmpty()) logging::logger()->warn("layout format not understood: {}", error.toStdString());
    return list;
}

ViewBasicConstraints::List ViewBasicConstraints::constraintsForVisualFormat(QWidget* view, const QString& format) {
    return constraintsForVisualFormat(view, format, {});
}

void ViewBasicConstraints::addVisualFormat(QWidget* view, const QString& format) {
    const List list = constraintsForVisualFormat(view, format);
    // Formats containing | tie the view to its parent's edges, so they are added to the parent;
    // all others stay on the view.
    ui::LayoutConstraints::addConstraints(format.contains(u'|') ? superview(view) : view, list);
}

void ViewBasicConstraints::removeVisualFormat(QWidget* view, const QString& format) {
    // The format's constraints are rebuilt and removed where they compare equal, which undoes an
    // earlier addVisualFormat made with the same format and metrics.
    removeMatchingConstraints(view, constraintsForVisualFormat(view, format));
}

ViewBasicConstraints::List ViewBasicConstraints::edgeFormats(QWidget* view, int edges, const char* const formats[4],
                                                             const QHash<QString, double>& metrics) {
    List all;
    // The fixed order of left, right, top and bottom matches the four format strings each caller
    // passes in.
    const int flags[] = {kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom};
    for (int i = 0; i < 4; ++i) {
        if (!(edges & flags[i])) continue;
        const List part = constraintsForVisualFormat(view, QString::fromLatin1(formats[i]), metrics);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::optional<ViewBasicConstraints::List> ViewBasicConstraints::stretchConstraints(QWidget* view, int edges) {
    // Each format pins one side to the parent's edge with no spacing, and (>=0) keeps the length
    // from going negative.
    static const char* const formats[4] = {"H:|[self(>=0)]", "H:[self(>=0)]|", "V:|[self(>=0)]", "V:[self(>=0)]|"};
    // With no edge flag set this returns nothing at all, so stretchAlongAxes adds nothing; any
    // other bits are ignored.
    if (!(edges & (kEdgeLeft | kEdgeRight | kEdgeTop | kEdgeBottom))) return std::nullopt;
    return edgeFormats(view, edges, formats, {});
}

ViewBasicConstraints::List ViewBasicConstraints::stretchConstraints(QWidget* view, int edges, double inset) {
    // inset is passed as a metric, so every chosen side gets the same spacing; here an empty edge
    // set gives an empty list, not nothing.
    static const char* const formats[4] = {"H:|-inset-[self(>=0)]", "H:[self(>=0)]-inset-|",
                                           "V:|-inset-[self(>=0)]", "V:[self(>=0)]-inset-|"};
    return edgeFormats(view, edges, formats, {{QStringLiteral("inset"), inset}});
}

void ViewBasicConstraints::stretchAlongAxes(QWidget* view, int edges) {
    if (const auto list = stretchConstraints(view, edges)) ui::LayoutConstraints::addConstraints(superview(view), *list);
}

void ViewBasicConstraints::stretchAlongAxes(QWidget* view, int edges, double inset) {
    ui::LayoutConstraints::addConstraints(superview(view), stretchConstraints(view, edges, inset));
}

void ViewBasicConstraints::fitToHeightWithInset(QWidget* view, double inset) {
    // Inset 8 pins the view's top and bottom 8 points inside the superview.
    stretchAlongAxes(view, kEdgeTop | kEdgeBottom, inset);
}

void ViewBasicConstraints::fitToWidthWithInset(QWidget* view, double inset) {
    stretchAlongAxes(view, kEdgeLeft | kEdgeRight, inset);
}

std::optional<ViewBasicConstraints::List> ViewBasicConstraints::alignmentConstraints(QWidget* view, int edges) {
    // Left wins over right, and top over bottom, when both are set, so at most one format is used
    // per axis.
    const char* horizontal = (edges & kEdgeLeft) ? "H:|[self]" : (edges & kEdgeRight) ? "H:[self]|" : nullptr;
    const char* vertical = (edges & kEdgeTop) ? "V:|[self]" : (edges & kEdgeBottom) ? "V:[self]|" : nullptr;
    if (!horizontal && !vertical) return std::nullopt;
    List all;
    for (const char* format : {horizontal, vertical}) {
        if (!format) continue;
        const List part = constraintsForVisualFormat(view, QString::fromLatin1(format));
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void ViewBasicConstraints::setAlignmentInSuperview(QWidget* view, int edges) {
    if (const auto list = alignmentConstraints(view, edges)) ui::LayoutConstraints::addConstraints(superview(view), *list);
}

ViewBasicConstraints::Ptr ViewBasicConstraints::horizontalCenteringConstraint(QWidget* view) {
    return ui::LayoutConstraint::make(view, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, superview(view), ui::LayoutAttribute::CenterX, 1, 0);
}

ViewBasicConstraints::Ptr ViewBasicConstraints::verticalCenteringConstraint(QWidget* view) {
    return ui::LayoutConstraint::make(view, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal, superview(view), ui::LayoutAttribute::CenterY, 1, 0);
}

void ViewBasicConstraints::centerHorizontallyInSuperview(QWidget* view) {
    if (QWidget* parent = superview(view)) ui::LayoutConstraints::addConstraint(parent, horizontalCenteringConstraint(view));
}

void ViewBasicConstraints::centerVerticallyInSuperview(QWidget* view) {
    if (QWidget* parent = superview(view)) ui::LayoutConstraints::addConstraint(parent, verticalCenteringConstraint(view));
}

// Four inequalities let the view move and shrink inside the parent while keeping every edge within
// the parent's.
ViewBasicConstraints::List ViewBasicConstraints::constraintsLimitingViewToSuperviewBounds(QWidget* view) {
    using namespace ui::LayoutAttribute;
    QWidget* parent = superview(view);
    return {ui::LayoutConstraint::make(view, Right, ui::LayoutRelation::LessThanOrEqual, parent, Right, 1, 0),
            ui::LayoutConstraint::make(view, Bottom, ui::LayoutRelation::LessThanOrEqual, parent, Bottom, 1, 0),
            ui::LayoutConstraint::make(view, Left, ui::LayoutRelation::GreaterThanOrEqual, parent, Left, 1, 0),
            ui::LayoutConstraint::make(view, Top, ui::LayoutRelation::GreaterThanOrEqual, parent, Top, 1, 0)};
}

void ViewBasicConstraints::constrainWithinSuperviewBounds(QWidget* view) {
    if (QWidget* parent = superview(view))
        ui::LayoutConstraints::addConstraints(parent, constraintsLimitingViewToSuperviewBounds(view));
}

void ViewBasicConstraints::addSubviewAndConstrainToBounds(QWidget* view, QWidget* subview) {
    if (!view || !subview) return;
    // Reparenting comes first because the bounds constraints are built against the new parent;
    // show is needed because Qt hides a reparented widget.
    subview->setParent(view);
    subview->show();
    ui::LayoutConstraints::setTranslatesAutoresizingMaskIntoConstraints(subview, false);
    constrainWithinSuperviewBounds(subview);
}

ViewBasicConstraints::List ViewBasicConstraints::sizeConstraints(QWidget* view, QSizeF size) {
    // Both lengths carry priority 750 in the format, so stronger constraints can override them.
    List all = constraintsForVisualFormat(view, QStringLiteral("H:[self(theWidth@750)]"),
                                          {{QStringLiteral("theWidth"), size.width()}});
    const List height = constraintsForVisualFormat(view, QStringLiteral("V:[self(theHeight@750)]"),
                                                   {{QStringLiteral("theHeight"), size.height()}});
    all.insert(all.end(), height.begin(), height.end());
    return all;
}

void ViewBasicConstraints::constrainSize(QWidget* view, QSizeF size) {
    // Size constraints involve only the view, so they are added to the view itself.
    ui::LayoutConstraints::addConstraints(view, sizeConstraints(view, size));
}

ViewBasicConstraints::List ViewBasicConstraints::positionConstraints(QWidget* view, QPointF point) {
    using namespace ui::LayoutAttribute;
    QWidget* parent = superview(view);
    // The point is used as the constants: the view's left and top equal the parent's plus x and y.
    return {ui::LayoutConstraint::make(view, Left, ui::LayoutRelation::Equal, parent, Left, 1, point.x()),
            ui::LayoutConstraint::make(view, Top, ui::LayoutRelation::Equal, parent, Top, 1, point.y())};
}

void ViewBasicConstraints::constrainPosition(QWidget* view, QPointF point) {
    if (QWidget* parent = superview(view)) ui::LayoutConstraints::addConstraints(parent, positionConstraints(view, point));
}

ViewBasicConstraints::Ptr ViewBasicConstraints::aspectConstraint(QWidget* view, double ratio) {
    using namespace ui::LayoutAttribute;
    // Width equals height times ratio, so a ratio of 2 gives a view twice as wide as it is tall.
    return ui::LayoutConstraint::make(view, Width, ui::LayoutRelation::Equal, view, Height, ratio, 0);
}

void ViewBasicConstraints::constrainAspectRatio(QWidget* view, double ratio) {
    ui::LayoutConstraints::addConstraint(view, aspectConstraint(view, ratio));
}

std::optional<QString> ViewBasicConstraints::layoutItemsFormat(const QWidget* view, const std::vector<QWidget*>& items,
                                                               bool usingInsets, bool horizontally) {
    // Any null item, or any item that is not a direct child of the view, cancels the layout; so
    // does a list of fewer than two items.
    for (const QWidget* item : items)
        if (!item || item->parentWidget() != view) return std::nullopt;
    if (items.size() < 2) return std::nullopt;
    const QString inset = usingInsets ? QStringLiteral("-") : QString();
    // With insets, three items give "H:|-[view1]-(>=g)-[view2]-(>=g)-[view3]-|"; without insets
    // the dashes next to the outer bars are left out.
    QString format = QStringLiteral("%1:|%2").arg(horizontally ? QStringLiteral("H") : QStringLiteral("V"), inset);
    // Single precision, as the lengths are kept.
    float space = static_cast<float>(horizontally ? view->width() : view->height());
    if (usingInsets) space -= kSpreadInsets;
    for (const QWidget* item : items) space -= static_cast<float>(horizontally ? item->width() : item->height());
    // Items larger together than the view give no format and are left unlaid.
    if (space < 0) return std::nullopt;
    // For width 300, no insets and three items of 50, the free space is 150, giving a minimum gap
    // of 75 between each pair.
    const float gap = space / static_cast<float>(items.size() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        format += QStringLiteral("[view%1]").arg(i + 1);
        if (i + 1 < items.size()) format += QString::asprintf("-(>=%f)-", static_cast<double>(gap));
    }
    return format + inset + u'|';
}

void ViewBasicConstraints::layoutItems(QWidget* view, const std::vector<QWidget*>& items, bool usingInsets,
                                       bool horizontally) {
    const auto format = layoutItemsFormat(view, items, usingInsets, horizontally);
    if (!format) return;
    QHash<QString, QObject*> bindings;
    // Binding names follow the format's 1-based order, so view1 is items[0].
    for (std::size_t i = 0; i < items.size(); ++i) bindings.insert(QStringLiteral("view%1").arg(i + 1), items[i]);
    QString error;
    const List list = ui::VisualFormat::constraints(*format, {}, bindings, &error);
    if (!error.isEmpty()) logging::logger()->warn("layout format not understood: {}", error.toStdString());
    // The constraints are added to the view, which is the items' parent, since they span its
    // edges.
    ui::LayoutConstraints::addConstraints(view, list);
}

}  // namespace mirvale
