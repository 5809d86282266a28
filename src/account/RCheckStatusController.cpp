#include "account/RCheckStatusController.h"

#include "account/AccountTexts.h"
#include "records/RecordKeys.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/NavigationController.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

RCheckStatusController::RCheckStatusController(QObject* parent) : VARQBaseViewController(parent) {}

RCheckStatusController::~RCheckStatusController() = default;

RCheckStatusController::Texts RCheckStatusController::textsForStatus(const std::optional<QString>& status) {
    using namespace account;
    if (status && *status == QString::fromUtf8(keys::doctor::kPending))
        return {QString::fromUtf8(kPendingHeadline), QString::fromUtf8(kPendingSentence),
                QString::fromUtf8(kExclamationImage)};
    if (status && *status == QString::fromUtf8(keys::doctor::kRefused))
        return {QString::fromUtf8(kRefusedHeadline), QString::fromUtf8(kRefusedSentence),
                QString::fromUtf8(kExclamationImage)};
    return {QString::fromUtf8(kSubmittedHeadline), QString::fromUtf8(kSubmittedSentence),
            QString::fromUtf8(kRightMarkImage)};
}

void RCheckStatusController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    addRightBarButtonItemWithText(std::nullopt, QStringLiteral("icon_182"));

    const Texts texts = textsForStatus(status_);
    auto* empty = new VARQEmptyView(view());
    emptyView_ = empty;
    QPointer<RCheckStatusController> self(this);
    empty->setLabel1Text(texts.headline, texts.sentence, QString::fromUtf8(account::kGotoPersonalCenter),
                         texts.imageName, [self] {
                             if (self) self->hintButtonTapped();
                         });
    empty->show();
}

void RCheckStatusController::navigationRightButtonAction(QObject*) {
    openPersonalCenter(navigationController());
}

void RCheckStatusController::hintButtonTapped() {
    if (status_) {
        navigationRightButtonAction(nullptr);
        return;
    }
    // Right after an application: both tabs become approval-status screens,
    // and the personal centre opens on the first.
    auto& navigator = VARQAppNavigator::sharedInstance();
    navigator.openCheckStatusController(QString::fromUtf8(keys::doctor::kPending));
    VARQTabbarController* tabs = navigator.tabBarController();
    openPersonalCenter(tabs ? qobject_cast<ui::NavigationController*>(tabs->viewControllers().value(0)) : nullptr);
}

}  // namespace mirvale
