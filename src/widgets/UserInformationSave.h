#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include "backend/Error.h"
#include "backend/Object.h"
#include "backend/Value.h"

namespace mirvale {

// Saves changed fields of the signed-in user's information record, as the
// health information and the visitor screens edit it. The record takes the
// values at once; a save the service refuses puts the old values back, a
// saved one is copied to the local database. `done` runs on the GUI thread,
// also when the screen that asked has gone meanwhile.
class UserInformationSave {
public:
    using Changes = QList<QPair<QString, backend::Value>>;
    static void save(const backend::ObjectPtr& record, const Changes& changes,
                     std::function<void(bool succeeded, const backend::Error& error)> done);
};

}  // namespace mirvale
