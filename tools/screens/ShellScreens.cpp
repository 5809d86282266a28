/*
 * Builds the screens the launcher can open from the app's own shell classes, and brings up the
 * backend and a signed-in user before any of them is opened. `bringUpServices` sets up the shared
 * client; `signInForScreens` needs that client, so it must run after. Each `make` function returns
 * a new `VARQNavigationController` whose root is usually a titled base screen, and the caller
 * takes ownership. Screens that present something on top (`makeModalAlert`, `makeAlertWrapper`)
 * defer it with a zero-delay timer, so it runs once the caller has put the stack in a window. A
 * `QPointer` guard drops the call if the root is gone by then.
 */
#include "ShellScreens.h"

#include <QEventLoop>

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

#include "backend/Client.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "shell/AppDelegate.h"
#include "shell/ApprovalRouting.h"
#include "shell/AutoSlideScrollView.h"
#include "shell/BarButtonItemCustomImage.h"
#include "shell/ColorRandomColor.h"
#include "shell/VARQAlertView.h"
#include "shell/ViewMakeRound.h"
#include "shell/ViewMarkBorderWithRandomColor.h"
#include "shell/PlaceholderTextView.h"
#include "shell/PullAnimationView.h"
#include "shell/VARQAPPContext.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/VARQAlertController.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQBaseViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "shell/VARQWebViewController.h"
#include "patients/RPatientListController.h"
#include "ui/ContainerView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Window.h"

namespace screens {

namespace {

QString webPage(const QString& name) {
    QString host = mirvale::AppSettings::current().webHost;
    while (host.endsWith('/')) host.chop(1);
    return host + '/' + name;
}

// Returns a new, unparented base screen carrying `title`. The caller must hand it on to a stack or
// own it.
mirvale::VARQBaseViewController* titled(const QString& title) {
    auto* screen = new mirvale::VARQBaseViewController;
    screen->setTitle(title);
    return screen;
}

}  // namespace

// Succeeds, with an empty string, unless setup leaves no default client. A local user record is
// loaded from the database only when a current user already exists.
QString bringUpServices() {
    // As the app starts: the same client, chat set-up and folders, so that a
    // sign-in on any screen opens the chat as the app's own does.
    mirvale::AppDelegate::setUpServices();
    // The only failure reported. Without a default client, `signInForScreens` also fails.
    if (!backend::Client::defaultClient()) return QStringLiteral("the service could not be opened (see the log)");
    // A signed-in device shows its doctor's stored record.
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    // With no stored user there is nothing to sync, and this still counts as success.
    if (context.currentUser()) context.syncUserInformationFromDB();
    return {};
}

// Runs three asynchronous steps one after another: log in, sync the record from the network, and,
// for an approved doctor only, open the chat. Each step is turned into a blocking wait by pumping
// events until its callback fires. The callbacks capture locals by reference, so this function may
// not return before each one has fired, which the wait loops hold to.
QString signInForScreens(const QString& phone, const QString& password) {
    auto* client = backend::Client::defaultClient();
    if (!client) return QStringLiteral("no backend client");
    bool answered = false;
    QString failure;
    backend::ObjectPtr user;
    // `failure` is copied even when the login succeeds. It is read only when no user came back.
    client->logInWithUsername(phone, password, [&](const backend::ObjectPtr& u, const backend::Error& error) {
        user = u;
        failure = error.localizedDescription;
        answered = true;
    });
    // Used only to pump events. `WaitForMoreEvents` with a 50 ms limit makes each wait loop sleep
    // until an event arrives instead of spinning.
    QEventLoop loop;
    while (!answered) loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A refusal that arrives with an empty description still gets a message.
    if (!user) return failure.isEmpty() ? QStringLiteral("sign-in refused") : failure;
    auto& context = mirvale::VARQAPPContext::sharedAppContext();
    // The record sync is only asked for once the signed-in user is the current user.
    context.setCurrentUser(user);
    bool synced = false, ok = false;
    context.syncUserInformationFromNetwork([&](bool succeeded) {
        ok = succeeded;
        synced = true;
    });
    while (!synced) loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!ok) return QStringLiteral("the doctor's record did not load");
    // An approved doctor's chat opens as after the app's sign-in.
    const auto record = context.currentUserInformation();
    // The chat step runs only when a record exists and its approval status equals the approved
    // key. Any other status, or no record, still returns success.
    if (record && record->objectForKey(QString::fromUtf8(mirvale::keys::doctor::kApprovalStatus)).toString() ==
                      QString::fromUtf8(mirvale::keys::doctor::kApproved)) {
        // An optional, so that "not answered yet" stays distinct from an answer of `false`.
        std::optional<bool> opened;
        mirvale::ApprovalRouting::openChatOfSignedInUser([&](bool succeeded) { opened = succeeded; });
        while (!opened) loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!*opened) return QStringLiteral("the chat did not open");
    }
    return {};
}

