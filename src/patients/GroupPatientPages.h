#pragma once

#include <QObject>

#include <functional>

#include "backend/Client.h"

namespace mirvale {

// The signed-in doctor's chat group read a page at a time, for a screen that
// lists its patients: how far the list is loaded, how long the group is, and
// whether an answer still belongs to the load on show.
class GroupPatientPages {
public:
    using Answer = std::function<void(const backend::ListPart& part, const backend::Error& error)>;

    explicit GroupPatientPages(int pageSize) : pageSize_(pageSize) {}

    // The group's size, as the last answered page told it.
    int length() const { return length_; }
    // Positions [0, loadedEnd()) were asked for and answered.
    int loadedEnd() const { return loadedEnd_; }
    bool hasMore() const { return loadedEnd_ < length_; }
    bool pageRunning() const { return pageRunning_; }
    // Changes with every load: what was asked for before it is of no use now.
    int generation() const { return generation_; }

    // Starts a load from the first page.
    void beginLoad();
    // The first page of the load came.
    void takeFirst(const backend::ListPart& part);
    // Asks for the page after the loaded ones unless one runs, the group is
    // all loaded, or there is no group or client to ask (false: nothing was
    // asked). `answer` gets the page only while `guard` lives and the load it
    // was asked for is the one on show, after the page is counted as loaded;
    // a failed page leaves everything as it was.
    bool askNext(QObject* guard, Answer answer);

private:
    int pageSize_;
    int length_ = 0;
    int loadedEnd_ = 0;
    int generation_ = 0;
    bool pageRunning_ = false;
};

}  // namespace mirvale
