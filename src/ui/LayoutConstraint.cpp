/*
 * Stores layout constraints on widgets and builds them from a visual format string.
 * LayoutConstraint::make fills a shared constraint from its arguments. LayoutConstraints keeps
 * each view's list and translates flag in a hidden child object found by name.
 * VisualFormat::constraints passes the string to a one-shot Parser. The Parser reads an optional
 * H: or V: prefix, edges, views with size predicates and the connections between them into
 * elements and gaps, then turns each gap and size predicate into constraints. On a parse error it
 * returns no constraints and reports the error with its position.
 */
#include "ui/LayoutConstraint.h"

#include <QWidget>

#include <algorithm>
#include <optional>

namespace ui {

LayoutConstraintPtr LayoutConstraint::make(QObject* first, int firstAttribute, int relation, QObject* second,
                                           int secondAttribute, double multiplier, double constant) {
    // The priority keeps its default here; the format parser sets it afterwards.
    auto c = std::make_shared<LayoutConstraint>();
    c->firstItem = first;
    c->firstAttribute = firstAttribute;
    c->relation = relation;
    c->secondItem = second;
    c->secondAttribute = secondAttribute;
    c->multiplier = multiplier;
    c->constant = constant;
    return c;
}

// ---- constraints kept on a view --------------------------------------------

// A child object of the view, so the list goes with it.
class LayoutConstraints::Store : public QObject {
public:
    using QObject::QObject;
    // Shared pointers, so the same constraint can sit on a view and in the caller's lists at once.
    LayoutConstraintList list;
    // A view with no store counts as translating, which this default matches.
    bool translates = true;
};

LayoutConstraints::Store* LayoutConstraints::storeOf(const QWidget* view, bool create) {
    if (!view) return nullptr;
    // The store is found by its object name among the view's direct children, with a linear scan
    // on each call.
    static const QString name = QStringLiteral("ui_layout_constraints");
    for (QObject* child : view->children())
        if (child->objectName() == name) return static_cast<Store*>(child);
    if (!create) return nullptr;
    // Made as a child so that Qt deletes it with the view; const is cast away only to set the
    // parent.
    auto* store = new Store(const_cast<QWidget*>(view));
    store->setObjectName(name);
    return store;
}

LayoutConstraintList LayoutConstraints::constraints(const QWidget* view) {
    const Store* store = storeOf(view, false);
    // Returns a copy of the list, so later changes on the view do not reach it.
    return store ? store->list : LayoutConstraintList{};
}

void LayoutConstraints::addConstraint(QWidget* view, const LayoutConstraintPtr& constraint) {
    if (!view || !constraint) return;
    auto& list = storeOf(view, true)->list;
    // The same constraint object added twice is kept once; separate constraints with equal fields
    // are both kept.
    if (std::find(list.begin(), list.end(), constraint) == list.end()) list.push_back(constraint);
}

void LayoutConstraints::addConstraints(QWidget* view, const LayoutConstraintList& constraints) {
    for (const auto& c : constraints) addConstraint(view, c);
}

void LayoutConstraints::removeConstraint(QWidget* view, const LayoutConstraintPtr& constraint) {
    // Removing from a view with no store does nothing and creates no store.
    if (Store* store = storeOf(view, false)) std::erase(store->list, constraint);
}

bool LayoutConstraints::translatesAutoresizingMaskIntoConstraints(const QWidget* view) {
    const Store* store = storeOf(view, false);
    return !store || store->translates;
}

void LayoutConstraints::setTranslatesAutoresizingMaskIntoConstraints(QWidget* view, bool translates) {
    // storeOf returns null here only for a null view, so the flag is set for any view given.
    if (Store* store = storeOf(view, true)) store->translates = translates;
}

// ---- the visual format -----------------------------------------------------

class VisualFormat::Parser {
public:
    Parser(const QString& format, const QHash<QString, double>& metrics, const QHash<QString, QObject*>& views)
        : s_(format), metrics_(metrics), views_(views) {}

