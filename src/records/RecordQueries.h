#pragma once

#include <QString>

#include "backend/Query.h"
#include "backend/Value.h"

namespace mirvale {

// The queries that more than one screen asks, written once: a screen that
// needs one of the app's shared queries takes it from here.
class RecordQueries {
public:
    // The doctor record of `user`, with the department, hospital and chat
    // group it points at included (start-up's refresh, both sign-ins).
    static backend::Query doctorOfUser(const backend::ObjectPtr& user);
    // The id of the chat group a doctor's record points at; empty without one.
    static QString chatGroupIdOf(const backend::ObjectPtr& doctor);
};

}  // namespace mirvale
