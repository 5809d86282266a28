#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "backend/Error.h"
#include "backend/ServiceEngine.h"
#include "backend/ServiceTypes.h"
#include "realtime/Store.h"

namespace mirvale {

// Creating a service folder: the account pair, the catalogues (departments,
// hospitals and their bookable departments), the service's web pages and the
// realtime conversations the records name. The operator tool and the app's
// first start share it, so a fresh folder looks the same whoever made it.
class ServiceFolderSetup {
public:
    struct Summary {
        int departments = 0;
        int hospitals = 0;
        int bookableDepartments = 0;
        bool alreadyInitialised = false;
    };

    // Initialises an open service. A folder already initialised with the same
    // pair only gets its web pages and conversations brought up to date; one
    // initialised with another pair is an error and nothing is written.
    static backend::Error initialise(backend::ServiceEngine& engine, const QString& dataDir,
                                     const QString& applicationId, const QString& clientKey,
                                     Summary* summary = nullptr);

    // Opens the folder and initialises it when it is not yet: what the app
    // does on its first start.
    static backend::Error initialiseFolderIfNeeded(const QString& dataDir,
                                                   const QString& applicationId,
                                                   const QString& clientKey);

    // Makes the realtime service hold one conversation per department (its
    // `gid`) and one per chat group with the group's doctor and patients as
    // members, as one transaction with the caller's (when one is open). Safe
    // to run again. Every doctor is read, page after page; a group that
    // cannot sync (too many members) is left as it was while the others
    // sync, and the answer is then an error naming each failed doctor.
    // `memberLimit` is the limit a group's new conversation is made with.
    static backend::Error syncConversations(backend::ServiceEngine& engine, const QString& dataDir,
                                            int memberLimit = realtime::kGroupMemberLimit);
    // One doctor's chat group: its conversation gets the group's patients as
    // members, all or none (a group past the realtime service's member limit
    // is refused whole).
    static backend::Error syncGroupOf(backend::ServiceEngine& engine, const QString& dataDir,
                                      const backend::StoredRecord& doctor,
                                      int memberLimit = realtime::kGroupMemberLimit);

    // The arrays the service keeps apart from their records: a chat group's
    // patients, which the operator adds one at a time to groups of thousands.
    // Engines that write the folder open with these, so an older folder's
    // groups move on its first open.
    static QHash<QString, QStringList> listsKeptApart();
    // How every process that writes the service opens its engine: the app's
    // backend client, its first start, the operator tool and whatever seeds a
    // folder for a measurement. Callers add only what is theirs (read-only,
    // a test's clock or password hashing).
    static backend::ServiceEngine::Options engineOptions();

    // Writes the service's own pages into <dataDir>/web when missing.
    static bool writeWebPages(const QString& dataDir);

    // The name of the n-th seeded hospital (empty past the end).
    static QString hospitalName(int index);

    static constexpr const char* kWebPages[] = {"consultingrules.html", "appointmentrules.html",
                                               "apply.html"};
};

}  // namespace mirvale