// Root screen with a right bar item that has no text, only the image name, and the personal-centre
// item on the left, inside a stack.
ui::ViewController* makeBaseScreen() {
    auto* root = titled(QStringLiteral("会诊"));
    root->addRightBarButtonItemWithText(std::nullopt, QStringLiteral("icon_182"));
    root->addLeftBarButtonItemWithPersonalCenter();
    return new mirvale::VARQNavigationController(root);
}

// A two-deep stack. The top screen is pushed without animation, so the window opens on it with the
// root underneath.
ui::ViewController* makeDragBackStack() {
    auto* stack = new mirvale::VARQNavigationController(titled(QStringLiteral("患者")));
    auto* top = titled(QStringLiteral("详情"));
    top->addLeftBarButtonItem();
    stack->pushViewController(top, false);
    return stack;
}

// The tab controller is itself the root of a navigation stack, and that outer stack's bar is
// hidden.
ui::ViewController* makeTabBar() {
    auto* tabs = new mirvale::VARQTabbarController;
    tabs->setMainTabs();
    auto* root = new mirvale::VARQNavigationController(tabs);
    root->setNavigationBarHidden(true);
    return root;
}

ui::ViewController* makePatientList() {
    return new mirvale::VARQNavigationController(new mirvale::RPatientListController);
}

// The rules page is loaded from the configured web host, through `webPage`.
ui::ViewController* makeWebScreen() {
    auto* screen = new mirvale::VARQWebViewController;
    screen->setNavigationTitle(QStringLiteral("咨询规则"));
    screen->setUrl(webPage(QStringLiteral("consultingrules.html")));
    return new mirvale::VARQNavigationController(screen);
}

// The member-application screen gets its page URL at construction, again from the web host.
ui::ViewController* makeApplyForMember() {
    return new mirvale::VARQNavigationController(
        new mirvale::VARQApplyForMemberViewController(webPage(QStringLiteral("apply.html"))));
}

// A settings-like root with an alert presented over it. The alert items carry tags 0 for the
// action and 1 for cancel.
ui::ViewController* makeModalAlert() {
    auto* root = titled(QStringLiteral("设置"));
    root->addLeftBarButtonItem();
    auto* stack = new mirvale::VARQNavigationController(root);
    // Presented once the stack is on show, as the settings screen does.
    QPointer<mirvale::VARQBaseViewController> guard(root);
    // Passing `root` as the context object cancels the timer if `root` is destroyed first. The
    // guard also covers it being destroyed between queueing and running.
    QTimer::singleShot(0, root, [guard] {
        if (!guard) return;
        guard->presentViewController(
            new mirvale::VARQAlertController(
                QStringLiteral("确定退出登录？"),
                {mirvale::VARQAlertItem::itemWithTitle(QStringLiteral("退出"), {}, 0),
                 mirvale::VARQAlertItem::itemWithTitle(QStringLiteral("取消"), {}, 1)}),
            true);
    });
    return stack;
}

// A text-input screen pushed over a titled root, as the editors push them.
ui::ViewController* makeInputText() {
    // The input screen is pushed with preset text over a titled root, without animation.
    auto* stack = new mirvale::VARQNavigationController(titled(QStringLiteral("个人资料")));
    auto* screen = new mirvale::RInputTextController;
    screen->setTitle(QStringLiteral("姓名"));
    screen->setContent(QStringLiteral("王明"));
    stack->pushViewController(screen, false);
    return stack;
}

ui::ViewController* makeDescribeText() {
    auto* stack = new mirvale::VARQNavigationController(titled(QStringLiteral("个人资料")));
    auto* screen = new mirvale::RPatientDescribeController;
    screen->setTitle(QStringLiteral("擅长"));
    // The describe screen's length limit is set to 500.
    screen->setTotalCount(500);
    stack->pushViewController(screen, false);
    return stack;
}

