#include "account/VARQIntroPageViewController.h"

#include "account/AccountTexts.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQCacheHelper.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace mirvale {

VARQIntroPageViewController::VARQIntroPageViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQIntroPageViewController::~VARQIntroPageViewController() = default;

void VARQIntroPageViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    showStartupPage();
}

void VARQIntroPageViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // The view gets its size only when laid out: the pages follow it.
    if (introView_) introView_->setGeometry(view()->rect());
}

void VARQIntroPageViewController::showStartupPage() {
    const QRect bounds = view()->rect();
    QList<IntroPage> pages;
    for (const char* name : account::kStartPageImages) {
        auto* image = new ui::ImageView(ui::Image::named(QString::fromUtf8(name)));
        image->setGeometry(bounds);
        image->setContentMode(ui::ImageView::ContentMode::ScaleToFill);
        IntroPage page;
        page.customView = image;
        pages.append(page);
    }
    auto* intro = new IntroPagesView(bounds, pages);
    intro->setSwipeToExit(false);
    intro->setDelegate(this);
    intro->showInView(view(), 0);
    introView_ = intro;
}

void VARQIntroPageViewController::introDidFinish() {
    VARQCacheHelper::saveIntroPageOpenned(true);
    // Replaces the window's content, this screen with it.
    VARQAppNavigator::sharedInstance().openMainViewController();
}

}  // namespace mirvale
