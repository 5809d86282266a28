/*
 * Runs the booking form, a two-section table. The choice section has patient, hospital,
 * department, day, card number, card phone and illness rows, and each row opens a chooser or
 * editor. Each chooser's callback stores the result and reloads only that row. The doctor section
 * holds a switch, plus a name row whose presence follows the size of optionArr_. Submitting checks
 * login, membership and every field, then dims the window and drops a confirmation sheet.
 * Confirming builds a backend order, saves it in the background, and pushes the order detail on
 * success. Callbacks hold the controller through a QPointer, so they do nothing once it is gone.
 */
#include "patientside/VARQSubscribeViewController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "backend/Object.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQChooseMinistrativeOfficeViewController.h"
#include "patientside/VARQChoseHospitalViewController.h"
#include "patientside/VARQSubscribeDetailViewController.h"
#include "patientside/VARQSubscribeDoctorNameTableViewCell.h"
#include "patientside/VARQSubscribeOptionTableViewCell.h"
#include "patientside/VARQSubscribeTableViewCell.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/ScreenFactories.h"
#include "shell/StringRegular.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "shell/VARQAlertController.h"
#include "shell/VARQAppNavigator.h"
#include "shell/VARQApplyForMemberViewController.h"
#include "shell/VARQNavigationController.h"
#include "shell/VARQTabbarController.h"
#include "shell/VARQWebViewController.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/KeyboardService.h"
#include "ui/LayerEffect.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "widgets/VARQSubcribeTableHeadView.h"

namespace mirvale {

// The dimming layer under the sheet: a tap on it sends the sheet up.
class VARQSubscribeViewController::Mask : public QWidget {
public:
    // The mask keeps the tap callback and calls it from its mouse release handler.
    Mask(QWidget* parent, std::function<void()> tapped) : QWidget(parent), tapped_(std::move(tapped)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // kMaskAlpha is a fraction turned into an 8-bit alpha. A fraction of 0.4, for example,
        // would give 102.
        p.fillRect(rect(), QColor(0, 0, 0, qRound(kMaskAlpha * 255)));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a release inside the mask counts, so a press dragged off the mask and released
        // outside does not close the sheet.
        if (rect().contains(event->position().toPoint()) && tapped_) tapped_();
    }

private:
    std::function<void()> tapped_;
};

VARQSubscribeViewController::VARQSubscribeViewController(QObject* parent) : VARQBaseViewController(parent) {}

// data() is null if the window already destroyed a widget, and deleting null does nothing.
VARQSubscribeViewController::~VARQSubscribeViewController() {
    // The mask and the sheet live in the window, above every screen: they go with the form.
    delete maskView_.data();
    delete checkInformationView_.data();
}

void VARQSubscribeViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    // One entry means only the switch row is present. switchDoctorOption adds a second entry for
    // the name row and removes it again.
    optionArr_ = {QStringLiteral("1")};
    initNavagationBar();
    initTableView();
    // If the view has no host window yet, initMaskView returns without a mask. viewDidAppear and
    // submitTheBooking call it again.
    initMaskView();
}

void VARQSubscribeViewController::initNavagationBar() {
    setTitle(QString::fromUtf8(patientside::kSubscribeTitle));
    addRightBarButtonItemWithText(QString::fromUtf8(patientside::kApplyMember), std::nullopt);
    addLeftBarButtonItemWithPersonalCenter();
}

void VARQSubscribeViewController::initTableView() {
    const QSize screen = ui::Screen::logicalSize();
    // Sized to the view again at each layout: a tab bar below takes its own
    // room from the view, and without one the rows and the submit button have it.
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kFormGrey);

    // The footer is built here and then handed to the table, which owns it.
    auto footer = std::make_unique<VARQSubcribeTableFootView>();
    footer->resize(screen.width(), VARQSubcribeTableFootView::kHeight);
    footer->subcribeButon()->setBackgroundColor(palette::kBrandBlue);
    // Every callback checks this QPointer, so a click after the controller is destroyed does
    // nothing.
    QPointer<VARQSubscribeViewController> self(this);
    footer->setSubmitTheBooking([self] {
        if (self) self->submitTheBooking();
    });
    // The raw pointer is taken before std::move, because after the move the unique_ptr is empty.
    footView_ = footer.get();
    table->setTableFooterView(std::move(footer));

    auto header = std::make_unique<VARQSubcribeTableHeadView>();
    header->resize(screen.width(), kBannerHeaderHeight);
    header->setTitleString(QString::fromUtf8(patientside::kBannerText));
    header->setButtonCallBack([self] {
        // The rules page opens only while the controller exists and sits in a navigation stack.
        if (!self || !self->navigationController()) return;
        auto* rules = new VARQWebViewController;
        rules->setNavigationTitle(QString::fromUtf8(patientside::kRulesTitle));
        rules->setUrl(AppSettings::current().webHost + QString::fromUtf8(patientside::kRulesPage));
        rules->setHidesBottomBarWhenPushed(true);
        self->navigationController()->pushViewController(rules, true);
    });
    table->setTableHeaderView(std::move(header));
    table->show();
    tableView_ = table;
}

