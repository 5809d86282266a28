// Constraints of one view as data: names, one-line descriptions, visual
// formats, matching, installing and the even spread, as tables.
#include <QWidget>

#include <gtest/gtest.h>

#include "shell/ViewBasicConstraints.h"
#include "ui/LayoutConstraint.h"

using mirvale::ViewBasicConstraints;
using ui::LayoutConstraint;
using ui::LayoutConstraints;
namespace attr = ui::LayoutAttribute;
namespace rel = ui::LayoutRelation;

// Exercises ViewBasicConstraints on one fixture: a 320×480 superview that owns a 100×50 view.
// Constraints are compared as one-line strings built by constraintRepresentation from the view's
// side, so the view reads as [self] and its parent as [superview]. describe turns a list into such
// lines, and installed lists what a given widget holds, which shows where each helper put its
// constraints. Tests cover naming, the line format, visual-format parsing and its failures, the
// edge-flag helpers, matching and removal, centring and sizing, and the even spread of items along
// a row.
class ConstraintsFixture : public ::testing::Test {
protected:
    ConstraintsFixture() {
        superview.resize(320, 480);
        // The superview owns the view and deletes it with itself, so the raw pointer needs no
        // cleanup of its own.
        view = new QWidget(&superview);
        view->resize(100, 50);
    }
    QStringList describe(const ui::LayoutConstraintList& list) const {
        QStringList lines;
        for (const auto& c : list) lines << ViewBasicConstraints::constraintRepresentation(view, *c);
        return lines;
    }
    QStringList installed(const QWidget* holder) const { return describe(LayoutConstraints::constraints(holder)); }

    QWidget superview;
    QWidget* view = nullptr;
};

TEST_F(ConstraintsFixture, NamesOfAttributesRelationsAndItems) {
    const char* attributes[] = {"not-an-attribute", "left",   "right",   "top",     "bottom",   "leading", "trailing",
                                "width",            "height", "centerX", "centerY", "baseline", "not-an-attribute"};
    // Indices 1 to 11 name the attributes in order. 0 and 12, just outside that range, both give
    // the fallback name.
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(ViewBasicConstraints::nameForLayoutAttribute(i), attributes[i]) << i;
    const struct {
        int relation;
        const char* name;
    } relations[] = {{-1, "<="}, {0, "=="}, {1, ">="}, {2, "not-a-relation"}, {-2, "not-a-relation"}};
    // Only -1, 0 and 1 have names; any other value, on either side, gets the fallback.
    for (const auto& r : relations) EXPECT_EQ(ViewBasicConstraints::nameForLayoutRelation(r.relation), r.name);

    QWidget other;
    EXPECT_EQ(ViewBasicConstraints::nameForItem(view, nullptr), "nil");
    EXPECT_EQ(ViewBasicConstraints::nameForItem(view, view), "[self]");
    EXPECT_EQ(ViewBasicConstraints::nameForItem(view, &superview), "[superview]");
    // Other items are named by class and the low 32 bits of their address in lowercase hex without
    // padding. debugName gives the same form without a reference view.
    const QString hex = QString::number(static_cast<quint32>(reinterpret_cast<quintptr>(&other)), 16);
    EXPECT_EQ(ViewBasicConstraints::nameForItem(view, &other), "[QWidget:" + hex + "]");
    EXPECT_EQ(ViewBasicConstraints::debugName(&other), "[QWidget:" + hex + "]");
}

