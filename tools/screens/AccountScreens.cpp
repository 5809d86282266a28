#include "AccountScreens.h"

#include <QPointer>
#include <QTimer>

#include "account/RArticleController.h"
#include "account/RGetVerifyCodeController.h"
#include "account/VARQRetrieveViewController.h"
#include "account/RPersonalCenterController.h"
#include "account/RPersonalInfomationController.h"
#include "account/VARQNewsDetailViewController.h"
#include "setup/AppSettings.h"
#include "shell/VARQBaseViewController.h"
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

ui::ViewController* makeGetVerifyCode() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("登录"));
    auto* stack = new mirvale::VARQNavigationController(root);
    stack->pushViewController(new mirvale::RGetVerifyCodeController, false);
    return stack;
}

ui::ViewController* makeRetrieve() {
    auto* root = new mirvale::VARQBaseViewController;
    root->setTitle(QStringLiteral("登录"));
    auto* stack = new mirvale::VARQNavigationController(root);
    // Presented once the stack is on show, as a presenting screen would.
    QPointer<mirvale::VARQBaseViewController> guard(root);
    QTimer::singleShot(0, root, [guard] {
        if (guard)
            guard->presentViewController(
                new mirvale::VARQNavigationController(new mirvale::VARQRetrieveViewController), false);
    });
    return stack;
}

}  // namespace screens
