#include "shell/VARQTabbarController.h"

#include "patients/RPatientListController.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/Image.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"

namespace mirvale {

VARQTabbarController::VARQTabbarController(QObject* parent) : ui::TabBarController(parent) {
    setViewControllers({
        makeTab(makeConversationListController().release(), QStringLiteral("会诊"),
                QStringLiteral("会诊.png")),
        makeTab(new RPatientListController, QStringLiteral("患者"), QStringLiteral("患者.png")),
    });
    tabBar()->setTintColor(VARQBaseViewController::kBrandBlue);
    tabBar()->setBackgroundImage(ui::Image::imageWithColor(Qt::white));
}

VARQTabbarController::~VARQTabbarController() = default;

VARQNavigationController* VARQTabbarController::makeTab(ui::ViewController* root,
                                                        const QString& title,
                                                        const QString& imageName) {
    auto* stack = new VARQNavigationController(root);
    auto* item = stack->tabBarItem();
    const QImage image = ui::Image::named(imageName);
    item->setTitle(title);
    item->setImage(image);
    item->setSelectedImage(image);
    return stack;
}

}  // namespace mirvale
