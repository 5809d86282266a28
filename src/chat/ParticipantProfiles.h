#pragma once

#include <QStringList>
#include <functional>

#include "backend/Client.h"
#include "backend/Query.h"
#include "chatkit/ChatKitTypes.h"

namespace mirvale {

// The chat component's profile provider: one ChatUser per client id, in id
// order, looked up among the doctors (DoctorInformation by phoneNumber), else
// the patients (UserInformation by patientPhoneNumber, else by its owner's
// account), else bare. A row counts only when its owner's account has the id
// as user name (a row without an owner is the service's own, whose id is its
// number): a patient row comes with its owner to check, a doctor's number the
// service shows only when it is so. A patient's profile holds its visiting
// person's number, which may be another's: such a patient is found by its
// account. A batch asks the doctors for all its ids at once (a page per
// thousand), then the patients by number for the ids no doctor has, then by
// account for the ids still without one; the queries run one at a time, and
// the completion is called exactly once. What the service answered is kept
// until forgetParticipantProfiles(), so an id asked again costs no query.
//
// Threads: a caller on any thread but the GUI thread waits for each answer
// (the stored rows, which it reads and frees itself) and gets the completion
// before the call returns. A caller on the GUI thread must never wait: the
// call returns at once and the same lookups run on a worker thread of their
// own, which calls the completion when they are done.
//
// An empty list completes at once with no list and the error "User ids is nil"
// (domain "ChatServiceSetup", code 0).
void fetchParticipantProfiles(const QStringList& clientIds, chatkit::ProfilesCompletion completion);

// Drops the kept profiles: another person may sign in next, and may read
// other patients. Lookups under way when it is called keep nothing.
void forgetParticipantProfiles();

// The app is quitting: every lookup asked for so far stops before its next
// query and completes with the error "Lookups cancelled" and no list;
// lookups of GUI-thread callers are waited for. Call on the GUI thread.
void cancelParticipantProfileLookups();

// How the lookups reach the service: the default backend client's readers
// (Client::findRecordsAlongside) unless replaced (an empty function restores
// it). The callback may come on any thread, within the call or later; tests
// replace it to watch or fail queries.
using ProfileQueryRunner = std::function<void(const backend::Query& query, backend::RecordsCallback callback)>;
void setProfileQueryRunner(ProfileQueryRunner runner);

}  // namespace mirvale
