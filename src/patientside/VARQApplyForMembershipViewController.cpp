#include "patientside/VARQApplyForMembershipViewController.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

#include "backend/Object.h"
#include "backend/Query.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQChoseLocationTableViewCell.h"
#include "patientside/VARQLocationViewController.h"
#include "records/RecordKeys.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

VARQApplyForMembershipViewController::VARQApplyForMembershipViewController(QObject* parent)
    : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQApplyForMembershipViewController::~VARQApplyForMembershipViewController() = default;

void VARQApplyForMembershipViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    getLocationData();
}

void VARQApplyForMembershipViewController::getLocationData() {
    QPointer<VARQApplyForMembershipViewController> self(this);
    backend::Query(QString::fromUtf8(keys::agency::kClass))
        .whereKeyEqualTo(QString::fromUtf8(keys::agency::kArea), QString::fromUtf8(patientside::kDefaultArea))
        .findObjectsInBackground([self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
            if (!self) return;
            if (error.isError()) {
                emit self->locationLoaded(false);
                return;
            }
            if (!rows.isEmpty())
                self->locationModel_ = VARQTranslatorHelper::translate<VARQLocationModel>(
                    rows.first()->dictionary(), QStringLiteral("VARQLocationModel"));
            self->initNavigationBar();
            self->initReminderLabel();
            self->initChooseLocation();
            self->initTelView();
            self->initSubcribeButton();
            const auto& model = self->locationModel_;
            self->showAgency(model ? model->area : QString(), model ? model->phoneNumber : QString());
            emit self->locationLoaded(true);
        });
}

void VARQApplyForMembershipViewController::initNavigationBar() {
    setTitle(QString::fromUtf8(patientside::kApplyTitle));
    addLeftBarButtonItem();
}

void VARQApplyForMembershipViewController::initReminderLabel() {
    const int w = ui::Screen::logicalSize().width();
    auto* label = new ui::Label(view());
    label->setGeometry(15, 20, w - 30, 40);
    label->setFontSize(kReminderFontSize);
    label->setNumberOfLines(0);
    label->setTextColor(kReminderGrey);
    label->setText(QString::fromUtf8(patientside::kReminder));
    label->setAccessibleName(label->text());
    label->show();
    reminderLabel_ = label;
}

void VARQApplyForMembershipViewController::initChooseLocation() {
    const int w = ui::Screen::logicalSize().width();
    auto* row = new VARQChoseLocationTableViewCell(view());
    row->setGeometry(0, reminderLabel_->geometry().bottom() + 1 + 5, w, kRowHeight);
    row->setBackgroundColor(Qt::white);
    connect(row, &VARQChoseLocationTableViewCell::tapped, this, [this] { chooseLocation(); });
    row->show();
    cell_ = row;
}

void VARQApplyForMembershipViewController::initTelView() {
    const int w = ui::Screen::logicalSize().width();
    // A white box with a rounded blue frame.
    class Box : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal half = kTelBoxBorder / 2;
            p.setPen(QPen(palette::kBrandBlue, kTelBoxBorder));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius, kCornerRadius);
        }
    };
    auto* box = new Box(view());
    box->setGeometry(15, cell_->geometry().bottom() + 1 + 20, w - 30, kTelBoxHeight);
    telLabel_ = new ui::Label(box);
    telLabel_->setGeometry(20, kTelBoxHeight / 2 - 15, box->width() - 40, 30);
    telLabel_->setAlignment(Qt::AlignCenter);
    telLabel_->setFontSize(kTelFontSize);
    telLabel_->setTextColor(palette::kTextDark);
    box->show();
    telBgView_ = box;
}

void VARQApplyForMembershipViewController::initSubcribeButton() {
    const int w = ui::Screen::logicalSize().width();
    auto* button = new ui::Button(ui::Button::Type::Custom, view());
    button->setGeometry(15, telBgView_->geometry().bottom() + 1 + 25, w - 30, kButtonHeight);
    button->setBackgroundColor(palette::kBrandBlue);
    button->setCornerRadius(kCornerRadius);
    button->setTitle(QString::fromUtf8(patientside::kCallButton));
    button->setTitleColor(Qt::white);
    button->setAccessibleName(QString::fromUtf8(patientside::kCallButton));
    connect(button, &QAbstractButton::clicked, this, [this] { makePhoneCall(); });
    button->show();
    subcribeButton_ = button;
}

void VARQApplyForMembershipViewController::showAgency(const QString& area, const QString& phoneNumber) {
    cell_->setArea(area);
    telLabel_->setText(QString::fromUtf8(patientside::kPhoneFormat).arg(phoneNumber));
    telLabel_->setAccessibleName(telLabel_->text());
    phoneNumber_ = phoneNumber;
    // Nothing to call without a number.
    subcribeButton_->setEnabled(!telephoneUrl(phoneNumber).isEmpty());
}

void VARQApplyForMembershipViewController::chooseLocation() {
    auto* picker = new VARQLocationViewController;
    QPointer<VARQApplyForMembershipViewController> self(this);
    picker->setLocation([self](const std::shared_ptr<VARQLocationModel>& model) {
        if (!self || !model || !self->cell_) return;
        self->showAgency(model->area, model->phoneNumber);
    });
    if (ui::NavigationController* stack = navigationController()) stack->pushViewController(picker, true);
    else delete picker;
}

QUrl VARQApplyForMembershipViewController::telephoneUrl(const QString& phoneNumber) {
    // Only the digits reach the address, so a stored number cannot add
    // anything else to the link the desktop is asked to open.
    QString digits;
    for (const QChar c : phoneNumber)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    if (digits.isEmpty()) return {};
    return QUrl(QString::fromUtf8(patientside::kTelScheme) + QLatin1Char(':') + digits);
}

void VARQApplyForMembershipViewController::makePhoneCall() {
    const QUrl url = telephoneUrl(phoneNumber_);
    if (url.isEmpty()) return;
    // Without a program for telephone links the number shows, to dial by hand.
    if (!QDesktopServices::openUrl(url))
        HudHelper::getInstance().showHudOnView(view(), url.path(), patientside::kNumberSeconds);
}

}  // namespace mirvale
