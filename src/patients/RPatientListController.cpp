#include "patients/RPatientListController.h"

#include <QPointer>

#include "backend/Client.h"
#include "backend/Object.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/ScreenFactories.h"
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
    openPersonalCenter(navigationController());
}

void RPatientListController::loadChatGroup() {
    const QString groupId =
        RecordQueries::chatGroupIdOf(VARQAPPContext::sharedAppContext().currentUserInformation());
    auto* client = backend::Client::defaultClient();
    if (groupId.isEmpty() || !client) {
        emit chatGroupLoaded(false);
        return;
    }
    QPointer<RPatientListController> self(this);
    client->getObjectWithId(keys::chatgroup::kClass, groupId,
                            [self](const backend::ObjectPtr& object, const backend::Error& error) {
                                if (!self) return;
                                const bool ok = object && !error.isError();
                                if (ok) self->chatGroup_ = object;
                                emit self->chatGroupLoaded(ok);
                            });
}

}  // namespace mirvale