// The view's own window comes first. Before the view is in a window, the HUD helper's window is
// used.
QWidget* VARQSubscribeViewController::hostWindow() const {
    if (ui::Window* w = window()) return w;
    return HudHelper::getInstance().window();
}

void VARQSubscribeViewController::initMaskView() {
    QWidget* host = hostWindow();
    // This runs at most once per mask. Later calls return at once, and so does a call with no
    // host, which is retried later.
    if (maskView_ || !host) return;
    QPointer<VARQSubscribeViewController> self(this);
    auto* mask = new Mask(host, [self] {
        if (self) self->removeMaskView();
    });
    // The mask covers the host's whole rect as it is now and stays hidden until a booking is
    // submitted.
    mask->setGeometry(host->rect());
    mask->hide();
    maskView_ = mask;
}

void VARQSubscribeViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // This re-sizes the table to the view at every layout, as the comment in initTableView
    // describes.
    if (tableView_) tableView_->setGeometry(view()->rect());
}

void VARQSubscribeViewController::viewDidAppear(bool animated) {
    VARQBaseViewController::viewDidAppear(animated);
    // The user record is read again on each appearance, so submitTheBooking checks the record as
    // it is now.
    loadUserInformation();
    initMaskView();
    initCheckInformationView();
}

void VARQSubscribeViewController::loadUserInformation() {
    const backend::ObjectPtr record = VARQAPPContext::sharedAppContext().currentUserInformation();
    // With no current record the model is null, and submitTheBooking then shows the not-member
    // alert.
    userInformationModel_ = record ? VARQTranslatorHelper::translate<VARQUserInformationModel>(
                                         record->dictionary(), QStringLiteral("VARQUserInformationModel"))
                                   : nullptr;
}

// Gives 0 until the sheet has been created.
int VARQSubscribeViewController::sheetHeight() const {
    return checkInformationView_ ? checkInformationView_->height() : 0;
}

void VARQSubscribeViewController::initCheckInformationView() {
    QWidget* host = hostWindow();
    // The sheet is created once per controller, and only when a host window exists.
    if (checkInformationView_ || !host) return;
    auto* sheet = new VARQCheckInformationView(host);
    const int w = VARQCheckInformationView::kWidth;
    const int h = VARQCheckInformationView::kHeight;
    const int screenWidth = ui::Screen::logicalSize().width();
    // Centred, a little wider than laid out, parked just above the screen.
    sheet->setGeometry(screenWidth / 2 - w / 2 - kSheetWiden / 2, -10 - h, w + kSheetWiden, h);
    ui::LayerEffect::Shadow shadow;
    shadow.color = Qt::black;
    shadow.opacity = kSheetShadowOpacity;
    shadow.radius = kSheetShadowRadius;
    ui::LayerEffect::of(sheet)->setShadow(shadow);
    QPointer<VARQSubscribeViewController> self(this);
    // Cancel first stores the typed doctor name, then flies the sheet out and hides the mask.
    sheet->setCancelAction([self] {
        if (!self) return;
        self->textFieldResignFirstResponder();
        self->removeMaskView();
    });
    sheet->setConfirmAction([self] {
        if (self) self->confirmBooking();
    });
    // A tap on the sheet's tapped signal also sends the sheet away.
    connect(sheet, &VARQCheckInformationView::tapped, this, [this] { removeMaskView(); });
    // The sheet stays hidden until performFlyAnimation first shows it.
    sheet->hide();
    checkInformationView_ = sheet;
}

// Only the top edge moves, so that the sheet's vertical centre lands on centreY. For example, a
// 300-high sheet with centreY 200 gets top 50.
void VARQSubscribeViewController::moveSheetCentre(double centreY) {
    if (!checkInformationView_) return;
    QRect frame = checkInformationView_->geometry();
    frame.moveTop(qRound(centreY - frame.height() / 2.0));
    checkInformationView_->setGeometry(frame);
}

