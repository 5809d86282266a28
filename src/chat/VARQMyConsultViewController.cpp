#include "chat/VARQMyConsultViewController.h"

#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <utility>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultChooseDepartmentViewController.h"
#include "chat/VARQConsultPhotoAttachment.h"
#include "chat/VARQConsultTipCell.h"
#include "chat/VARQMessageManager.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace mirvale {

// Posts the items one after another in the consultation and reports once,
// at the first refusal or when all are in. It lives on its own, so a screen
// left meanwhile still gets its consultation filled rather than left empty.
class VARQMyConsultViewController::Submission : public std::enable_shared_from_this<Submission> {
public:
    using Done = std::function<void(bool succeeded)>;
    Submission(realtime::ConversationPtr conversation, QList<std::shared_ptr<VARQConsultContentModel>> items,
               Done done)
        : conversation_(std::move(conversation)), items_(std::move(items)), done_(std::move(done)) {}

    void postNext() {
        if (next_ >= items_.size()) return done_(true);
        const std::shared_ptr<VARQConsultContentModel> item = items_[next_++];
        auto self = shared_from_this();
        VARQMessageManager::sharedManager()->postMessage(
            messageFor(*item),
            [self, item](bool succeeded, const realtime::Error& error) {
                if (!succeeded || error.isError()) {
                    // The service's wording is for the log; the screen says 咨询失败.
                    logging::logger()->info("consultation item not sent: {}",
                                            error.localizedDescription.toStdString());
                    item->sendFailed = true;
                    return self->done_(false);
                }
                item->sent = true;
                self->postNext();
            },
            conversation_);
    }

private:
    static realtime::Message messageFor(VARQConsultContentModel& item) {
        realtime::Message message =
            item.isImage
                ? realtime::Message::imageMessage(QString::fromUtf8(consulttexts::kPhotoMessageText), item.imagePath)
                : realtime::Message::textMessage(item.content);
        if (item.messageId.isEmpty()) item.messageId = QUuid::createUuid().toString(QUuid::Id128);
        message.setStored(item.messageId, QString(), QString(), 0, 0);
        return message;
    }

    realtime::ConversationPtr conversation_;
    QList<std::shared_ptr<VARQConsultContentModel>> items_;
    Done done_;
    int next_ = 0;
};

VARQMyConsultViewController::VARQMyConsultViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
    departmentText_ = QString::fromUtf8(consulttexts::kPleaseChoose);
}

VARQMyConsultViewController::~VARQMyConsultViewController() = default;

void VARQMyConsultViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    customNavigation();
    tableView()->show();
    inputView()->show();
}

void VARQMyConsultViewController::viewWillDisappear(bool animated) {
    if (inputView_) inputView_->textField()->resignFirstResponder();
    VARQBaseViewController::viewWillDisappear(animated);
}

void VARQMyConsultViewController::customNavigation() {
    setTitle(QString::fromUtf8(consulttexts::kMyConsultTitle));
    addLeftBarButtonItem();
    addRightBarButtonItemWithText(QString::fromUtf8(consulttexts::kSubmit), std::nullopt);
}

ui::TableView* VARQMyConsultViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view(), VARQInputView::kHeight);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setDeleteConfirmationTitle(QString::fromUtf8(consulttexts::kDeleteItem));
    tableView_ = table;
    return table;
}

VARQInputView* VARQMyConsultViewController::inputView() {
    if (!inputView_)
        inputView_ = VARQInputView::atBottomOf(
            view(), [this] { return textFieldShouldReturn(); }, [this] { cameraButtonClick(); });
    return inputView_;
}

void VARQMyConsultViewController::setDepartmentText(const QString& text) {
    departmentText_ = text;
    if (departmentLabel_) {
        departmentLabel_->setText(text);
        departmentLabel_->setAccessibleName(text);
    }
}