TEST_F(ConstraintsFixture, EachShapeOfConstraintHasItsOneLineForm) {
    // Builds width constraints on the view. With no second item the second attribute is
    // NotAnAttribute, so the line shows only the constant.
    auto make = [&](QObject* second, double multiplier, double constant, float priority = 1000) {
        auto c = LayoutConstraint::make(view, attr::Width, rel::Equal, second,
                                        second ? attr::Height : attr::NotAnAttribute, multiplier, constant);
        c->priority = priority;
        return c;
    };
    const struct {
        ui::LayoutConstraintPtr constraint;
        const char* line;
    } cases[] = {
        {make(nullptr, 1, 50), "(1000) [self].width == 50.000"},
        {make(nullptr, 2, 0, 750), "( 750) [self].width == 0.000"},
        {make(&superview, 1, 0), "(1000) [self].width == [superview].height"},
        {make(&superview, 1, -8.5), "(1000) [self].width == ([superview].height + -8.500)"},
        {make(&superview, 0.5, 0), "(1000) [self].width == ([superview].height * 0.500)"},
        {make(view, 2, 10, 250), "( 250) [self].width == (([self].height * 2.000) + 10.000)"},
    };
    // The priority is right-aligned in four places, and numbers print with three decimals. With no
    // second item only the constant shows, so multiplier 2 with constant 0 reads "0.000". With an
    // item, multiplier 1 and constant 0 show the bare item. A constant adds "+ c" even when
    // negative, as in "+ -8.500". A multiplier other than 1 adds "* m". Both together nest as
    // ((item * m) + c).
    for (const auto& c : cases) EXPECT_EQ(ViewBasicConstraints::constraintRepresentation(view, *c.constraint), c.line);
}