// The banner as the news centre shows it: screen-wide, 150 high, three
// pages turning every 5 s; a tap on a page shows its number in the title.
ui::ViewController* makeAutoSlideBanner() {
    auto* root = titled(QStringLiteral("资讯中心"));
    // The banner and pages use the screen's logical width, so the layout follows the window's
    // size.
    const int width = ui::Screen::logicalSize().width();
    // The banner is a child of the root's view, so the root's view owns it.
    auto* banner = new mirvale::AutoSlideScrollView(QRect(0, 0, width, 150), 5, root->view());
    // Both `Window` and `Base` are set to the same grey, whichever role the banner paints with.
    QPalette grey = banner->palette();
    grey.setColor(QPalette::Window, QColor(238, 238, 238));
    grey.setColor(QPalette::Base, QColor(238, 238, 238));
    banner->setPalette(grey);
    const QColor colours[] = {QColor(0, 183, 238), QColor(254, 196, 24), QColor(231, 28, 141)};
    // The pages are created without a parent. The fetch callback hands them out by index from a
    // copy of this pointer vector.
    std::vector<QWidget*> pages;
    for (int i = 0; i < 3; ++i) {
        auto* page = new ui::ContainerView;
        page->resize(width, 150);
        page->setBackgroundColor(colours[i]);
        auto* caption = new ui::Label(QStringLiteral("推荐文章 %1").arg(i + 1), page);
        caption->setGeometry(0, 0, width, 150);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFontSize(22);
        caption->setTextColor(Qt::white);
        caption->setAccessibleName(caption->text());
        pages.push_back(page);
    }
    // The count must stay equal to `pages.size()`: `at()` throws for an index of 3 or more.
    banner->setTotalPagesCount([] { return 3; });
    banner->setFetchContentViewAtIndex([pages](int index) { return pages.at(index); });
    QPointer<mirvale::VARQBaseViewController> guard(root);
    // The tapped index counts from 0, so a tap on the first page sets the title to "… 1". The
    // guard skips the call if the root is gone.
    banner->setTapActionBlock([guard](int index) {
        if (guard) guard->setTitle(QStringLiteral("推荐文章 %1").arg(index + 1));
    });
    // Made visible explicitly, as a child of the root's view.
    banner->show();
    return new mirvale::VARQNavigationController(root);
}

// The remark field of the patient's new-archive form: empty, its hint showing.
ui::ViewController* makePlaceholderTextView() {
    auto* root = titled(QStringLiteral("新建档案"));
    const int width = ui::Screen::logicalSize().width();
    // A white panel 100 high, 10 below the top of the view, holding the text view across its full
    // size.
    auto* panel = new ui::ContainerView(root->view());
    panel->setBackgroundColor(Qt::white);
    panel->setGeometry(0, 10, width, 100);
    auto* remark = new mirvale::PlaceholderTextView(panel);
    remark->setGeometry(0, 0, width, 100);
    QFont font = remark->font();
    font.setPixelSize(15);
    remark->setFont(font);
    // The hint uses the same 15 px font as typed text, so both line up.
    remark->setPlaceholderFont(font);
    remark->setPlaceholderColor(Qt::gray);
    remark->setPlaceholder(QStringLiteral("如有，请填写备注"));
    remark->setAccessibleName(QStringLiteral("备注"));
    return new mirvale::VARQNavigationController(root);
}

// A list reloading: its header holds the turning image.
ui::ViewController* makePullAnimationView() {
    auto* root = titled(QStringLiteral("患者"));
    const int width = ui::Screen::logicalSize().width();
    auto* header = new ui::ContainerView(root->view());
    header->setGeometry(0, 0, width, 60);
    auto* spinner = new mirvale::PullAnimationView(header);
    // Centred in the 60-high header. For example, a 375-wide screen and a 30-square spinner give x
    // = 172 and y = 15.
    spinner->move((width - spinner->width()) / 2, (60 - spinner->height()) / 2);
    spinner->startAnimation();
    return new mirvale::VARQNavigationController(root);
}

// A caption centred in a box, as the samples below show their pieces.
static ui::Label* sampleCaption(const QString& text, QWidget* box) {
    // The caption fills the box's current rect, so the box must already have its final size.
    auto* caption = new ui::Label(text, box);
    caption->setGeometry(box->rect());
    caption->setAlignment(Qt::AlignCenter);
    caption->setFontSize(14);
    caption->setAccessibleName(text);
    return caption;
}

