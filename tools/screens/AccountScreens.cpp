#include "AccountScreens.h"

#include "account/RArticleController.h"
#include "account/RPersonalCenterController.h"
#include "account/RPersonalInfomationController.h"
#include "account/VARQNewsDetailViewController.h"
#include "setup/AppSettings.h"
#include "shell/VARQNavigationController.h"

namespace screens {

ui::ViewController* makeArticles() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::RPersonalCenterController);
    stack->pushViewController(new mirvale::RArticleController, false);
    return stack;
}

ui::ViewController* makeNewsDetail() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::RPersonalCenterController);
    stack->pushViewController(new mirvale::RArticleController, false);
    auto* page = new mirvale::VARQNewsDetailViewController;
    page->setTitle(QStringLiteral("文章"));
    // Where seed-demo writes its first article's page.
    page->setUrlStr(mirvale::AppSettings::current().webHost + QStringLiteral("/news/article1.html"));
    stack->pushViewController(page, false);
    return stack;
}

ui::ViewController* makePersonalInformation() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::RPersonalCenterController);
    stack->pushViewController(new mirvale::RPersonalInfomationController, false);
    return stack;
}

}  // namespace screens