void VARQSubscribeViewController::performFlyAnimation() {
    if (!checkInformationView_) return;
    VARQCheckInformationView* sheet = checkInformationView_;
    // The sheet shows what the order will hold.
    VARQCheckInformationView::setLine(sheet->doctor(), doctorName_.value_or(QString()));
    VARQCheckInformationView::setLine(sheet->hospital(), hospitalModel_ ? hospitalModel_->name : QString());
    VARQCheckInformationView::setLine(
        sheet->date(), calendarModel_ ? QString::fromUtf8(patientside::kSheetDayFormat)
                                            .arg(calendarModel_->year)
                                            .arg(calendarModel_->month)
                                            .arg(calendarModel_->day)
                                      : QString());
    VARQCheckInformationView::setLine(sheet->patient(), patientModel_ ? patientModel_->patientName : QString());
    VARQCheckInformationView::setLine(sheet->tel(), patientModel_ ? patientModel_->patientPhoneNumber : QString());
    VARQCheckInformationView::setLine(sheet->idCard(), patientModel_ ? patientModel_->patientIDNumber : QString());
    sheet->show();
    sheet->raise();
    const double screenHeight = ui::Screen::logicalSize().height();
    const double from = -screenHeight;
    // The centre travels from one screen height above the top to the middle of the screen. On a
    // 667-high screen that is from -667 to 333.5, and progress 0.5 gives -166.75.
    const double to = screenHeight / 2;
    moveSheetCentre(from);
    QPointer<VARQSubscribeViewController> self(this);
    ui::Animation::runSpring(sheet, QStringLiteral("position"), {20, 10}, [self, from, to](double progress) {
        if (self) self->moveSheetCentre(from + (to - from) * progress);
    });
    // The sheet starts at half opacity and fades to full while it falls.
    ui::Animation::setOpacity(sheet, 0.5);
    ui::Animation::animateOpacity(sheet, 1.0, ui::seconds(kSheetOpacitySeconds));
    // The turn plays together with the drop.
    turnSheet();
}

void VARQSubscribeViewController::performFlyOutAnimation() {
    if (!checkInformationView_) return;
    VARQCheckInformationView* sheet = checkInformationView_;
    // The fly-out starts from wherever the centre is now, even partway through a fly-in.
    const double from = sheet->geometry().center().y();
    const double to = -double(ui::Screen::logicalSize().height());
    QPointer<VARQSubscribeViewController> self(this);
    QPointer<VARQCheckInformationView> parked(sheet);
    ui::Animation::runSpring(
        sheet, QStringLiteral("position"), {20, 10},
        [self, from, to](double progress) {
            if (self) self->moveSheetCentre(from + (to - from) * progress);
        },
        [parked](bool finished) {
            // Parked above the screen, the sheet is out of sight and out of
            // the screen readers' way until it drops in again.
            if (finished && parked) parked->hide();
        });
    // Leaving uses the same half-to-full fade as arriving.
    ui::Animation::setOpacity(sheet, 0.5);
    ui::Animation::animateOpacity(sheet, 1.0, ui::seconds(kSheetOpacitySeconds));
    turnSheet();
}

void VARQSubscribeViewController::turnSheet() {
    if (!checkInformationView_) return;
    // The sheet snaps to kSheetTurnDegrees, then turns back to upright over kSheetTurnSeconds.
    ui::Animation::setRotation(checkInformationView_, kSheetTurnDegrees);
    ui::Animation::animateRotation(checkInformationView_, 0, ui::seconds(kSheetTurnSeconds));
}

void VARQSubscribeViewController::removeMaskView() {
    // The sheet is animated out while the mask disappears at once, without a fade.
    performFlyOutAnimation();
    if (maskView_) maskView_->hide();
}

QDateTime VARQSubscribeViewController::dates() const {
    // With no day chosen, this returns a default, invalid QDateTime.
    if (!calendarModel_) return {};
    return calendarModel_->date();
}

QUrl VARQSubscribeViewController::membershipPageUrl() const {
    QString address = AppSettings::current().webHost + QString::fromUtf8(patientside::kApplyPage);
    // With no user record or no phone number, the address has no query.
    const QString number = userInformationModel_ ? userInformationModel_->patientPhoneNumber : QString();
    // The number is data, not part of the address: percent-encoded.
    if (!number.isEmpty())
        address += QString::fromUtf8(patientside::kApplyPageIdQuery) + QString::fromLatin1(QUrl::toPercentEncoding(number));
    // StrictMode makes a malformed address give an invalid QUrl instead of being repaired.
    return QUrl(address, QUrl::StrictMode);
}

