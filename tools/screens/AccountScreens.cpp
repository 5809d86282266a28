#include "AccountScreens.h"

#include <QPointer>
#include <QTimer>

#include "account/AccountTexts.h"
#include "account/IntroPagesView.h"
#include "account/RArticleController.h"
#include "account/RGetVerifyCodeController.h"
#include "account/VARQRetrieveViewController.h"
#include "account/RPersonalCenterController.h"
#include "account/RPersonalInfomationController.h"
#include "account/VARQIntroPageViewController.h"
#include "account/VARQNewsDetailViewController.h"
#include "setup/AppSettings.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "ui/Image.h"
#include "ui/Window.h"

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

QWidget* makeIntroPages() {
    const char* const titles[] = {"图文会诊", "患者管理", "科室群聊"};
    const char* const sentences[] = {"患者的问题第一时间送达", "病历与档案一目了然", "与同行分享诊疗经验"};
    QList<mirvale::IntroPage> pages;
    for (int i = 0; i < 3; ++i) {
        mirvale::IntroPage page;
        page.bgImage = ui::Image::named(QString::fromUtf8(mirvale::account::kStartPageImages[i]));
        page.title = QString::fromUtf8(titles[i]);
        page.titleFont.setPixelSize(24);
        page.titleFont.setBold(true);
        page.titleColor = Qt::white;
        page.titlePositionY = 250;
        page.desc = QString::fromUtf8(sentences[i]);
        page.descFont.setPixelSize(16);
        page.descColor = Qt::white;
        page.descPositionY = 212;
        pages.append(page);
    }
    return new mirvale::IntroPagesView(QRect(QPoint(0, 0), ui::Screen::logicalSize()), pages);
}

ui::ViewController* makeIntroPageScreen() {
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQIntroPageViewController);
    stack->setNavigationBarHidden(true);
    return stack;
}

}  // namespace screens
