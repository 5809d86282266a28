/*
 * Gives the app's screens their shared look and behaviour. Loading the view paints the grey
 * background and, inside a stack, shows and styles the bar. Appearing applies the not-to-be-left
 * mark to the stack's drag-back and left item and starts the keyboard observations, which
 * disappearing stops. The bar-button builders place their content with insets worked out from the
 * measured title and picture widths, and send clicks to overridable hooks. A static helper
 * measures wrapped multi-line text for row heights.
 */
#include "shell/VARQBaseViewController.h"

#include <QTextLayout>
#include <QTextOption>
#include <limits>

#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/ShellTexts.h"
#include "shell/VARQNavigationController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/KeyboardService.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

namespace mirvale {

// The toolkit's button centres its content; a right inset of the unused
// width puts the content at the left edge, a left inset at the right edge.
QMargins VARQBaseViewController::leftAligned(const QSize& frame, double contentWidth) {
    return QMargins(0, 0, std::max(0, frame.width() - qRound(contentWidth)), 0);
}

QMargins VARQBaseViewController::rightAligned(const QSize& frame, double contentWidth) {
    // For an 80-point frame and 30.4 points of content, rounding gives 30 and the left inset is
    // 50. Content wider than the frame gets no inset rather than a negative one.
    return QMargins(std::max(0, frame.width() - qRound(contentWidth)), 0, 0, 0);
}

ui::Button* VARQBaseViewController::makeRightBarButton(const std::optional<QString>& text,
                                                       const std::optional<QString>& imageName) {
    auto* button = new ui::Button(ui::Button::Type::System);
    const QSize frame(80, 30);
    button->setFixedSize(frame);
    double contentWidth = 0;
    if (text) {
        button->setTitle(*text);
        button->setTitleColor(Qt::white);
        button->setFontSize(15);
        // The title and picture widths are added together, so both are placed as one block against
        // the right edge.
        contentWidth += QFontMetricsF(button->font()).horizontalAdvance(*text);
        button->setAccessibleName(*text);
    }
    if (imageName) {
        const QImage image = ui::Image::named(*imageName);
        button->setImage(image);
        contentWidth += image.deviceIndependentSize().width();
        // A picture alone is named for what it does; the personal-centre
        // picture by the screen it opens, as the left button is.
        if (!text)
            button->setAccessibleName(*imageName == QLatin1String(shell::kPersonalCenterImage)
                                          ? QString::fromUtf8(shell::kPersonalCenterName)
                                          : *imageName);
    }
    button->setContentEdgeInsets(rightAligned(frame, contentWidth));
    return button;
}

VARQBaseViewController::VARQBaseViewController(QObject* parent) : ui::ViewController(parent) {}

VARQBaseViewController::~VARQBaseViewController() {
    // Drops every observation this screen still holds, the keyboard ones included, so no handler
    // runs for a deleted screen.
    ui::NotificationCenter::defaultCenter().removeObserver(this);
}

void VARQBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, palette::kScreenGrey);
    view()->setPalette(palette);
    view()->setAutoFillBackground(true);
    // Any screen loaded inside a stack shows that stack's bar and restyles it. A screen or
    // navigator that wants the bar hidden must hide it again after this.
    if (auto* nav = navigationController()) {
        nav->setNavigationBarHidden(false);
        auto* bar = nav->navigationBar();
        bar->setTintColor(Qt::white);
        bar->setTitleTextColor(Qt::white);
        bar->setBackgroundImage(ui::Image::imageWithColor(palette::kBrandBlue));
        bar->setBarTintColor(palette::kBrandBlue);
    }
}

void VARQBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // A screen marked not to be left turns off its stack's drag-back and blanks its left item each
    // time it appears, so the mark can be set any time before then.
    setCanDragBack(!canNotGoBack_);
    if (canNotGoBack_) hideLeftBarButtonItem();
    observeKeyboard(true);
}

void VARQBaseViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    // Drag-back comes back on as a screen leaves, so the screen shown next starts from it unless
    // it turns it off itself.
    setCanDragBack(true);
    observeKeyboard(false);
}