TEST_F(ConstraintsFixture, VisualFormatsReadIntoConstraints) {
    QWidget sibling(&superview);
    // Names in the format resolve through views. Metrics supply named numbers: inset reads as 12
    // and theWidth as 80.
    const QHash<QString, QObject*> views{{"self", view}, {"other", &sibling}};
    const QHash<QString, double> metrics{{"inset", 12}, {"theWidth", 80}};
    // The sibling has no fixed name, so expected lines are built from whatever nameForItem gives
    // it.
    const QString otherName = ViewBasicConstraints::nameForItem(view, &sibling);
    const struct {
        const char* format;
        QStringList lines;
    } cases[] = {
        {"H:|[self(>=0)]", {"(1000) [self].leading == [superview].leading", "(1000) [self].width >= 0.000"}},
        {"H:[self(>=0)]-inset-|",
         {"(1000) [self].width >= 0.000", "(1000) [superview].trailing == ([self].trailing + 12.000)"}},
        {"V:|-inset-[self(>=0)]", {"(1000) [self].top == ([superview].top + 12.000)", "(1000) [self].height >= 0.000"}},
        {"V:[self]|", {"(1000) [superview].bottom == [self].bottom"}},
        {"H:[self(theWidth@750)]", {"( 750) [self].width == 80.000"}},
        {"|-[self]-|",
         {"(1000) [self].leading == ([superview].leading + 20.000)",
          "(1000) [superview].trailing == ([self].trailing + 20.000)"}},
        {"H:[self]-[other(==self)]",
         {QString("(1000) %1.leading == ([self].trailing + 8.000)").arg(otherName),
          QString("(1000) %1.width == [self].width").arg(otherName)}},
        {"H:[self]-(>=4,<=30@500)-[other]",
         {QString("(1000) %1.leading >= ([self].trailing + 4.000)").arg(otherName),
          QString("( 500) %1.leading <= ([self].trailing + 30.000)").arg(otherName)}},
        {"V:[self(<=44.5)]", {"(1000) [self].height <= 44.500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QString error;
        // Constraints come out in the order the format is read, left to right. A bare '-' means 20
        // against a superview edge and 8 between siblings. A format without "H:" or "V:" reads as
        // horizontal. In every row the item written later is the constraint's first item, so
        // trailing and bottom edges start with the superview. In "(>=4,<=30@500)" the priority
        // binds only to the predicate it follows.
        EXPECT_EQ(describe(ui::VisualFormat::constraints(c.format, metrics, views, &error)), c.lines);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST_F(ConstraintsFixture, AFormatThatCannotBeReadGivesNothing) {
    QWidget orphan;
    const QHash<QString, QObject*> views{{"self", view}, {"orphan", &orphan}};
    // The rows cover an unknown view, an unclosed bracket, an empty predicate, a dangling
    // connection, a metric missing from the empty table, an unknown orientation, bars with no
    // view, a '|' beside a view with no superview, and an empty format. Each must give an empty
    // list and a non-empty error.
    for (const char* format : {"H:[nobody]", "H:|[self", "H:[self(>=)]", "H:[self]-", "H:[self(unknownMetric)]",
                               "X:[self]", "H:|", "H:||", "H:|[orphan]", ""}) {
        SCOPED_TRACE(format);
        QString error;
        EXPECT_TRUE(ui::VisualFormat::constraints(format, {}, views, &error).empty());
        EXPECT_FALSE(error.isEmpty());
    }
    // The toolbox passes such a format on and installs nothing.
    ViewBasicConstraints::addVisualFormat(view, "H:|[self");
    EXPECT_TRUE(LayoutConstraints::constraints(&superview).empty());
}

TEST_F(ConstraintsFixture, StretchAndAlignmentTakeTheirEdgesInFlagOrder) {
    // Only the edge flags 2, 4, 8 and 16 count, so a mask without them gives no value. The
    // overload that takes an inset returns a plain list, empty in that case.
    EXPECT_FALSE(ViewBasicConstraints::stretchConstraints(view, 0).has_value());
    EXPECT_FALSE(ViewBasicConstraints::stretchConstraints(view, 1 | 32).has_value());  // other bits ignored
    EXPECT_TRUE(ViewBasicConstraints::stretchConstraints(view, 0, 5).empty());
    // Mask 30 sets all four edges: 2 leading, 4 trailing, 8 top and 16 bottom. Each edge adds two
    // lines, the edge itself and a >= 0 size, taken in flag order. That is why the width and
    // height lines each appear twice.
    EXPECT_EQ(describe(*ViewBasicConstraints::stretchConstraints(view, 30)),
              (QStringList{"(1000) [self].leading == [superview].leading", "(1000) [self].width >= 0.000",
                           "(1000) [self].width >= 0.000", "(1000) [superview].trailing == [self].trailing",
                           "(1000) [self].top == [superview].top", "(1000) [self].height >= 0.000",
                           "(1000) [self].height >= 0.000", "(1000) [superview].bottom == [self].bottom"}));
    // Edges follow flag order, not the order written, so 16 | 2 still gives leading before bottom.
    // The inset 10 becomes the constant of each edge line.
    EXPECT_EQ(describe(ViewBasicConstraints::stretchConstraints(view, 16 | 2, 10)),
              (QStringList{"(1000) [self].leading == ([superview].leading + 10.000)", "(1000) [self].width >= 0.000",
                           "(1000) [self].height >= 0.000",
                           "(1000) [superview].bottom == ([self].bottom + 10.000)"}));

    const struct {
        int mask;
        QStringList lines;
    } alignments[] = {
        {6, {"(1000) [self].leading == [superview].leading"}},
        {4, {"(1000) [superview].trailing == [self].trailing"}},
        {10, {"(1000) [self].leading == [superview].leading", "(1000) [self].top == [superview].top"}},
        {16 | 4, {"(1000) [superview].trailing == [self].trailing", "(1000) [superview].bottom == [self].bottom"}},
    };
    // Alignment adds one edge line per flag and no size line. With both horizontal flags set, as
    // in 6, only leading is kept.
    for (const auto& a : alignments) EXPECT_EQ(describe(*ViewBasicConstraints::alignmentConstraints(view, a.mask)), a.lines);
    EXPECT_FALSE(ViewBasicConstraints::alignmentConstraints(view, 0).has_value());

    ViewBasicConstraints::fitToWidthWithInset(view, 4);
    ViewBasicConstraints::setAlignmentInSuperview(view, 8);
    // The width fit and the top alignment together put five constraints on the superview and none
    // on the view.
    EXPECT_EQ(installed(&superview).size(), 5);
    EXPECT_TRUE(installed(view).isEmpty());
}

TEST_F(ConstraintsFixture, FormatsInstallOnTheSuperviewOnlyWhenTheyNameItsEdge) {
    ViewBasicConstraints::addVisualFormat(view, "H:[self(50)]");
    // A format that names no superview edge is installed on the view itself.
    EXPECT_EQ(installed(view), QStringList{"(1000) [self].width == 50.000"});
    ViewBasicConstraints::addVisualFormat(view, "H:|[self]|");
    // With '|' on both sides, both edge constraints go to the superview.
    EXPECT_EQ(installed(&superview).size(), 2);
    // Removal finds each by its match, wherever it was installed.
    ViewBasicConstraints::removeVisualFormat(view, "H:|[self]|");
    ViewBasicConstraints::removeVisualFormat(view, "H:[self(50)]");
    EXPECT_TRUE(installed(view).isEmpty());
    EXPECT_TRUE(installed(&superview).isEmpty());
}

TEST_F(ConstraintsFixture, MatchingIgnoresPriorityOnly) {
    auto base = LayoutConstraint::make(view, attr::Width, rel::Equal, &superview, attr::Width, 1, 0);
    auto lowered = std::make_shared<LayoutConstraint>(*base);
    lowered->priority = 250;
    // A copy that differs only in priority still matches.
    EXPECT_TRUE(ViewBasicConstraints::constraintMatches(*base, *lowered));
    const std::function<void(LayoutConstraint&)> changes[] = {
        [](LayoutConstraint& c) { c.firstItem = nullptr; },
        [&](LayoutConstraint& c) { c.secondItem = view; },
        [](LayoutConstraint& c) { c.firstAttribute = attr::Height; },
        [](LayoutConstraint& c) { c.secondAttribute = attr::Height; },
        [](LayoutConstraint& c) { c.relation = rel::LessThanOrEqual; },
        [](LayoutConstraint& c) { c.multiplier = 1.0000001; },
        [](LayoutConstraint& c) { c.constant = 0.001; },
    };
    for (const auto& change : changes) {
        LayoutConstraint other = *base;
        change(other);
        // Each change alters one field, and each alone breaks the match. Multiplier and constant
        // are compared closely enough that 1.0000001 and 0.001 already differ.
        EXPECT_FALSE(ViewBasicConstraints::constraintMatches(*base, other));
    }
    // Found among the view's own first, then the superview's; removed from both.
    LayoutConstraints::addConstraint(&superview, lowered);
    // The lookup returns the installed pointer, here the lowered copy, not the probe it was given.
    EXPECT_EQ(ViewBasicConstraints::constraintMatchingConstraint(view, *base), lowered);
    ViewBasicConstraints::removeMatchingConstraint(view, *base);
    EXPECT_TRUE(installed(&superview).isEmpty());
    EXPECT_EQ(ViewBasicConstraints::constraintMatchingConstraint(view, *base), nullptr);
    ViewBasicConstraints::removeMatchingConstraint(view, *base);  // nothing left: nothing happens
}

TEST_F(ConstraintsFixture, CentringBoundsSizePositionAndAspect) {
    QWidget loose;
    // A parentless widget gets no constraints from any of these three helpers.
    ViewBasicConstraints::centerHorizontallyInSuperview(&loose);  // no superview: nothing
    ViewBasicConstraints::constrainPosition(&loose, {1, 2});
    ViewBasicConstraints::constrainWithinSuperviewBounds(&loose);
    EXPECT_TRUE(LayoutConstraints::constraints(&loose).empty());

    ViewBasicConstraints::centerHorizontallyInSuperview(view);
    ViewBasicConstraints::centerVerticallyInSuperview(view);
    ViewBasicConstraints::constrainPosition(view, {15, 30});
    // Centring and position go to the superview. Position pins left and top, not leading, with the
    // point's coordinates as constants.
    EXPECT_EQ(installed(&superview),
              (QStringList{"(1000) [self].centerX == [superview].centerX", "(1000) [self].centerY == [superview].centerY",
                           "(1000) [self].left == ([superview].left + 15.000)",
                           "(1000) [self].top == ([superview].top + 30.000)"}));
    ViewBasicConstraints::constrainSize(view, {120, 44});
    ViewBasicConstraints::constrainAspectRatio(view, 1.5);
    // Size is held at priority 750 and the aspect ratio at 1000. All three are installed on the
    // view itself.
    EXPECT_EQ(installed(view), (QStringList{"( 750) [self].width == 120.000", "( 750) [self].height == 44.000",
                                            "(1000) [self].width == ([self].height * 1.500)"}));

    auto* inner = new QWidget;
    ViewBasicConstraints::addSubviewAndConstrainToBounds(view, inner);
    EXPECT_EQ(inner->parentWidget(), view);
    // Only the added subview stops translating its autoresizing mask; the host keeps it.
    EXPECT_FALSE(LayoutConstraints::translatesAutoresizingMaskIntoConstraints(inner));
    EXPECT_TRUE(LayoutConstraints::translatesAutoresizingMaskIntoConstraints(view));
    // Read from inner's side, the fourth constraint the host holds keeps inner's right edge within
    // the host's.
    EXPECT_EQ(ViewBasicConstraints::constraintRepresentation(inner, *LayoutConstraints::constraints(view).at(3)),
              "(1000) [self].right <= [superview].right");
    // The three size and aspect constraints plus four for the bounds make seven, and
    // showConstraints lists as many.
    EXPECT_EQ(LayoutConstraints::constraints(view).size(), 7u);
    EXPECT_EQ(ViewBasicConstraints::showConstraints(view).size(), 7);
}

TEST_F(ConstraintsFixture, AnEvenSpreadSharesTheFreeSpaceAsLeastGaps) {
    QWidget row;
    row.resize(320, 60);
    std::vector<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(new QWidget(&row));
        items.back()->resize(80, 40);
    }
    const struct {
        bool insets, horizontally;
        std::optional<QString> format;
    } cases[] = {
        {false, true, "H:|[view1]-(>=40.000000)-[view2]-(>=40.000000)-[view3]|"},
        {true, true, "H:|-[view1]-(>=16.000000)-[view2]-(>=16.000000)-[view3]-|"},
        {false, false, std::nullopt},  // 60 high: 120 of items do not fit
    };
    // Three 80-wide items in a 320-wide row leave 80 of free space. Without insets that space
    // splits over the two gaps as 40 each, which becomes the least gap, printed with six decimals.
    // With insets the table expects 16. Items are named view1 to view3 in list order.
    for (const auto& c : cases)
        EXPECT_EQ(ViewBasicConstraints::layoutItemsFormat(&row, items, c.insets, c.horizontally), c.format);

    ViewBasicConstraints::layoutItems(&row, items, false, true);
    const auto spread = LayoutConstraints::constraints(&row);
    ASSERT_EQ(spread.size(), 4u);
    // The second constraint is the first gap. It ties items[1] to items[0] as a least distance of
    // 40.
    EXPECT_EQ(spread[1]->firstItem, items[1]);
    EXPECT_EQ(spread[1]->secondItem, items[0]);
    EXPECT_EQ(spread[1]->relation, rel::GreaterThanOrEqual);
    EXPECT_EQ(spread[1]->constant, 40);

    // Nothing changes for an item of another view, a single item, or no room.
    QWidget stranger;
    ViewBasicConstraints::layoutItems(&row, {items[0], &stranger}, false, true);
    ViewBasicConstraints::layoutItems(&row, {items[0]}, false, true);
    ViewBasicConstraints::layoutItems(&row, items, false, false);
    EXPECT_EQ(LayoutConstraints::constraints(&row).size(), 4u);
}
