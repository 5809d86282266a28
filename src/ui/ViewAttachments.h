#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace ui {

// The views a data source or delegate is set on. A view asks its data source
// or delegate only through a plain pointer; when that object goes first, its
// attachments clear the views' pointers, so a screen's teardown never has to
// unset them by hand. Clearing calls nothing back: the object is half gone.
class ViewAttachments {
public:
    ViewAttachments() = default;
    // A copy of a data source is set on no view.
    ViewAttachments(const ViewAttachments&) {}
    ViewAttachments& operator=(const ViewAttachments&) { return *this; }
    ~ViewAttachments() {
        auto entries = std::move(entries_);
        for (Entry& entry : entries)
            if (entry.view) entry.detach();
    }

    // `detach` clears the view's pointer; one entry per view and role.
    void attach(QObject* view, std::function<void()> detach) {
        std::erase_if(entries_, [view](const Entry& e) { return !e.view || e.view == view; });
        entries_.push_back({view, std::move(detach)});
    }
    void detach(QObject* view) {
        std::erase_if(entries_, [view](const Entry& e) { return !e.view || e.view == view; });
    }

private:
    struct Entry {
        QPointer<QObject> view;
        std::function<void()> detach;
    };
    std::vector<Entry> entries_;
};

// The base of every data source and delegate of the toolkit's views.
class Attachable {
public:
    virtual ~Attachable() = default;
    ViewAttachments& viewAttachments() { return attachments_; }

private:
    ViewAttachments attachments_;
};

// Points `slot` at `next` and keeps both objects' attachments in step; the
// view calls it from its setter and with null from its destructor.
template <typename T>
void attachTo(QObject* view, T*& slot, T* next) {
    if (slot == next) return;
    if (slot) slot->viewAttachments().detach(view);
    slot = next;
    if (next) next->viewAttachments().attach(view, [&slot] { slot = nullptr; });
}

}  // namespace ui