void VARQSubscribeViewController::navigationRightButtonAction(QObject*) {
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    // The membership page receives the fully encoded text of the address.
    auto* page = new VARQApplyForMemberViewController(membershipPageUrl().toString(QUrl::FullyEncoded));
    page->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(page, true);
}

void VARQSubscribeViewController::gotoPersonalCenter() { openPatientPersonalCenter(navigationController()); }

void VARQSubscribeViewController::presentLogin() {
    VARQAppNavigator::sharedInstance().presentLoginViewControllerWithCurrentNavigationController(
        navigationController());
}

void VARQSubscribeViewController::initAlertView() {
    QPointer<VARQSubscribeViewController> self(this);
    presentViewController(
        new VARQAlertController(QString::fromUtf8(patientside::kNotMember),
                                {VARQAlertItem::itemWithTitle(QString::fromUtf8(patientside::kApplyMember),
                                                              [self] {
                                                                  // Apply opens the same membership page as the right
                                                                  // bar button.
                                                                  if (self) self->navigationRightButtonAction(nullptr);
                                                              },
                                                              0),
                                 VARQAlertItem::itemWithTitle(QString::fromUtf8(patientside::kLookAgain),
                                                              [self] {
                                                                  // Look again only stores the typed name and closes
                                                                  // the keyboard.
                                                                  if (self) self->textFieldResignFirstResponder();
                                                              },
                                                              1)}),
        true);
}

QWidget* VARQSubscribeViewController::doctorNameCell() const {
    // The name row exists only when optionArr_ holds two entries. Otherwise this returns null
    // without asking the table.
    if (!tableView_ || optionArr_.size() < 2) return nullptr;
    return tableView_->cellForRowAtIndexPath({kDoctorSection, kDoctorNameRow});
}

void VARQSubscribeViewController::textFieldResignFirstResponder() {
    // Any other kind of cell, or none, gives null, and the method then does nothing.
    auto* cell = qobject_cast<VARQSubscribeDoctorNameTableViewCell*>(doctorNameCell());
    if (!cell) return;
    // Ending the editing takes what the field holds.
    doctorName_ = cell->inputDoctorNameTF()->text();
    cell->inputDoctorNameTF()->resignFirstResponder();
}

void VARQSubscribeViewController::reloadRow(int section, int row) {
    // Reloading asks cellForRowAtIndexPath again for that row, so it shows the newly stored value.
    if (tableView_) tableView_->reloadRowsAtIndexPaths({{section, row}});
}

void VARQSubscribeViewController::choosePatient(const std::shared_ptr<RSubscribePatientModel>& model) {
    patientModel_ = model;
    reloadRow(kChoiceSection, kPatientRow);
}

void VARQSubscribeViewController::chooseHospital(const std::shared_ptr<VARQSubscribeHospitalsModel>& model) {
    // Another hospital's departments are not this one's: the department goes.
    const bool changed = !hospitalModel_ || !model || !hospitalModel_->object() || !model->object() ||
                         hospitalModel_->object()->objectId() != model->object()->objectId();
    hospitalModel_ = model;
    if (changed) {
        departmentModel_.reset();
        subDepartment_.clear();
        reloadRow(kChoiceSection, kDepartmentRow);
    }
    reloadRow(kChoiceSection, kHospitalRow);
}

void VARQSubscribeViewController::chooseDepartment(const std::shared_ptr<VARQSubscribeDepartmentModel>& model,
                                                   int index) {
    departmentModel_ = model;
    // QList::value gives an empty string for an index out of range, so a bad index clears the
    // sub-department text.
    subDepartment_ = model ? model->subDepartments.value(index) : QString();
    reloadRow(kChoiceSection, kDepartmentRow);
}

void VARQSubscribeViewController::chooseDay(const CalendarDayPtr& day) {
    calendarModel_ = day;
    // date_ is the row text that firstFailedCheck requires. calendarModel_ is kept for dates() and
    // the sheet.
    date_ = day ? std::optional<QString>(
                      QString::fromUtf8(patientside::kBookingDayFormat).arg(day->year).arg(day->month).arg(day->day))
                : std::nullopt;
    reloadRow(kChoiceSection, kDayRow);
}

