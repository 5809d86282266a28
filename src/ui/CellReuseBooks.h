#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "ui/IndexPath.h"

namespace ui {

// Whether a cell lays its parts out again for the content it now shows, on
// `event` sent to `watched` (the cell itself, or its content view). A pooled
// cell comes back at the size it had, so a layout run only on resize keeps
// its parts sized for the row it showed before: it lays out as it is shown,
// and while visible whenever it or its content view asks for a layout (a part
// in view changed its size hint).
inline bool cellAsksForLayout(const QWidget& cell, const QObject* watched, const QEvent& event) {
    if (event.type() == QEvent::Show) return watched == &cell;
    return event.type() == QEvent::LayoutRequest && cell.isVisible();
}

// The cells of a virtualised list: those in view by index path, those
// scrolled out pooled by reuse identifier, and every cell the list holds.
// A cell deleted by someone else leaves all three at once. Cells without a
// reuse identifier are kept hidden when they leave the view, not pooled.
template <class Cell>
class CellReuseBooks {
public:
    using Visible = std::map<IndexPath, Cell*>;

    // The owner hears of cells dying; the viewport becomes their parent.
    // onEnqueue, when given, tidies a cell as it leaves the view.
    CellReuseBooks(QObject* owner, QWidget* viewport, void (*onEnqueue)(Cell*) = nullptr)
        : owner_(owner), viewport_(viewport), onEnqueue_(onEnqueue) {}

    ~CellReuseBooks() {
        // The cells die with the viewport after the books: stop listening first.
        for (QObject* cell : std::as_const(adopted_)) QObject::disconnect(cell, &QObject::destroyed, owner_, nullptr);
    }

    CellReuseBooks(const CellReuseBooks&) = delete;
    CellReuseBooks& operator=(const CellReuseBooks&) = delete;

    // A pooled cell with this identifier, reset by prepareForReuse, or null.
    Cell* dequeue(const QString& identifier) {
        if (identifier.isEmpty()) return nullptr;
        auto it = pool_.find(identifier);
        if (it == pool_.end() || it->empty()) return nullptr;
        Cell* cell = it->back();
        it->pop_back();
        cell->prepareForReuse();
        return cell;
    }

    // Makes the cell the viewport's child and tracks it once.
    void adopt(Cell* cell) {
        if (cell->parentWidget() != viewport_) cell->setParent(viewport_);
        if (adopted_.contains(cell)) return;
        adopted_.insert(cell);
        QObject::connect(cell, &QObject::destroyed, owner_, [this](QObject* gone) { forget(gone); });
    }

    void show(IndexPath path, Cell* cell) { visible_[path] = cell; }

    Cell* visibleAt(IndexPath path) const {
        auto it = visible_.find(path);
        return it == visible_.end() ? nullptr : it->second;
    }

    const Visible& visible() const { return visible_; }

    std::vector<Cell*> visibleCells() const {
        std::vector<Cell*> cells;
        for (const auto& [path, cell] : visible_) cells.push_back(cell);
        return cells;
    }

    std::vector<IndexPath> visiblePaths() const {
        std::vector<IndexPath> paths;
        for (const auto& [path, cell] : visible_) paths.push_back(path);
        return paths;
    }

    // In view, pooled or kept hidden.
    int count() const { return int(adopted_.size()); }

    // Takes the cell at the path out of view; false when none is there.
    bool recycle(IndexPath path) {
        auto it = visible_.find(path);
        if (it == visible_.end()) return false;
        enqueue(it->second);
        visible_.erase(it);
        return true;
    }

    // Takes out of view every cell whose path `leaving` accepts.
    template <class Pred>
    void recycleIf(Pred&& leaving) {
        for (auto it = visible_.begin(); it != visible_.end();) {
            if (leaving(it->first)) {
                enqueue(it->second);
                it = visible_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void recycleAll() {
        for (auto& [path, cell] : visible_) enqueue(cell);
        visible_.clear();
    }

    // Moves each cell in view to the path `map` gives it (an optional);
    // those given none leave the view.
    template <class Map>
    void remap(const Map& map) {
        Visible moved;
        for (auto& [path, cell] : visible_) {
            if (auto to = map(path)) moved[*to] = cell;
            else enqueue(cell);
        }
        visible_ = std::move(moved);
    }

private:
    void enqueue(Cell* cell) {
        cell->hide();
        if (onEnqueue_) onEnqueue_(cell);
        if (!cell->reuseIdentifier().isEmpty()) pool_[cell->reuseIdentifier()].push_back(cell);
    }

    void forget(QObject* cell) {
        adopted_.remove(cell);
        for (auto it = visible_.begin(); it != visible_.end();) {
            if (it->second == cell) it = visible_.erase(it);
            else ++it;
        }
        for (auto& cells : pool_) cells.erase(std::remove(cells.begin(), cells.end(), cell), cells.end());
    }

    QObject* owner_;
    QWidget* viewport_;
    void (*onEnqueue_)(Cell*);
    Visible visible_;
    QHash<QString, std::vector<Cell*>> pool_;
    QSet<QObject*> adopted_;
};

}  // namespace ui