// The four roundings and the red outlines, each on a white card.
ui::ViewController* makeViewMakeRound() {
    // Cards sit in two columns with 15 of margin and gutter.
    auto* root = titled(QStringLiteral("圆角与边框"));
    QWidget* view = root->view();
    const int width = ui::Screen::logicalSize().width();
    // For example, a width of 375 gives a card width of 165. The columns then start at 15 and 195
    // and end at 360, leaving 15 on the right.
    const int cardWidth = (width - 45) / 2;
    auto card = [&](int column, int row, const QString& text) {
        auto* box = new ui::ContainerView(view);
        box->setBackgroundColor(Qt::white);
        // Rows are 80 apart and 60 high: y = 20, then y = 100.
        box->setGeometry(15 + column * (cardWidth + 15), 20 + row * 80, cardWidth, 60);
        sampleCaption(text, box);
        return box;
    };
    mirvale::ViewMakeRound::makeRoundRadius(card(0, 0, QStringLiteral("圆角 10")), 10);
    mirvale::ViewMakeRound::makeRoundWithBoudsAndradius(card(1, 0, QStringLiteral("圆角灰边")), 10);
    mirvale::ViewMakeRound::makeRect(card(0, 1, QStringLiteral("直角蓝边")), QColor(76, 155, 255));
    mirvale::ViewMakeRound::makeCornerRadiusWithBounds(card(1, 1, QStringLiteral("圆角粗边")), 10,
                                                       QColor(76, 155, 255));
    // The capsule is 44 high and rounded with radius 22, half its height, so both ends are full
    // semicircles.
    auto* capsule = new ui::ContainerView(view);
    capsule->setBackgroundColor(QColor(76, 155, 255));
    capsule->setGeometry(15, 180, width - 30, 44);
    sampleCaption(QStringLiteral("胶囊按钮"), capsule)->setTextColor(Qt::white);
    mirvale::ViewMakeRound::makeRoundRadius(capsule, 22);
    // Outlined with everything inside it: the card and its two halves.
    auto* outlined = new ui::ContainerView(view);
    outlined->setBackgroundColor(Qt::white);
    outlined->setGeometry(15, 250, width - 30, 60);
    for (int half = 0; half < 2; ++half) {
        auto* part = new QWidget(outlined);
        // Each half takes half the card less 20, offset 10. For example, a card width of 345 gives
        // parts at x = 10 and x = 182, each 152 wide.
        part->setGeometry(10 + half * (outlined->width() / 2), 10, outlined->width() / 2 - 20, 40);
        sampleCaption(QStringLiteral("红色描边 %1").arg(half + 1), part);
    }
    // Called after the halves and their captions exist, so the recursive pass reaches them as well
    // as the card.
    mirvale::ViewMarkBorderWithRandomColor::markBorderWithRandomColorRecursive(outlined);
    return new mirvale::VARQNavigationController(root);
}

// A bar item from the factory on the right, and the twenty palette colours.
ui::ViewController* makeBarButtonItemCustomImage() {
    auto* root = titled(QStringLiteral("颜色"));
    root->navigationItem()->setRightBarButtonItem(
        mirvale::BarButtonItemCustomImage::rsBarButtonItemWithTitle(QStringLiteral("编辑"), {}));
    QWidget* view = root->view();
    const int width = ui::Screen::logicalSize().width();
    // Five swatches per row, with six gaps of 15. For example, a width of 375 gives a side of 57,
    // and the fifth swatch ends at 15 + 4·72 + 57 = 360.
    const int side = (width - 15 * 6) / 5;
    const QList<QColor> palette = mirvale::ColorRandomColor::colors();
    // As many swatches as the palette returns, laid out row by row.
    for (int i = 0; i < palette.size(); ++i) {
        auto* swatch = new ui::ContainerView(view);
        swatch->setBackgroundColor(palette[i]);
        // The column is `i % 5` and the row is `i / 5`. For example, i = 7 goes in column 2, row
        // 1.
        swatch->setGeometry(15 + (i % 5) * (side + 15), 20 + (i / 5) * (side + 15), side, side);
        sampleCaption(QString::number(i), swatch)->setTextColor(Qt::white);
        mirvale::ViewMakeRound::makeRoundRadius(swatch, 6);
    }
    return new mirvale::VARQNavigationController(root);
}

// The alert wrapper over a screen: a cancel button and one action.
ui::ViewController* makeAlertWrapper() {
    auto* root = titled(QStringLiteral("设置"));
    auto* stack = new mirvale::VARQNavigationController(root);
    QPointer<mirvale::VARQBaseViewController> guard(root);
    // Deferred and guarded as in `makeModalAlert`. The cancel item carries tag 1 and the action
    // carries tag 0.
    QTimer::singleShot(0, root, [guard] {
        if (!guard) return;
        // The wrapper is a value local to this lambda and is shown over the guarded root.
        mirvale::VARQAlertView wrapper(QStringLiteral("清除缓存"), QStringLiteral("确定清除图片缓存？"),
                                       mirvale::VARQAlertItem::itemWithTitle(QStringLiteral("取消"), {}, 1),
                                       {mirvale::VARQAlertItem::itemWithTitle(QStringLiteral("确定"), {}, 0)});
        wrapper.showInController(guard);
    });
    return stack;
}

}  // namespace screens
