/*
 * An abstract view controller that lays two plain tables side by side under the navigation bar. It
 * acts as data source and delegate for both and tells them apart by pointer identity. viewDidLoad
 * builds the bar and tables, then calls the subclass's getDepartmentData, which must pass the
 * query's answer to showDepartments. showDepartments fills departments_, makes the first entry
 * departmentModel_ and emits departmentsLoaded. Tapping a left row swaps departmentModel_ and
 * reloads the right table; tapping a right row calls didChooseSubDepartment and then pops the
 * chooser.
 */
#include "widgets/TwoColumnDepartmentChooser.h"

#include <cmath>

#include "backend/Object.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/VARQChooseMinistrativeOfficeDetailCell.h"
#include "widgets/VARQChooseMinistrativeOfficeThemeCell.h"

namespace mirvale {

TwoColumnDepartmentChooser::TwoColumnDepartmentChooser(const char* title, QObject* parent)
    : VARQBaseViewController(parent), title_(title) {
    setHidesBottomBarWhenPushed(true);
}

TwoColumnDepartmentChooser::~TwoColumnDepartmentChooser() = default;

void TwoColumnDepartmentChooser::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // showDepartments appends, so departments_ is emptied before the query is made.
    departments_.clear();
    initNavigationBar();
    initThemeListTableView();
    initDetailListTableView();
    getDepartmentData();
}

void TwoColumnDepartmentChooser::initNavigationBar() {
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(title_));
}

void TwoColumnDepartmentChooser::initThemeListTableView() {
    const QSize screen = ui::Screen::logicalSize();
    auto* table = new ui::TableView(ui::TableView::Style::Plain, view());
    // At the default 375 by 667 screen, the left column is 100 points wide and the right one 275,
    // both as tall as the screen minus the navigation bar.
    table->setGeometry(0, 0, kThemeWidth, screen.height() - ui::NavigationBar::kHeight);
    table->setProperty("tag", kThemeTag);
    // The empty footer stops filler rows from showing below the last department.
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setBackgroundColor(VARQChooseMinistrativeOfficeThemeCell::kGroupedBackground);
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    themeListTableView_ = table;
}

void TwoColumnDepartmentChooser::initDetailListTableView() {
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

void TwoColumnDepartmentChooser::showDepartments(const QList<backend::ObjectPtr>& rows,
                                                 const backend::Error& error) {
    // On error, the lists and the selection stay as they were.
    if (error.isError()) {
        emit departmentsLoaded(false);
        return;
    }
    const QString modelName = QStringLiteral("VARQSubscribeDepartmentModel");
    for (const backend::ObjectPtr& row : rows) {
        // A record that does not map is left out rather than shown empty.
        auto model = VARQTranslatorHelper::translate<VARQSubscribeDepartmentModel>(row->dictionary(), modelName);
        if (!model) continue;
        model->departmentObject = row;
        departments_.append(model);
    }
    // With no departments, neither table is reloaded and nothing is selected, yet the load is
    // still reported as successful.
    if (!departments_.isEmpty()) {
        themeListTableView_->reloadData();
        // The first row is selected on screen, while departmentModel_ is set directly below rather
        // than through didSelectRowAtIndexPath.
        themeListTableView_->selectRowAtIndexPath(ui::IndexPath{0, 0}, true, ui::TableView::ScrollPosition::Top);
        departmentModel_ = departments_.first();
        detailListTableView_->reloadData();
    }
    emit departmentsLoaded(true);
}

// For example, a width of 375 gives 375 × 50 / 320 = 58.59, rounded up to 59; a width of 320 gives
// exactly 50.
int TwoColumnDepartmentChooser::rowHeight(int screenWidth) { return int(std::ceil(screenWidth * 50.0 / 320.0)); }

int TwoColumnDepartmentChooser::numberOfRowsInSection(ui::TableView& table, int) {
    if (isTheme(table)) return int(departments_.size());
    return departmentModel_ ? int(departmentModel_->subDepartments.size()) : 0;
}

ui::TableViewCell* TwoColumnDepartmentChooser::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    QString text;
    ui::TableViewCell* cell = nullptr;
    if (isTheme(table)) {
        auto* theme = qobject_cast<VARQChooseMinistrativeOfficeThemeCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQChooseMinistrativeOfficeThemeCell::kReuseIdentifier)));
        if (!theme) theme = new VARQChooseMinistrativeOfficeThemeCell;
        // value() yields a null pointer for an out-of-range row, leaving the text empty.
        text = departments_.value(indexPath.row) ? departments_[indexPath.row]->name : QString();
        theme->titleLabel()->setText(text);
        theme->titleLabel()->setAccessibleName(text);
        cell = theme;
    } else {
        auto* detail = qobject_cast<VARQChooseMinistrativeOfficeDetailCell*>(
            table.dequeueReusableCell(QString::fromUtf8(VARQChooseMinistrativeOfficeDetailCell::kReuseIdentifier)));
        if (!detail) detail = new VARQChooseMinistrativeOfficeDetailCell;
        // Out-of-range rows, or no selected department, give empty text.
        text = departmentModel_ ? departmentModel_->subDepartments.value(indexPath.row) : QString();
        detail->titleLabel()->setText(text);
        detail->titleLabel()->setAccessibleName(text);
        cell = detail;
    }
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setAccessibleName(text);
    return cell;
}

int TwoColumnDepartmentChooser::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return rowHeight(ui::Screen::logicalSize().width());
}

void TwoColumnDepartmentChooser::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (isTheme(table)) {
        // An out-of-range row leaves the selection unchanged.
        if (indexPath.row < 0 || indexPath.row >= departments_.size()) return;
        departmentModel_ = departments_[indexPath.row];
        detailListTableView_->reloadData();
        return;
    }
    ui::NavigationController* stack = navigationController();
    // A second tap while the chooser slides away chooses nothing more, and
    // its way back would take the screen below with it.
    if (stack && stack->topViewController() != this) return;
    // The choice needs a selected department and a row within its sub-departments.
    if (!departmentModel_ || indexPath.row < 0 || indexPath.row >= departmentModel_->subDepartments.size()) return;
    didChooseSubDepartment(indexPath.row);
    // Without a navigation controller, the subclass is still told of the choice, but the chooser
    // stays on screen.
    if (stack) stack->popViewController(true);
}

}  // namespace mirvale
