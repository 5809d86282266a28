/*
 * Builds the tab bar's two stacks, each a VARQNavigationController around a root screen and titled
 * and pictured by the same name. setTabRoots assembles the list with the consultation tab first.
 * setMainTabs feeds it new conversation and patient lists, and renewConsultTab rebuilds only the
 * first stack while reusing the second.
 */
#include "shell/VARQTabbarController.h"

#include "shell/Palette.h"
#include "shell/ScreenFactories.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/Image.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"

namespace mirvale {

VARQTabbarController::VARQTabbarController(QObject* parent) : ui::TabBarController(parent) {
    tabBar()->setTintColor(palette::kBrandBlue);
    tabBar()->setBackgroundImage(ui::Image::imageWithColor(Qt::white));
}

VARQTabbarController::~VARQTabbarController() = default;

QString VARQTabbarController::titleOf(Tab tab) {
    // Any tab other than Consult gets the patients title.
    return tab == Tab::Consult ? QStringLiteral("会诊") : QStringLiteral("患者");
}

VARQNavigationController* VARQTabbarController::makeTab(Tab tab, ui::ViewController* root) {
    auto* stack = new VARQNavigationController(root);
    auto* item = stack->tabBarItem();
    const QImage image = ui::Image::named(titleOf(tab));
    item->setTitle(titleOf(tab));
    item->setImage(image);
    // The same image is used both selected and unselected.
    item->setSelectedImage(image);
    return stack;
}

void VARQTabbarController::setTabRoots(const std::function<ui::ViewController*(Tab)>& makeRoot) {
    // A braced list is evaluated left to right, so makeRoot is called for Consult before Patients.
    setViewControllers({makeTab(Tab::Consult, makeRoot(Tab::Consult)), makeTab(Tab::Patients, makeRoot(Tab::Patients))});
}

void VARQTabbarController::setMainTabs() {
    setTabRoots([](Tab tab) {
        // release hands each new screen to the stack made for it.
        return (tab == Tab::Consult ? makeConversationListController() : makePatientListController()).release();
    });
}

void VARQTabbarController::renewConsultTab() {
    const auto tabs = viewControllers();
    // With fewer than two tabs there is no patients stack to keep, so both are rebuilt.
    if (tabs.size() < 2) {
        setMainTabs();
        return;
    }
    // The old second stack is kept with the screens pushed on it; the old first stack is replaced.
    setViewControllers({makeTab(Tab::Consult, makeConversationListController().release()), tabs.value(1)});
}

}  // namespace mirvale