void VARQSubscribeViewController::setSeeDoctorNumber(const QString& text) {
    seeDoctorNumber_ = text;
    reloadRow(kChoiceSection, kCardNumberRow);
}

void VARQSubscribeViewController::setSeeDoctorPhone(const QString& text) {
    seeDoctorPhone_ = text;
    reloadRow(kChoiceSection, kCardPhoneRow);
}

void VARQSubscribeViewController::setIllnessInfo(const QString& text) {
    illnessInfo_ = text;
    reloadRow(kChoiceSection, kIllnessRow);
}

void VARQSubscribeViewController::switchDoctorOption(bool on) {
    // The size checks keep repeated toggles from inserting or deleting the name row twice.
    if (on && optionArr_.size() == 1) {
        optionArr_.insert(kDoctorNameRow, QStringLiteral("2"));
        tableView_->insertRowsAtIndexPaths({{kDoctorSection, kDoctorNameRow}}, ui::TableView::RowAnimation::None);
    } else if (!on && optionArr_.size() == 2) {
        optionArr_.removeAt(kDoctorNameRow);
        tableView_->deleteRowsAtIndexPaths({{kDoctorSection, kDoctorNameRow}}, ui::TableView::RowAnimation::None);
        // Switching off also drops the typed name, so the sheet no longer shows it.
        doctorName_ = QString();
    }
    // isOn_ lets a reused switch cell show the right state.
    isOn_ = on;
}

int VARQSubscribeViewController::numberOfSectionsInTableView(ui::TableView&) { return kSectionCount; }

int VARQSubscribeViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // The choice section has one row per kChoiceRows entry. The doctor section has 1 or 2 rows,
    // following optionArr_.
    return section == kChoiceSection ? int(std::size(patientside::kChoiceRows)) : int(optionArr_.size());
}

ui::TableViewCell* VARQSubscribeViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    QPointer<VARQSubscribeViewController> self(this);
    if (indexPath.section == kChoiceSection) {
        // The static_cast relies on each reuse identifier being used only by its own cell class.
        auto* cell = static_cast<VARQSubscribeTableViewCell*>(
            table.dequeueReusableCell(QString::fromUtf8(patientside::kChoiceCellId)));
        if (!cell) cell = new VARQSubscribeTableViewCell;
        QString value;
        switch (indexPath.row) {
        case kPatientRow: value = patientModel_ ? patientModel_->patientName : QString(); break;
        case kHospitalRow: value = hospitalModel_ ? hospitalModel_->name : QString(); break;
        case kDepartmentRow: value = subDepartment_; break;
        case kDayRow: value = date_.value_or(QString()); break;
        case kCardNumberRow: value = seeDoctorNumber_.value_or(QString()); break;
        case kCardPhoneRow: value = seeDoctorPhone_.value_or(QString()); break;
        case kIllnessRow: value = illnessInfo_.value_or(QString()); break;
        default: break;
        }
        // The clamp keeps the index inside kChoiceRows, so an unexpected row takes the nearest
        // entry's title and image.
        const auto& row = patientside::kChoiceRows[std::clamp(indexPath.row, int(kPatientRow), int(kIllnessRow))];
        cell->setRow(QString::fromUtf8(row.title), QString::fromUtf8(row.image), value);
        return cell;
    }
    if (indexPath.row == kDoctorSwitchRow) {
        auto* cell = static_cast<VARQSubscribeOptionTableViewCell*>(
            table.dequeueReusableCell(QString::fromUtf8(patientside::kOptionCellId)));
        if (!cell) cell = new VARQSubscribeOptionTableViewCell;
        cell->headImg()->setImage(ui::Image::named(QString::fromUtf8(patientside::kOptionImage)));
        // The old callback is cleared before setChecked. Restoring isOn_ on a reused cell then
        // cannot reach switchDoctorOption and insert or delete rows while a cell is being built.
        cell->setIsInputDoctorName({});
        cell->switchButton()->setChecked(isOn_);
        cell->setIsInputDoctorName([self](bool on) {
            if (self) self->switchDoctorOption(on);
        });
        cell->titleLabel()->setText(QString::fromUtf8(patientside::kDoctorOption));
        cell->titleLabel()->setAccessibleName(cell->titleLabel()->text());
        cell->switchButton()->setAccessibleName(cell->titleLabel()->text());
        return cell;
    }
    auto* cell = static_cast<VARQSubscribeDoctorNameTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(patientside::kDoctorNameCellId)));
    if (!cell) cell = new VARQSubscribeDoctorNameTableViewCell;
    cell->setProperty("tag", kDoctorNameTag);
    ui::TextField* field = cell->inputDoctorNameTF();
    // A reused cell shows the stored name, not whatever the cell last held.
    field->setText(doctorName_.value_or(QString()));
    field->setShouldBeginEditingHandler([](ui::TextField&) { return true; });
    // What is typed is kept as it is typed: the row may scroll away (and its
    // cell be reused) before editing ends.
    field->setDidChangeHandler([self](ui::TextField& f) {
        if (self) self->doctorName_ = f.text();
    });
    field->setDidEndEditingHandler([self](ui::TextField& f) {
        if (self) self->doctorName_ = f.text();
    });
    // Return stores the name and closes the keyboard.
    field->setShouldReturnHandler([self](ui::TextField&) {
        if (self) self->textFieldResignFirstResponder();
        return true;
    });
    return cell;
}