std::unique_ptr<QWidget> VARQMyConsultViewController::viewForHeaderInSection(ui::TableView&, int) {
    const int W = ui::Screen::logicalSize().width();
    auto header = std::make_unique<QWidget>();
    header->resize(W, kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette p = header->palette();
    p.setColor(QPalette::Window, Qt::white);
    header->setPalette(p);
    auto* title = new ui::Label(QString::fromUtf8(consulttexts::kChooseDepartmentTitle), header.get());
    title->setGeometry(15, 5, 100, 35);
    title->setFontSize(17);
    title->setTextColor(palette::kTextSlate);
    title->setAccessibleName(title->text());
    departmentLabel_ = new ui::Label(header.get());
    departmentLabel_->setGeometry(W - 145, 5, 100, 35);
    departmentLabel_->setFontSize(17);
    departmentLabel_->setTextColor(palette::kTextSlate);
    departmentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setDepartmentText(departmentText_);
    auto* indicator = new ui::Button(ui::Button::Type::Custom, header.get());
    indicator->setGeometry(W - 45, 0, 45, 45);
    indicator->setImage(ui::Image::named(QString::fromUtf8(consulttexts::kHeaderIndicator)));
    indicator->setAccessibleName(QString::fromUtf8(consulttexts::kChooseDepartmentTitle));
    QObject::connect(indicator, &QAbstractButton::clicked, this, [this] { pushToSelectViewController(); });
    // The department's text takes taps too.
    auto* labelTap = new ui::Button(ui::Button::Type::Custom, header.get());
    labelTap->setGeometry(departmentLabel_->geometry());
    labelTap->setAccessibleName(departmentText_);
    QObject::connect(labelTap, &QAbstractButton::clicked, this, [this] { pushToSelectViewController(); });
    auto* line = new QWidget(header.get());
    line->setGeometry(0, kHeaderHeight - 1, W, 1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, palette::kLineGrey);
    line->setPalette(lp);
    return header;
}

void VARQMyConsultViewController::pushToSelectViewController() {
    if (!navigationController()) return;
    auto* chooser = new VARQConsultChooseDepartmentViewController;
    QPointer<VARQMyConsultViewController> self(this);
    chooser->setBlock([self](const QString& name) {
        if (self) self->setDepartmentText(name);
    });
    navigationController()->pushViewController(chooser, true);
}

int VARQMyConsultViewController::numberOfRowsInSection(ui::TableView&, int) {
    return dataArray_.isEmpty() ? 1 : int(dataArray_.size());
}

ui::TableViewCell* VARQMyConsultViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    if (dataArray_.isEmpty()) return new VARQConsultTipCell;
    auto* cell = qobject_cast<VARQConsultContentCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kContentCellIdentifier)));
    if (!cell) cell = new VARQConsultContentCell;
    cell->setModel(dataArray_.value(indexPath.row));
    return cell;
}

int VARQMyConsultViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    const int W = ui::Screen::logicalSize().width();
    if (dataArray_.isEmpty())
        return int(std::ceil(VARQConsultTipCell::tableviewRowHeightWithLineSpacing(
                                 1, W - 30, VARQConsultTipCell::tipFont(), QString::fromUtf8(consulttexts::kTipText)) +
                             15));
    const auto item = dataArray_.value(indexPath.row);
    return item ? VARQConsultContentCell::rowHeight(*item, W) : 0;
}

bool VARQMyConsultViewController::textFieldShouldReturn() {
    ui::TextField* field = inputView()->textField();
    field->resignFirstResponder();
    const QString text = inputView()->trimmedText();
    if (text.isEmpty()) {
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(consulttexts::kEnterConsultContent),
                                               kContentMissingSeconds);
    } else {
        auto item = std::make_shared<VARQConsultContentModel>();
        item->content = text;
        insertDataModel(item);
    }
    field->clear();
    return true;
}

void VARQMyConsultViewController::cameraButtonClick() {
    inputView()->openPhotoSheet(this, [this](const QImage& image) { didPickImage(image); });
}

void VARQMyConsultViewController::didPickImage(const QImage& image) {
    const QString path = VARQConsultPhotoAttachment::photoPathForNow();
    // A photo that could not be kept would post nothing: it is not listed.
    if (!VARQConsultPhotoAttachment::writePng(image, path, true)) return;
    auto item = std::make_shared<VARQConsultContentModel>();
    item->isImage = true;
    item->imagePath = path;
    const QSizeF size = image.deviceIndependentSize();
    item->imageWidth = size.width();
    item->imageHeight = size.height();
    insertDataModel(item);
}

void VARQMyConsultViewController::insertDataModel(const std::shared_ptr<VARQConsultContentModel>& model) {
    const bool wasEmpty = dataArray_.isEmpty();
    dataArray_.append(model);
    if (wasEmpty) {
        tableView()->reloadData();
        return;
    }
    const ui::IndexPath last{0, int(dataArray_.size()) - 1};
    tableView()->insertRowsAtIndexPaths({last}, ui::TableView::RowAnimation::Fade);
    tableView()->scrollToRowAtIndexPath(last, ui::TableView::ScrollPosition::Bottom, true);
}

void VARQMyConsultViewController::moveBar(int barTop, const ui::Notification& notification) {
    inputView()->moveWithKeyboard(tableView(), barTop, notification);
}

