#include "account/RIntroduceController.h"

#include <QLinearGradient>
#include <QPainter>

#include "account/AccountTexts.h"
#include "account/FormTable.h"
#include "account/RIntroduceCell.h"
#include "account/RNewLoginController.h"
#include "account/VARQRegistryViewController.h"
#include "ui/Button.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "widgets/AccountButtons.h"

namespace mirvale {

// The screen's view: the diagonal gradient under everything it holds.
class RIntroduceController::GradientView : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(QPointF(width(), 0), QPointF(0, height()));
        gradient.setColorAt(0, RIntroduceController::kGradientStart);
        gradient.setColorAt(1, RIntroduceController::kGradientEnd);
        painter.fillRect(rect(), gradient);
    }
};

RIntroduceController::RIntroduceController(QObject* parent) : VARQBaseViewController(parent) {}

RIntroduceController::~RIntroduceController() = default;

void RIntroduceController::loadView() { setView(new GradientView); }

void RIntroduceController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    view()->setAutoFillBackground(false);
    tableView()->setParent(view());
    tableView()->show();

    setCanNotGoBack(true);
    setTitle(QString::fromUtf8(account::kIntroduceTitle));

    titleAry_ = {QStringLiteral("沐澜介绍:"), QStringLiteral("平台进驻的医生:"),
                 QStringLiteral("平台会员介绍:"), QStringLiteral("进驻沐澜您可以:")};
    descriptionAry_ = {QStringLiteral("介绍文字").repeated(7) + QStringLiteral("介"),
                       QStringLiteral("全国知名医院").repeated(16),
                       QStringLiteral("全国知名医院").repeated(37),
                       QStringLiteral("说明文字").repeated(62)};
}

ui::TableView* RIntroduceController::tableView() {
    if (tableView_) return tableView_;
    auto* table = FormTable::make(this, Qt::transparent, kTableHeaderHeight);
    table->setRowHeight(ui::TableView::kAutomaticDimension);
    table->setEstimatedRowHeight(120);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_ = table;
    return table;
}

QWidget* RIntroduceController::sectionFooterView() {
    if (sectionFooterView_) return sectionFooterView_;
    auto* footer = new QWidget;
    footer->resize(ui::Screen::logicalSize().width(), 180);
    enterButton()->setParent(footer);
    loginButton()->setParent(footer);
    sectionFooterView_ = footer;
    return footer;
}

ui::Button* RIntroduceController::enterButton() {
    if (enterButton_) return enterButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeFilledButton(QString::fromUtf8(account::kEnterButton),
                                             QRect(15, 30, width - 30, 47));
    button->setFontSize(15);
    button->setCornerRadius(3);
    connect(button, &QAbstractButton::clicked, this, [this] { clickEnterButton(); });
    enterButton_ = button;
    return button;
}

ui::Button* RIntroduceController::loginButton() {
    if (loginButton_) return loginButton_;
    const int width = ui::Screen::logicalSize().width();
    auto* button = account::makeLinkButton(QString::fromUtf8(account::kHaveAccountLink),
                                           QRect((width - 120) / 2, 140, 120, 30), Qt::white);
    connect(button, &QAbstractButton::clicked, this, [this] { clickLoginButton(); });
    loginButton_ = button;
    return button;
}

void RIntroduceController::clickEnterButton() {
    auto* nav = navigationController();
    if (!nav) return;
    auto* registry = new VARQRegistryViewController;
    registry->setLoginStyle(true);
    nav->pushViewController(registry, true);
}

void RIntroduceController::clickLoginButton() {
    if (auto* nav = navigationController()) nav->pushViewController(new RNewLoginController, true);
}

int RIntroduceController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

ui::TableViewCell* RIntroduceController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath) {
    auto* cell = table.dequeueReusableCell(QString::fromUtf8(RIntroduceCell::kReuseIdentifier));
    if (!cell) cell = new RIntroduceCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    return cell;
}

int RIntroduceController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return 410; }

int RIntroduceController::heightForFooterInSection(ui::TableView&, int) { return 220; }

std::unique_ptr<QWidget> RIntroduceController::viewForFooterInSection(ui::TableView&, int) {
    // The table owns the footer it is given; a later call builds a new one.
    return std::unique_ptr<QWidget>(sectionFooterView());
}

void RIntroduceController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

}  // namespace mirvale