// Every section has the same gap above it, drawn by the empty header widget below.
int VARQSubscribeViewController::heightForHeaderInSection(ui::TableView&, int) { return kSectionHeaderHeight; }

std::unique_ptr<QWidget> VARQSubscribeViewController::viewForHeaderInSection(ui::TableView&, int) {
    return std::make_unique<QWidget>();
}

int VARQSubscribeViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

void VARQSubscribeViewController::openCalendar() {
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    // A picker that was closed is gone with its stack's screens; a new one
    // opens on the month the last one showed. It reports its months only
    // once it shows that month: its first filling starts on this month and
    // would otherwise overwrite the one remembered.
    const bool made = !chvc_;
    // The picker is reused while chvc_ still points to it and is made again after it is gone.
    if (made) {
        chvc_ = new CalendarHomeViewController;
        chvc_->setCalendartitle(QString::fromUtf8(patientside::kCalendarTitle));
    }
    QPointer<VARQSubscribeViewController> self(this);
    // The day callback and the bookable range are set again on each open, whether the picker is
    // new or reused.
    chvc_->setCalendarblock([self](const CalendarDayPtr& day) {
        if (self) self->chooseDay(day);
    });
    chvc_->setAirPlaneToDay(patientside::kBookableDays, std::nullopt);
    chvc_->setIndex(calendarIndex_);
    if (made) {
        // The index connection is made only for a new picker, so reopening the same picker does
        // not stack connections.
        connect(chvc_.data(), &CalendarViewController::indexChanged, this,
                [this](int index) { calendarIndex_ = index; });
    }
    stack->pushViewController(chvc_, true);
}

void VARQSubscribeViewController::openTextInput(int row) {
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    QPointer<VARQSubscribeViewController> self(this);
    // The illness text gets its own editor with a character limit. The card number and card phone
    // share the plain editor below.
    if (row == kIllnessRow) {
        auto* editor = new RPatientDescribeController;
        editor->setContent(illnessInfo_.value_or(QString()));
        editor->setTotalCount(patientside::kIllnessLimit);
        editor->setTitle(QString::fromUtf8(patientside::kChoiceRows[kIllnessRow].title));
        editor->setPlaceHolder(QString::fromUtf8(patientside::kIllnessPlaceholder));
        editor->setContentBlock([self](const QString& text) {
            if (self) self->setIllnessInfo(text);
        });
        stack->pushViewController(editor, true);
        return;
    }
    auto* editor = new RInputTextController;
    editor->setTitle(QString::fromUtf8(patientside::kChoiceRows[row].title));
    // The editor opens with the row's current text, or empty if none was entered.
    editor->setContent((row == kCardNumberRow ? seeDoctorNumber_ : seeDoctorPhone_).value_or(QString()));
    editor->setContentBlock([self, row](const QString& text) {
        if (!self) return;
        // row is captured by value and chooses which field the returned text goes to.
        if (row == kCardNumberRow) self->setSeeDoctorNumber(text);
        else self->setSeeDoctorPhone(text);
    });
    stack->pushViewController(editor, true);
}

void VARQSubscribeViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // Ending the name editing first keeps a typed name when a tap moves to another screen.
    textFieldResignFirstResponder();
    // Rows in the doctor section need nothing more: the switch and the field handle themselves.
    if (indexPath.section != kChoiceSection) return;
    ui::NavigationController* stack = navigationController();
    if (!stack) return;
    QPointer<VARQSubscribeViewController> self(this);
    switch (indexPath.row) {
    case kPatientRow:
        // Choosing a patient needs a signed-in user, so without one the login screen opens
        // instead.
        if (!VARQAPPContext::sharedAppContext().currentUser()) {
            presentLogin();
            return;
        }
        openFamilyMemberPicker(stack, patientModel_, [self](std::shared_ptr<RSubscribePatientModel> model) {
            if (self) self->choosePatient(model);
        });
        break;
    case kHospitalRow: {
        auto* chooser = new VARQChoseHospitalViewController;
        chooser->setHospital([self](const std::shared_ptr<VARQSubscribeHospitalsModel>& model) {
            if (self) self->chooseHospital(model);
        });
        stack->pushViewController(chooser, true);
        break;
    }
    case kDepartmentRow: {
        // Departments belong to a hospital, so without a named hospital only a HUD message
        // appears.
        if (!hospitalModel_ || hospitalModel_->name.isEmpty()) {
            HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(patientside::kChooseHospitalFirst),
                                                   patientside::kBookingCheckSeconds);
            return;
        }
        auto* chooser = new VARQChooseMinistrativeOfficeViewController;
        chooser->setMinistrativeOffice([self](const std::shared_ptr<VARQSubscribeDepartmentModel>& model, int index) {
            if (self) self->chooseDepartment(model, index);
        });
        // The chooser is given the chosen hospital, whose departments it offers.
        chooser->setHospitalModel(hospitalModel_);
        stack->pushViewController(chooser, true);
        break;
    }
    case kDayRow: openCalendar(); break;
    case kCardNumberRow:
    case kCardPhoneRow:
    case kIllnessRow: openTextInput(indexPath.row); break;
    default: break;
    }
}

// Runs the checks in order and returns the message of the first one that fails, or an empty string
// when all pass. userInformationModel_ must be non-null, which submitTheBooking checks first.
QString VARQSubscribeViewController::firstFailedCheck() const {
    const auto& u = userInformationModel_;
    using namespace patientside;
    if (u->patientName.isEmpty() || u->patientPhoneNumber.isNull() || u->patientIDNumber.isNull())
        return QString::fromUtf8(kVisitIncomplete);
    if (u->name.isEmpty() || u->sex.isEmpty() || !u->birthday.isValid() || u->isMarried.isEmpty())
        return QString::fromUtf8(kHealthIncomplete);
    if (!patientModel_ || patientModel_->patientName.isNull()) return QString::fromUtf8(kNoPatient);
    if (!hospitalModel_ || hospitalModel_->name.isNull()) return QString::fromUtf8(kNoHospital);
    if (!departmentModel_ || departmentModel_->name.isNull()) return QString::fromUtf8(kNoDepartment);
    if (!date_) return QString::fromUtf8(kNoDay);
    // The card number only has to be present. The card phone must also pass
    // StringRegular::validateMobile.
    if (!seeDoctorNumber_) return QString::fromUtf8(kNoCardNumber);
    if (!seeDoctorPhone_) return QString::fromUtf8(kNoCardPhone);
    if (!StringRegular::validateMobile(*seeDoctorPhone_)) return QString::fromUtf8(kBadCardPhone);
    if (!illnessInfo_) return QString::fromUtf8(kNoIllness);
    return {};
}

void VARQSubscribeViewController::submitTheBooking() {
    // One booking at a time: the button waits for the save it started.
    if (isRequestRunning()) return;
    if (!VARQAPPContext::sharedAppContext().currentUser()) {
        presentLogin();
        return;
    }
    // A missing record, or one with an empty type, is treated as not a member, and the alert
    // offers to apply.
    if (!userInformationModel_ || userInformationModel_->type.isEmpty()) {
        initAlertView();
        textFieldResignFirstResponder();
        return;
    }
    const QString failed = firstFailedCheck();
    if (!failed.isEmpty()) {
        HudHelper::getInstance().showHudOnView(view(), failed, patientside::kBookingCheckSeconds);
        textFieldResignFirstResponder();
        return;
    }
    // Editing ends first, so the sheet shows the doctor the order will name.
    textFieldResignFirstResponder();
    // The mask and sheet are created here if no host window existed earlier. Each call returns at
    // once when its widget already exists.
    initMaskView();
    initCheckInformationView();
    // The mask is raised first, and performFlyAnimation raises the sheet after it, so the sheet
    // ends up above the mask.
    if (maskView_) {
        maskView_->show();
        maskView_->raise();
    }
    performFlyAnimation();
}

