#include "chat/VARQConsultChooseDepartmentViewController.h"

#include <cmath>

#include "backend/Client.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "chat/ConsultTexts.h"
#include "patientside/VARQChooseMinistrativeOfficeDetailCell.h"
#include "patientside/VARQChooseMinistrativeOfficeThemeCell.h"
#include "records/RecordKeys.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQConsultChooseDepartmentViewController::VARQConsultChooseDepartmentViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQConsultChooseDepartmentViewController::~VARQConsultChooseDepartmentViewController() = default;

void VARQConsultChooseDepartmentViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    departments_.clear();
    initNavigationBar();
    initThemeListTableView();
    initDetailListTableView();
    getDepartmentData();
}

void VARQConsultChooseDepartmentViewController::initNavigationBar() {
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(consulttexts::kChooseDepartmentTitle));
}

void VARQConsultChooseDepartmentViewController::initThemeListTableView() {
    const QSize screen = ui::Screen::logicalSize();
    auto* table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setGeometry(0, 0, kThemeWidth, screen.height() - ui::NavigationBar::kHeight);
    table->setProperty("tag", kThemeTag);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setBackgroundColor(VARQChooseMinistrativeOfficeThemeCell::kGroupedBackground);
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    themeListTableView_ = table;
}

void VARQConsultChooseDepartmentViewController::initDetailListTableView() {
    const QSize screen = ui::Screen::logicalSize();
    auto* table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setGeometry(kThemeWidth, 0, screen.width() - kThemeWidth, screen.height() - ui::NavigationBar::kHeight);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setProperty("tag", kDetailTag);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setBackgroundColor(Qt::white);
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    detailListTableView_ = table;
}

void VARQConsultChooseDepartmentViewController::getDepartmentData() {
    auto* client = backend::Client::defaultClient();
    if (!client) return;
    QPointer<VARQConsultChooseDepartmentViewController> self(this);
    client->findObjects(backend::Query(QString::fromUtf8(keys::bookable::kClass)),
                        [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
                            if (!self) return;
                            if (error.isError()) {
                                emit self->departmentsLoaded(false);
                                return;
                            }
                            const QString modelName = QStringLiteral("VARQSubscribeDepartmentModel");
                            for (const backend::ObjectPtr& row : rows) {
                                // A record that does not map is left out rather than shown empty.
                                auto model = VARQTranslatorHelper::translate<VARQSubscribeDepartmentModel>(
                                    row->dictionary(), modelName);
                                if (!model) continue;
                                model->departmentObject = row;
                                self->departments_.append(model);
                            }
                            if (!self->departments_.isEmpty()) {
                                self->themeListTableView_->reloadData();
                                self->themeListTableView_->selectRowAtIndexPath(
                                    ui::IndexPath{0, 0}, true, ui::TableView::ScrollPosition::Top);
                                self->departmentModel_ = self->departments_.first();
                                self->detailListTableView_->reloadData();
                            }
                            emit self->departmentsLoaded(true);
                        });
}

int VARQConsultChooseDepartmentViewController::rowHeight(int screenWidth) {
    return int(std::ceil(screenWidth * 50.0 / 320.0));
}

int VARQConsultChooseDepartmentViewController::numberOfRowsInSection(ui::TableView& table, int) {
    if (isTheme(table)) return int(departments_.size());
    return departmentModel_ ? int(departmentModel_->subDepartments.size()) : 0;
}

ui::TableViewCell* VARQConsultChooseDepartmentViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    ui::IndexPath indexPath) {
    QString text;
    ui::TableViewCell* cell = nullptr;
    if (isTheme(table)) {
        auto* theme = qobject_cast<VARQChooseMinistrativeOfficeThemeCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQChooseMinistrativeOfficeThemeCell::kReuseIdentifier)));
        if (!theme) theme = new VARQChooseMinistrativeOfficeThemeCell;
        text = departments_.value(indexPath.row) ? departments_[indexPath.row]->name : QString();
        theme->titleLabel()->setText(text);
        theme->titleLabel()->setAccessibleName(text);
        cell = theme;
    } else {
        auto* detail = qobject_cast<VARQChooseMinistrativeOfficeDetailCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQChooseMinistrativeOfficeDetailCell::kReuseIdentifier)));
        if (!detail) detail = new VARQChooseMinistrativeOfficeDetailCell;
        text = departmentModel_ ? departmentModel_->subDepartments.value(indexPath.row) : QString();
        detail->titleLabel()->setText(text);
        detail->titleLabel()->setAccessibleName(text);
        cell = detail;
    }
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setAccessibleName(text);
    return cell;
}

int VARQConsultChooseDepartmentViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return rowHeight(ui::Screen::logicalSize().width());
}

void VARQConsultChooseDepartmentViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                                       ui::IndexPath indexPath) {
    if (isTheme(table)) {
        if (indexPath.row < 0 || indexPath.row >= departments_.size()) return;
        departmentModel_ = departments_[indexPath.row];
        detailListTableView_->reloadData();
        return;
    }
    ui::NavigationController* stack = navigationController();
    // A second tap while the chooser slides away chooses nothing more, and
    // its way back would take the screen below with it.
    if (stack && stack->topViewController() != this) return;
    if (!departmentModel_ || indexPath.row < 0 || indexPath.row >= departmentModel_->subDepartments.size()) return;
    if (block_) block_(departmentModel_->subDepartments[indexPath.row]);
    if (stack) stack->popViewController(true);
}

}  // namespace mirvale
