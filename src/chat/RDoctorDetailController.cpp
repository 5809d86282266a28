#include "chat/RDoctorDetailController.h"

#include "chat/ConsultTexts.h"
#include "chat/RDoctorDetailCell.h"
#include "chat/RDoctorDetailHeaderCell.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"
#include "widgets/GaplessSections.h"

namespace mirvale {

RDoctorDetailController::RDoctorDetailController(QObject* parent) : VARQBaseViewController(parent) {}

RDoctorDetailController::~RDoctorDetailController() = default;

void RDoctorDetailController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    tableView()->show();
    chatButton()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(consulttexts::kConsultTitle));
}

QString RDoctorDetailController::sampleIntroduction() {
    return QString::fromUtf8(consulttexts::kIntroductionSentence).repeated(10);
}

ui::TableView* RDoctorDetailController::tableView() {
    if (tableView_) return tableView_;
    const QSize screen = ui::Screen::logicalSize();
    auto* table = new ui::TableView(ui::TableView::Style::Grouped, view());
    table->setGeometry(0, 0, screen.width(), screen.height() - ui::NavigationBar::kHeight - kButtonBottomRoom);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setEstimatedRowHeight(120);
    table->setBackgroundColor(palette::kFormGrey);
    GaplessSections::apply(*table, screen.width());
    tableView_ = table;
    return table;
}

ui::Button* RDoctorDetailController::chatButton() {
    if (chatButton_) return chatButton_;
    const QSize screen = ui::Screen::logicalSize();
    auto* button = new ui::Button(ui::Button::Type::Custom, view());
    button->setGeometry(screen.width() / 2 - 100, screen.height() - ui::NavigationBar::kHeight - 40 - 10, 200, 40);
    button->setBackgroundColor(palette::kBrandBlue);
    button->setTitle(QString::fromUtf8(consulttexts::kWantConsultTitle));
    button->setTitleColor(Qt::white);
    button->setAccessibleName(QString::fromUtf8(consulttexts::kWantConsultTitle));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { clickChatButton(); });
    chatButton_ = button;
    return button;
}

std::unique_ptr<QWidget> RDoctorDetailController::viewForFooterInSection(ui::TableView&, int) {
    auto footer = std::make_unique<QWidget>();
    footer->setAutoFillBackground(true);
    QPalette p = footer->palette();
    p.setColor(QPalette::Window, palette::kFormGrey);
    footer->setPalette(p);
    return footer;
}

int RDoctorDetailController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.section == 0) return kHeaderRowHeight;
    return RDoctorDetailCell::rowHeight(sampleIntroduction(), ui::Screen::logicalSize().width());
}

ui::TableViewCell* RDoctorDetailController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    const auto setText = [](ui::Label* label, const QString& text) {
        label->setText(text);
        label->setAccessibleName(text);
    };
    if (indexPath.section == 0) {
        auto* cell = qobject_cast<RDoctorDetailHeaderCell*>(
            table.dequeueReusableCell(QString::fromUtf8(consulttexts::kDetailHeaderCellIdentifier)));
        if (!cell) cell = new RDoctorDetailHeaderCell;
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->portraitImageView()->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kDoctorPlaceholder)));
        setText(cell->nameLabel(), QString::fromUtf8(consulttexts::kSampleDoctorName));
        setText(cell->departmentLabel(), QString::fromUtf8(consulttexts::kSampleDepartment));
        setText(cell->positionLabel(), QString::fromUtf8(consulttexts::kSampleLevel));
        setText(cell->locationLabel(), QString::fromUtf8(consulttexts::kSampleHospital));
        setText(cell->serviceNumberLabel(), QString::fromUtf8(consulttexts::kSampleServiceNumber));
        cell->setAccessibleName(QString::fromUtf8(consulttexts::kSampleDoctorName));
        return cell;
    }
    auto* cell = qobject_cast<RDoctorDetailCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kDetailCellIdentifier)));
    if (!cell) cell = new RDoctorDetailCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    setText(cell->tipLabel(), QString::fromUtf8(consulttexts::kIntroductionTip));
    setText(cell->describeLabel(), sampleIntroduction());
    cell->setAccessibleName(QString::fromUtf8(consulttexts::kIntroductionTip));
    return cell;
}

void RDoctorDetailController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

}  // namespace mirvale
