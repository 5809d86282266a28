#include "widgets/UserInformationSave.h"

#include "shell/VARQAPPContext.h"

namespace mirvale {

void UserInformationSave::save(const backend::ObjectPtr& record, const Changes& changes,
                               std::function<void(bool succeeded, const backend::Error& error)> done) {
    // What the record held, to put back if the service refuses the save.
    Changes previous;
    for (const auto& [key, value] : changes) {
        previous.append({key, record->objectForKey(key)});
        record->setObject(value, key);
    }
    record->saveInBackground([record, previous, done](bool succeeded, const backend::Error& error) {
        if (!succeeded) {
            for (const auto& [key, value] : previous) record->setObject(value, key);
        } else {
            VARQAPPContext::sharedAppContext().syncUserInformationToDB();
        }
        if (done) done(succeeded, error);
    });
}

}  // namespace mirvale
