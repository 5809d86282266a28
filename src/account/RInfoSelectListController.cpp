#include "account/RInfoSelectListController.h"

#include "account/AccountTexts.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "records/CatalogueModels.h"
#include "records/RecordKeys.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace mirvale {

RInfoSelectListController::RInfoSelectListController(QObject* parent)
    : VARQBaseViewController(parent) {}

RInfoSelectListController::~RInfoSelectListController() = default;

void RInfoSelectListController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    tableView()->setParent(view());
    tableView()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(account::kSelectListTitle));
    models_.clear();
    titles_.clear();
    loadData();
}

void RInfoSelectListController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    tableView()->setGeometry(view()->rect());
}

ui::TableView* RInfoSelectListController::tableView() {
    if (!tableView_) {
        tableView_ = new ui::TableView(ui::TableView::Style::Plain);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->setTableFooterView(std::make_unique<QWidget>());
        tableView_->setAccessibleName(QString::fromUtf8(account::kSelectListTitle));
    }
    return tableView_;
}

void RInfoSelectListController::loadData() {
    if (type_ == QLatin1String(kTitleType)) {
        for (const char* title : account::kProfessionalTitles) titles_ << QString::fromUtf8(title);
        tableView()->reloadData();
        emit dataLoaded(true);
        return;
    }
    const bool departments = type_ == QLatin1String(kDepartmentType);
    if (!departments && type_ != QLatin1String(kHospitalType)) {
        emit dataLoaded(false);
        return;
    }
    const QString className = QString::fromUtf8(departments ? keys::department::kClass : keys::hospital::kClass);
    const QString modelName = departments ? QStringLiteral("RGeneralDepartmentModel")
                                          : QStringLiteral("RHospitalModel");
    QPointer<RInfoSelectListController> self(this);
    backend::Query(className).findObjectsInBackground(
        [self, modelName](const QList<backend::ObjectPtr>& objects, const backend::Error& error) {
            if (!self) return;
            if (error.isError()) {
                emit self->dataLoaded(false);
                return;
            }
            for (const backend::ObjectPtr& object : objects) {
                auto model = std::dynamic_pointer_cast<RBackendObjectModel>(
                    VARQTranslatorHelper::translateModelFromJSON(object->dictionary(), modelName));
                if (!model) continue;  // a row that does not map is left out
                model->setObject(object);
                self->models_.append(model);
            }
            self->tableView()->reloadData();
            emit self->dataLoaded(true);
        });
}

int RInfoSelectListController::rowCount() const {
    return static_cast<int>(type_ == QLatin1String(kTitleType) ? titles_.size() : models_.size());
}

QString RInfoSelectListController::rowText(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    if (type_ == QLatin1String(kTitleType)) return titles_.at(row);
    const MappingModelPtr& model = models_.at(row);
    if (auto department = std::dynamic_pointer_cast<RGeneralDepartmentModel>(model)) return department->name;
    if (auto hospital = std::dynamic_pointer_cast<RHospitalModel>(model)) return hospital->name;
    return {};
}

int RInfoSelectListController::numberOfRowsInSection(ui::TableView&, int) { return rowCount(); }

int RInfoSelectListController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    return kRowHeight;
}

ui::TableViewCell* RInfoSelectListController::cellForRowAtIndexPath(ui::TableView& table,
                                                                  ui::IndexPath indexPath) {
    const QString cellId = QString::fromUtf8(kCellId);
    ui::TableViewCell* cell = table.dequeueReusableCell(cellId);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, cellId);
        const int width = ui::Screen::logicalSize().width();
        auto* label = new ui::Label(cell->contentView());
        label->setObjectName(QStringLiteral("tag200"));
        label->setGeometry(kTextInset, 0, width - 2 * kTextInset, kRowHeight);
        label->setFontSize(kFontSize);
        label->setTextColor(palette::kTextSlate);
        auto* tick = new ui::ImageView(ui::Image::named(QString::fromUtf8(account::kTickImage)),
                                       cell->contentView());
        tick->setObjectName(QStringLiteral("tag300"));
        tick->setGeometry(QRect(QPoint(width - kTickRightInset, kTickTop), kTickSize));
        tick->setAccessibleName(QStringLiteral("已选择"));
    }
    const QString text = rowText(indexPath.row);
    auto* label = cell->contentView()->findChild<ui::Label*>(QStringLiteral("tag200"));
    auto* tick = cell->contentView()->findChild<ui::ImageView*>(QStringLiteral("tag300"));
    label->setText(text);
    label->setAccessibleName(text);
    tick->setVisible(!selectString_.isNull() && selectString_ == text);
    return cell;
}

void RInfoSelectListController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    if (row < 0 || row >= rowCount()) return;
    if (contentBlock_) {
        if (type_ == QLatin1String(kTitleType)) {
            contentBlock_(Choice(titles_.at(row)));
        } else {
            auto model = std::dynamic_pointer_cast<RBackendObjectModel>(models_.at(row));
            contentBlock_(Choice(model ? model->object() : backend::ObjectPtr()));
        }
    }
    if (auto* stack = navigationController()) stack->popViewController(true);
}

}  // namespace mirvale
