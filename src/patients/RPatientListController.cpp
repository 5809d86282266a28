#include "patients/RPatientListController.h"

#include <QPointer>

#include "backend/Client.h"
#include "backend/Object.h"
#include "records/RecordKeys.h"
#include "shell/VARQAPPContext.h"

namespace mirvale {

RPatientListController::RPatientListController(QObject* parent) : VARQBaseViewController(parent) {
    setTitle(QStringLiteral("患者"));
}

RPatientListController::~RPatientListController() = default;

void RPatientListController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    addRightBarButtonItemWithText(std::nullopt, QStringLiteral("icon_182"));
    loadChatGroup();
}

void RPatientListController::navigationRightButtonAction(QObject*) {
    // The personal centre is not part of the app yet; the button stays inert.
}

void RPatientListController::loadChatGroup() {
    const auto record = VARQAPPContext::sharedAppContext().currentUserInformation();
    const auto group = record ? record->objectForKey(keys::doctor::kInChatGroup).toObject() : nullptr;
    auto* client = backend::Client::defaultClient();
    if (!group || group->objectId().isEmpty() || !client) {
        emit chatGroupLoaded(false);
        return;
    }
    QPointer<RPatientListController> self(this);
    client->getObjectWithId(keys::chatgroup::kClass, group->objectId(),
                            [self](const backend::ObjectPtr& object, const backend::Error& error) {
                                if (!self) return;
                                const bool ok = object && !error.isError();
                                if (ok) self->chatGroup_ = object;
                                emit self->chatGroupLoaded(ok);
                            });
}

}  // namespace mirvale