void VARQMyConsultViewController::keyboardWillShow(const ui::Notification& notification) {
    moveBar(VARQInputView::topAboveShownKeyboard(notification), notification);
    if (dataArray_.size() >= 2)
        tableView()->scrollToRowAtIndexPath({0, int(dataArray_.size()) - 1}, ui::TableView::ScrollPosition::Bottom,
                                            true);
}

void VARQMyConsultViewController::keyboardWillHide(const ui::Notification& notification) {
    moveBar(VARQInputView::topAboveHiddenKeyboard(notification), notification);
}

QJsonObject VARQMyConsultViewController::consultationAttributes() const {
    const auto& first = dataArray_.first();
    return {{QString::fromUtf8(consult::kDepartment), departmentText_},
            {QString::fromUtf8(consult::kMyQuestion),
             first->isImage ? QString::fromUtf8(consult::kPhotoQuestion) : first->content},
            {QString::fromUtf8(consult::kLastMessageTime), 0},
            {QString::fromUtf8(consult::kLastMessageContent), QString()},
            {QString::fromUtf8(consult::kStatus), QString::fromUtf8(consult::kStatusPending)}};
}

void VARQMyConsultViewController::navigationRightButtonAction(QObject*) {
    if (isRequestRunning()) return;
    inputView()->textField()->resignFirstResponder();
    if (departmentText_ == QString::fromUtf8(consulttexts::kPleaseChoose)) {
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(consulttexts::kChooseDepartmentFirst),
                                               kDepartmentMissingSeconds);
        return;
    }
    if (dataArray_.isEmpty()) {
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(consulttexts::kEnterConsultContent),
                                               kContentMissingSeconds);
        return;
    }
    beginRequest();
    showHUD();
    // The marks of the last try go while this one runs.
    bool marked = false;
    for (const auto& item : std::as_const(dataArray_)) marked = std::exchange(item->sendFailed, false) || marked;
    if (marked) tableView()->reloadData();
    QPointer<VARQMyConsultViewController> self(this);
    const auto items = dataArray_;
    if (conversation_) {
        postUnsent(self, conversation_, items);
        return;
    }
    VARQMessageManager::sharedManager()->openConversationWithName(
        QString::fromUtf8(consult::kConversationName), consultationAttributes(),
        [self, items](realtime::ConversationPtr conversation, const realtime::Error& error) {
            if (error.isError() || !conversation) {
                logging::logger()->info("consultation not created: {}", error.localizedDescription.toStdString());
                if (self) self->submissionEnded(false);
                return;
            }
            if (self) self->conversation_ = conversation;
            postUnsent(self, conversation, items);
        });
}

void VARQMyConsultViewController::postUnsent(const QPointer<VARQMyConsultViewController>& self,
                                             const realtime::ConversationPtr& conversation,
                                             const QList<std::shared_ptr<VARQConsultContentModel>>& items) {
    QList<std::shared_ptr<VARQConsultContentModel>> unsent;
    for (const auto& item : items)
        if (!item->sent) unsent.append(item);
    auto submission = std::make_shared<Submission>(conversation, unsent, [self](bool succeeded) {
        if (self) self->submissionEnded(succeeded);
    });
    submission->postNext();
}

void VARQMyConsultViewController::submissionEnded(bool succeeded) {
    if (!succeeded) {
        endRequest();
        // What was entered stays, the refused item marked, so the user can submit again.
        tableView()->reloadData();
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(consulttexts::kConsultFailed),
                                               kFailureSeconds);
        emit submitted(false);
        return;
    }
    // The request stays running until the screen has gone: a press during
    // the caption would send the whole consultation again.
    QPointer<VARQMyConsultViewController> self(this);
    HudHelper::getInstance().showHudOnView(
        view(), QString::fromUtf8(consulttexts::kSendSucceeded), QImage(), false,
        [self] {
            if (self && self->navigationController()) self->navigationController()->popViewController(true);
        },
        kSucceededSeconds);
    emit submitted(true);
}

bool VARQMyConsultViewController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Only an item the service refused, and not while a submission holds the list.
    const auto item = dataArray_.value(indexPath.row);
    return item && item->sendFailed && !item->sent && !isRequestRunning();
}

void VARQMyConsultViewController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle,
                                                     ui::IndexPath indexPath) {
    if (!canEditRowAtIndexPath(table, indexPath)) return;
    dataArray_.removeAt(indexPath.row);
    // The last item gives way to the hint row again.
    if (dataArray_.isEmpty())
        table.reloadData();
    else
        table.deleteRowsAtIndexPaths({indexPath}, ui::TableView::RowAnimation::Fade);
}

}  // namespace mirvale