void VARQSubscribeViewController::confirmBooking() {
    // A second confirm while the save runs is ignored.
    if (isRequestRunning()) return;
    textFieldResignFirstResponder();
    // The sheet flies out and the mask hides before the order is built.
    removeMaskView();
    using namespace keys::order;
    const auto str = [](const char* key) { return QString::fromUtf8(key); };
    backend::ObjectPtr order = backend::Object::objectWithClassName(str(kClass));
    // The expected time comes from the chosen day.
    order->setObject(dates(), str(kExpectedTime));
    // The doctor is written whenever doctorName_ has been assigned, including the empty text left
    // by switching off.
    if (doctorName_) order->setObject(*doctorName_, str(kExpectedDoctor));
    if (hospitalModel_ && hospitalModel_->object()) order->setObject(hospitalModel_->object(), str(kHospital));
    if (departmentModel_ && departmentModel_->departmentObject)
        order->setObject(departmentModel_->departmentObject, str(kDepartment));
    if (patientModel_) {
        order->setObject(patientModel_->patientName, str(kPatientName));
        order->setObject(patientModel_->patientIDNumber, str(kIdNumber));
        order->setObject(patientModel_->patientPhoneNumber, str(kPhoneNumber));
    }
    // Text fields never entered are stored as empty strings.
    order->setObject(illnessInfo_.value_or(QString()), str(kIllnessInfo));
    order->setObject(seeDoctorPhone_.value_or(QString()), str(kSeeDoctorPhone));
    order->setObject(seeDoctorNumber_.value_or(QString()), str(kSeeDoctorNumber));
    // The order is linked to the current user's record when one exists.
    if (const backend::ObjectPtr owner = VARQAPPContext::sharedAppContext().currentUserInformation())
        order->setObject(owner, str(kOwner));
    // beginRequest comes before the save, so a repeated submit or confirm returns early until the
    // callback ends the request.
    beginRequest();
    QPointer<VARQSubscribeViewController> self(this);
    order->saveInBackground([self](bool succeeded, const backend::Error&) {
        if (!self) return;
        self->endRequest();
        if (!succeeded) {
            // The form keeps every value; the user may submit again.
            HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(patientside::kSaveFailed),
                                                   patientside::kBookingCheckSeconds);
            // On failure the HUD shows and listeners are told the save did not succeed.
            emit self->orderSaved(false);
            return;
        }
        // The detail screen opens only inside a navigation stack, but orderSaved(true) is emitted
        // either way.
        if (ui::NavigationController* stack = self->navigationController()) {
            auto* detail = new VARQSubscribeDetailViewController;
            detail->setSubscribeType(VARQSubscribeDetailViewController::ByOwner);
            stack->pushViewController(detail, true);
        }
        emit self->orderSaved(true);
    });
}

void VARQSubscribeViewController::keyboardWillShow(const ui::Notification& notification) {
    if (!tableView_) return;
    const ui::KeyboardInfo info = ui::KeyboardService::infoFrom(notification);
    // The keyboard height is taken as at least kKeyboardMinimum and rounded up. For example, 291.5
    // becomes 292.
    const int h = int(std::ceil(std::max<double>(info.endFrame.height(), kKeyboardMinimum)));
    tableView_->setScrollEnabled(true);
    QMargins inset = tableView_->contentInset();
    // The bottom inset lets the last rows scroll above the keyboard.
    inset.setBottom(h);
    tableView_->setContentInset(inset);
    QWidget* cell = doctorNameCell();
    if (!cell) return;
    const QPoint corner = cell->mapTo(view(), QPoint(0, 0));
    const QRect visible(0, 0, view()->width(), view()->height() - h);
    // Only the name cell's top-left corner is tested. If it lies under the keyboard, the table
    // scrolls so the row's top sits 44 above the keyboard. For example, with row y 600, view 667
    // and h 300, the offset is 600 - 367 + 44 = 277, and the row shows at 323.
    if (!visible.contains(corner)) {
        const QRect row = tableView_->rectForRowAtIndexPath({kDoctorSection, kDoctorNameRow});
        tableView_->setContentOffset(QPointF(0, row.y() - (view()->height() - h) + 44), true);
    }
}

void VARQSubscribeViewController::keyboardWillHide(const ui::Notification&) {
    if (!tableView_) return;
    QMargins inset = tableView_->contentInset();
    // Only the bottom inset is reset. Scrolling stays enabled.
    inset.setBottom(0);
    tableView_->setContentInset(inset);
}

}  // namespace mirvale