void VARQBaseViewController::observeKeyboard(bool on) {
    auto& center = ui::NotificationCenter::defaultCenter();
    // Both are removed before any is added, so appearing twice without disappearing still leaves
    // one handler per notification.
    center.removeObserver(this, ui::KeyboardService::WillShowNotification);
    center.removeObserver(this, ui::KeyboardService::WillHideNotification);
    if (!on) return;
    center.addObserver(this, ui::KeyboardService::WillShowNotification, nullptr,
                       [this](const ui::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::KeyboardService::WillHideNotification, nullptr,
                       [this](const ui::Notification& n) { keyboardWillHide(n); });
}

void VARQBaseViewController::addLeftBarButtonItem() {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    const QSize frame(80, 30);
    button->setFixedSize(frame);
    const QImage image = ui::Image::tinted(ui::Image::named(QStringLiteral("goBack2")), palette::kBackTint);
    button->setImage(image);
    // The content sits at the left edge: the frame's unused width becomes the right inset.
    button->setContentEdgeInsets(leftAligned(frame, image.deviceIndependentSize().width()));
    button->setAccessibleName(QStringLiteral("返回"));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { barLeftButtonClick(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(button));
}

void VARQBaseViewController::hideLeftBarButtonItem() {
    // An empty widget as the item leaves the left slot blank. Hiding the back button as well keeps
    // the stack from filling that slot with its own.
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(new QWidget));
    navigationItem()->setHidesBackButton(true);
}

void VARQBaseViewController::addLeftBarButtonItemWithPersonalCenter() {
    auto* button = new ui::Button(ui::Button::Type::Custom);
    // 50 by 45 as laid out; the bar fits it into its 44-point row with its
    // picture unchanged, so all of it that can be pressed or read out lies
    // inside the bar.
    button->resize(50, 45);
    button->setImage(ui::Image::named(QString::fromUtf8(shell::kPersonalCenterImage)));
    // A left image inset of -40 moves the centred image 20 points left.
    button->setImageEdgeInsets(QMargins(-20, 0, 20, 0));
    button->setAccessibleName(QString::fromUtf8(shell::kPersonalCenterName));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { gotoPersonalCenter(); });
    navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(button));
}

void VARQBaseViewController::addRightBarButtonItemWithText(const std::optional<QString>& text,
                                                           const std::optional<QString>& imageName) {
    ui::Button* button = makeRightBarButton(text, imageName);
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, button] { navigationRightButtonAction(button); });
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(button));
}

void VARQBaseViewController::navigationRightButtonAction(QObject*) {
    // Screens that add a right button override this hook; the base only logs.
    logging::logger()->info("please over write the method: {}", __func__);
}

void VARQBaseViewController::barLeftButtonClick() {
    // Pops with animation. A screen outside any stack ignores the press.
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void VARQBaseViewController::setCanDragBack(bool canDragBack) {
    // Other stacks have no drag-back switch, so for them the call does nothing, as it does for a
    // screen outside any stack.
    if (auto* nav = qobject_cast<VARQNavigationController*>(navigationController()))
        nav->setCanDragBack(canDragBack);
}

double VARQBaseViewController::tableviewRowHeightWithLineSpacing(double lineSpacing,
                                                                 double labelWidth,
                                                                 const QFont& font,
                                                                 const QString& text) {
    // Empty text has no lines and gives 0.
    if (text.isEmpty()) return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the label width is broken anywhere rather than overflowing it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(labelWidth);
        // Spacing goes only between lines: three 20-point lines with spacing 5 give 20 + 5 + 20 +
        // 5 + 20 = 70.
        if (!first) y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

void VARQBaseViewController::showHUD() {
    // Shown on this screen's view, so it goes away only through hideHUD on the same screen.
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
}

void VARQBaseViewController::hideHUD() { HudHelper::getInstance().hideHudInView(view()); }

}  // namespace mirvale
