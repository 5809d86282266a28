#pragma once

#include <QString>

#include "backend/Error.h"

namespace backend {
class ServiceEngine;
}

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
    // to run again.
    static backend::Error syncConversations(backend::ServiceEngine& engine, const QString& dataDir);

    // Writes the service's own pages into <dataDir>/web when missing.
    static bool writeWebPages(const QString& dataDir);

    // The name of the n-th seeded hospital (empty past the end).
    static QString hospitalName(int index);

    static constexpr const char* kWebPages[] = {"consultingrules.html", "appointmentrules.html",
                                               "apply.html"};
};

}  // namespace mirvale