    // A failed parse gives an empty list and, when error is given, a message with the position
    // reached: "[a]-8-[c]" with no view c reports "unknown view c at 8 in "[a]-8-[c]"".
    LayoutConstraintList run(QString* error) {
        if (!parse()) {
            if (error) *error = QStringLiteral("%1 at %2 in \"%3\"").arg(error_).arg(pos_).arg(s_);
            return {};
        }
        if (error) error->clear();
        return out_;
    }

private:
    struct Predicate {
        // Both "==" and a bare constant leave this default.
        int relation = LayoutRelation::Equal;
        std::optional<double> constant;
        QObject* view = nullptr;
        float priority = LayoutConstraint::kRequired;
    };
    enum class Kind { Edge, View };
    struct Element {
        Kind kind;
        QObject* view = nullptr;
        std::vector<Predicate> size;
    };

    bool fail(const QString& why) {
        error_ = why;
        return false;
    }
    // Past the end this gives a null QChar, which the parser treats as the end of input.
    QChar peek() const { return pos_ < s_.size() ? s_.at(pos_) : QChar(); }
    bool take(QChar c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    QString identifier() {
        const qsizetype start = pos_;
        // A name starts with a letter or underscore and goes on with letters, digits or
        // underscores; anything else gives an empty name and leaves pos_ where it was.
        if (pos_ < s_.size() && (s_.at(pos_).isLetter() || s_.at(pos_) == u'_')) {
            ++pos_;
            while (pos_ < s_.size() && (s_.at(pos_).isLetterOrNumber() || s_.at(pos_) == u'_')) ++pos_;
        }
        return s_.mid(start, pos_ - start);
    }
    std::optional<double> number() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_.at(pos_).isDigit() || s_.at(pos_) == u'.')) ++pos_;
        bool ok = false;
        const double value = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok) {
            pos_ = start;
            return std::nullopt;
        }
        return value;
    }
    // A number or a metric's value.
    bool constant(double* value) {
        // A leading digit means a literal; otherwise the name must be a metric.
        if (peek().isDigit()) {
            const auto n = number();
            if (!n) return fail(QStringLiteral("bad number"));
            *value = *n;
            return true;
        }
        const QString name = identifier();
        if (name.isEmpty()) return fail(QStringLiteral("expected a number or a metric"));
        if (!metrics_.contains(name)) return fail(QStringLiteral("unknown metric %1").arg(name));
        *value = metrics_.value(name);
        return true;
    }
    bool predicate(Predicate* p, bool viewsAllowed) {
        if (s_.mid(pos_, 2) == QLatin1String("==")) {
            pos_ += 2;
        } else if (s_.mid(pos_, 2) == QLatin1String("<=")) {
            p->relation = LayoutRelation::LessThanOrEqual;
            pos_ += 2;
        } else if (s_.mid(pos_, 2) == QLatin1String(">=")) {
            p->relation = LayoutRelation::GreaterThanOrEqual;
            pos_ += 2;
        }
        // Unlike constant, a name here may also be a view when that is allowed, as in [a(==b)].
        if (peek().isDigit()) {
            double value = 0;
            if (!constant(&value)) return false;
            p->constant = value;
        } else {
            const qsizetype start = pos_;
            const QString name = identifier();
            if (name.isEmpty()) return fail(QStringLiteral("expected a predicate"));
            if (metrics_.contains(name)) {
                p->constant = metrics_.value(name);
            } else if (viewsAllowed && views_.contains(name)) {
                p->view = views_.value(name);
            } else {
                // Goes back to the name's start so that the error position points at it.
                pos_ = start;
                return fail(QStringLiteral("unknown name %1").arg(name));
            }
        }
        // A priority after @ may be a number or a metric, as in 50@750.
        if (take(u'@')) {
            double priority = 0;
            if (!constant(&priority)) return false;
            p->priority = static_cast<float>(priority);
        }
        return true;
    }
    // One or more comma-separated predicates in parentheses; "()" fails at its first predicate.
    bool predicateList(std::vector<Predicate>* list, bool viewsAllowed) {
        if (!take(u'(')) return fail(QStringLiteral("expected ("));
        do {
            Predicate p;
            if (!predicate(&p, viewsAllowed)) return false;
            list->push_back(p);
        } while (take(u','));
        if (!take(u')')) return fail(QStringLiteral("expected )"));
        return true;
    }
    // What stands between two elements; `next` says whether the standard
    // spacing would be that of an edge.
    bool connection(std::vector<Predicate>* gap, bool* standard) {
        *standard = false;
        // No dash means the elements touch, a gap of exactly 0, as in [a][b].
        if (!take(u'-')) {
            gap->push_back(Predicate{LayoutRelation::Equal, 0.0});
            return true;
        }
        // A lone dash before a view or an edge asks for the standard spacing; the value is chosen
        // later, once both neighbours are known.
        if (peek() == u'[' || peek() == u'|') {
            *standard = true;
            return true;
        }
        if (peek() == u'(') {
            // Gap predicates may not name views, only numbers and metrics.
            if (!predicateList(gap, false)) return false;
        } else {
            Predicate p;
            double value = 0;
            if (!constant(&value)) return false;
            p.constant = value;
            gap->push_back(p);
        }
        // A gap must be closed by a second dash, as in -8-.
        if (!take(u'-')) return fail(QStringLiteral("expected -"));
        return true;
    }
    bool view(Element* element) {
        if (!take(u'[')) return fail(QStringLiteral("expected ["));
        const QString name = identifier();
        if (name.isEmpty()) return fail(QStringLiteral("expected a view name"));
        if (!views_.contains(name)) return fail(QStringLiteral("unknown view %1").arg(name));
        element->kind = Kind::View;
        element->view = views_.value(name);
        // The size list is optional; a view named in it makes the size equal to, at most, or at
        // least that view's size.
        if (peek() == u'(' && !predicateList(&element->size, true)) return false;
        if (!take(u']')) return fail(QStringLiteral("expected ]"));
        return true;
    }

    bool parse() {
        // With no prefix the format is horizontal.
        if (s_.startsWith(QLatin1String("H:"))) {
            pos_ = 2;
        } else if (s_.startsWith(QLatin1String("V:"))) {
            vertical_ = true;
            pos_ = 2;
        }
        std::vector<Element> elements;
        std::vector<std::vector<Predicate>> gaps;  // gaps[i]: between element i and i + 1
        // standard[i] marks that gaps[i] came from a lone dash and is still empty.
        std::vector<bool> standard;
        // A leading | puts the superview's edge first.
        if (take(u'|')) elements.push_back({Kind::Edge, nullptr, {}});
        while (true) {
            // From the second element on, a connection has to come first.
            if (!elements.empty()) {
                std::vector<Predicate> gap;
                bool isStandard = false;
                if (!connection(&gap, &isStandard)) return false;
                if (take(u'|')) {
                    // A trailing edge ends the format: "|-|" fails here, and any text after the
                    // edge fails below as unexpected text.
                    if (elements.back().kind == Kind::Edge) return fail(QStringLiteral("an edge next to an edge"));
                    gaps.push_back(gap);
                    standard.push_back(isStandard);
                    elements.push_back({Kind::Edge, nullptr, {}});
                    break;
                }
                // A format that ends after a real connection, such as "[a]-8-", is rejected.
                if (peek().isNull()) {
                    if (!gap.empty() && !(gap.size() == 1 && gap[0].constant == 0.0 && !isStandard))
                        return fail(QStringLiteral("a connection to nothing"));
                    if (isStandard) return fail(QStringLiteral("a connection to nothing"));
                    break;
                }
                gaps.push_back(gap);
                standard.push_back(isStandard);
            }
            Element element;
            if (!view(&element)) return false;
            elements.push_back(element);
            // Input that ends right after a view finishes the format with no trailing edge.
            if (peek().isNull()) break;
        }
        if (pos_ != s_.size()) return fail(QStringLiteral("unexpected text"));
        // At least one view is needed.
        if (std::none_of(elements.begin(), elements.end(), [](const Element& e) { return e.kind == Kind::View; }))
            return fail(QStringLiteral("no view"));

        QObject* superview = nullptr;
        for (const Element& e : elements)
            if (e.kind == Kind::View) {
                // The superview is the parent widget of the first view; a view that is not a
                // widget leaves it null.
                if (auto* widget = qobject_cast<QWidget*>(e.view)) superview = widget->parentWidget();
                break;
            }
        const bool edges = elements.front().kind == Kind::Edge || elements.back().kind == Kind::Edge;
        // Edges refer to the superview, so they cannot be used without one.
        if (edges && !superview) return fail(QStringLiteral("an edge without a superview"));

        // Horizontal formats use leading and trailing; vertical ones use top and bottom.
        const int lead = vertical_ ? LayoutAttribute::Top : LayoutAttribute::Leading;
        const int trail = vertical_ ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
        const int size = vertical_ ? LayoutAttribute::Height : LayoutAttribute::Width;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (i > 0) {
                const Element& before = elements[i - 1];
                std::vector<Predicate> gap = gaps[i - 1];
                // Standard gaps are resolved here: kStandardEdgeSpacing next to an edge, and
                // kStandardSpacing between two views.
                if (standard[i - 1]) {
                    const bool atEdge = before.kind == Kind::Edge || e.kind == Kind::Edge;
                    gap = {Predicate{LayoutRelation::Equal, atEdge ? kStandardEdgeSpacing : kStandardSpacing}};
                }
                // Each predicate of a gap gives its own constraint: "|-8-[a]" ties a's leading to
                // the superview's leading with constant 8. "[a]-8-|" ties the superview's trailing
                // to a's trailing with 8. "[a]-8-[b]" ties b's leading to a's trailing with 8.
                for (const Predicate& p : gap) {
                    LayoutConstraintPtr c;
                    if (before.kind == Kind::Edge)
                        c = LayoutConstraint::make(e.view, lead, p.relation, superview, lead, 1, *p.constant);
                    else if (e.kind == Kind::Edge)
                        c = LayoutConstraint::make(superview, trail, p.relation, before.view, trail, 1, *p.constant);
                    else
                        c = LayoutConstraint::make(e.view, lead, p.relation, before.view, trail, 1, *p.constant);
                    c->priority = p.priority;
                    out_.push_back(c);
                }
            }
            for (const Predicate& p : e.size) {
                // A size against a view uses that view's size with constant 0; otherwise the size
                // is a constant with no second item, so [a(>=50)] in a horizontal format makes a's
                // width at least 50.
                auto c = p.view ? LayoutConstraint::make(e.view, size, p.relation, p.view, size, 1, 0)
                                : LayoutConstraint::make(e.view, size, p.relation, nullptr,
                                                         LayoutAttribute::NotAnAttribute, 1, *p.constant);
                c->priority = p.priority;
                out_.push_back(c);
            }
        }
        return true;
    }

    QString s_;
    const QHash<QString, double>& metrics_;
    const QHash<QString, QObject*>& views_;
    qsizetype pos_ = 0;
    bool vertical_ = false;
    QString error_;
    LayoutConstraintList out_;
};

LayoutConstraintList VisualFormat::constraints(const QString& format, const QHash<QString, double>& metrics,
                                               const QHash<QString, QObject*>& views, QString* error) {
    // The parser keeps references to the metrics and views tables, so it lives only for this call.
    return Parser(format, metrics, views).run(error);
}

}  // namespace ui
