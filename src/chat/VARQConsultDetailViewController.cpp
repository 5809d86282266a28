#include "chat/VARQConsultDetailViewController.h"

#include <QEvent>
#include <QJsonObject>

#include <cmath>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultAnswerCell.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQConsultPhotoAttachment.h"
#include "chat/VARQConsultTimeText.h"
#include "chat/VARQMyConsultCell.h"
#include "realtime/Conversation.h"
#include "shell/HudHelper.h"
#include "shell/Logging.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

// A drag on the list closes the keyboard, and the list still scrolls.
class VARQConsultDetailViewController::MessageTable : public ui::TableView {
public:
    MessageTable(VARQConsultDetailViewController* owner, QWidget* parent)
        : ui::TableView(Style::Plain, parent), owner_(owner) {}

protected:
    void scrollDidBegin() override {
        ui::TableView::scrollDidBegin();
        if (owner_) owner_->panAction();
    }

private:
    QPointer<VARQConsultDetailViewController> owner_;
};

VARQConsultDetailViewController::VARQConsultDetailViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQConsultDetailViewController::~VARQConsultDetailViewController() = default;

void VARQConsultDetailViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(consulttexts::kDetailTitle));
    addLeftBarButtonItem();
    VARQMessageManager::sharedManager()->setDelegate(this);
    loadNetworkData();
}

void VARQConsultDetailViewController::viewWillDisappear(bool animated) {
    if (inputView_) inputView_->textField()->resignFirstResponder();
    VARQBaseViewController::viewWillDisappear(animated);
}

QString VARQConsultDetailViewController::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

bool VARQConsultDetailViewController::shouldShowTime(qint64 time, qint64 lastTime) {
    if (time - lastTime < kTimeGapMilliseconds) return false;
    return stringWithTime(time) != stringWithTime(lastTime);
}

void VARQConsultDetailViewController::markReadIfAnswered() {
    if (!conversation_) return;
    const QJsonObject current = conversation_->attributes();
    if (current.value(QString::fromUtf8(consult::kStatus)).toString() != QString::fromUtf8(consult::kStatusNewReply))
        return;
    QJsonObject update{{QString::fromUtf8(consult::kStatus), QString::fromUtf8(consult::kStatusRead)}};
    for (const char* key : {consult::kLastMessageContent, consult::kLastMessageTime, consult::kDepartment,
                            consult::kMyQuestion}) {
        const QString name = QString::fromUtf8(key);
        if (current.contains(name)) update.insert(name, current.value(name));
    }
    VARQMessageManager::sharedManager()->updateConversation(conversation_, update, {});
}

void VARQConsultDetailViewController::loadNetworkData() {
    dataArray_.clear();
    shownMessageIds_.clear();
    showHUD();
    QPointer<VARQConsultDetailViewController> self(this);
    VARQMessageManager::sharedManager()->queryMessageWithLimit(
        kLoadLimit,
        [self](QList<realtime::Message> messages, const realtime::Error& error) {
            if (!self) return;
            if (error.isError()) {
                // The service's wording is for the log, not for the person.
                logging::logger()->info("consultation messages not loaded: {}",
                                        error.localizedDescription.toStdString());
                HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(consulttexts::kNetworkFailure),
                                                       kFailureSeconds);
                emit self->messagesLoaded(false);
                return;
            }
            self->hideHUD();
            for (const realtime::Message& message : messages) {
                self->shownMessageIds_.insert(message.messageId());
                if (message.mediaType() == realtime::kMediaTypeText) {
                    self->dataArray_.append(VARQConsultDetailModel::networkTextModelWithContent(
                        message.text(), message.clientId(), message.sendTimestamp()));
                } else if (message.mediaType() == realtime::kMediaTypeImage) {
                    self->dataArray_.append(VARQConsultDetailModel::networkImageModelWithImageUrl(
                        message.fileUrl(), std::round(message.width()), std::round(message.height()),
                        message.clientId(), message.sendTimestamp()));
                }
            }
            self->tableView()->reloadData();
            self->tableView()->show();
            self->inputView()->show();
            self->inputView()->raise();
            if (!self->dataArray_.isEmpty())
                self->tableView()->scrollToRowAtIndexPath({0, int(self->dataArray_.size()) - 1},
                                                          ui::TableView::ScrollPosition::Bottom, false);
            emit self->messagesLoaded(true);
        },
        conversation_);
    markReadIfAnswered();
}

ui::TableView* VARQConsultDetailViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = new MessageTable(this, view());
    TableScreen::fill(table, this, this, VARQInputView::kHeight);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setBackgroundColor(palette::kScreenGrey);
    tableView_ = table;
    return table;
}

VARQInputView* VARQConsultDetailViewController::inputView() {
    if (!inputView_)
        inputView_ = VARQInputView::atBottomOf(
            view(), [this] { return textFieldShouldReturn(); }, [this] { cameraButtonClick(); });
    return inputView_;
}

bool VARQConsultDetailViewController::showsTimeAt(int row) const {
    if (row <= 0) return true;
    return shouldShowTime(dataArray_[row]->createTime, dataArray_[row - 1]->createTime);
}

int VARQConsultDetailViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    using G = VARQConsultBubbleGeometry;
    const auto item = dataArray_.value(indexPath.row);
    if (!item) return 0;
    const double W = ui::Screen::logicalSize().width();
    const bool s = showsTimeAt(indexPath.row);
    const bool image = item->type == VARQConsultDetailModel::kTypeImage;
    const double textHeight = image ? 0 : G::contentLabelSize(item->content, G::bubbleTextWidth(W)).height();
    const double imageHeight = image ? G::displayedImageSize(item->imageWidth, item->imageHeight, W).height() : 0;
    double height = 0;
    if (item->isMe) {
        if (item->type == VARQConsultDetailModel::kTypeText) height = G::ownTextRowHeight(textHeight, s);
        else if (image) height = G::ownImageRowHeight(imageHeight, s);
    } else {
        height = image ? G::answerImageRowHeight(imageHeight, s) : G::answerTextRowHeight(textHeight, s);
    }
    return int(std::ceil(height));
}

ui::TableViewCell* VARQConsultDetailViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                          ui::IndexPath indexPath) {
    const auto item = dataArray_.value(indexPath.row);
    const bool s = showsTimeAt(indexPath.row);
    if (item && item->isMe) {
        auto* cell = qobject_cast<VARQMyConsultCell*>(
            table.dequeueReusableCell(QString::fromUtf8(consulttexts::kMyCellIdentifier)));
        if (!cell) cell = new VARQMyConsultCell;
        cell->setModel(item);
        cell->setShouldShowTime(s);
        return cell;
    }
    auto* cell = qobject_cast<VARQConsultAnswerCell*>(
        table.dequeueReusableCell(QString::fromUtf8(consulttexts::kAnswerCellIdentifier)));
    if (!cell) cell = new VARQConsultAnswerCell;
    cell->setModel(item);
    cell->setShouldShowTime(s);
    return cell;
}

void VARQConsultDetailViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    panAction();
}

void VARQConsultDetailViewController::panAction() {
    if (inputView_) inputView_->textField()->resignFirstResponder();
}

void VARQConsultDetailViewController::append(const std::shared_ptr<VARQConsultDetailModel>& item) {
    dataArray_.append(item);
    const ui::IndexPath last{0, int(dataArray_.size()) - 1};
    tableView()->insertRowsAtIndexPaths({last}, ui::TableView::RowAnimation::Fade);
    tableView()->scrollToRowAtIndexPath(last, ui::TableView::ScrollPosition::Bottom, true);
}

void VARQConsultDetailViewController::post(const realtime::Message& message,
                                           const std::shared_ptr<VARQConsultDetailModel>& item) {
    beginRequest();
    QPointer<VARQConsultDetailViewController> self(this);
    const bool image = message.mediaType() == realtime::kMediaTypeImage;
    VARQMessageManager::sharedManager()->postMessage(
        message,
        [self, item, image](bool succeeded, const realtime::Error& error) {
            if (succeeded && !error.isError()) {
                logging::logger()->info(image ? "post success" : "send success");
            } else if (image) {
                logging::logger()->info("{}", error.localizedDescription.toStdString());
            }
            if (!self) return;
            self->endRequest();
            if (!succeeded || error.isError()) {
                // Shown as not sent rather than as delivered.
                item->sendFailed = true;
                const int row = int(self->dataArray_.indexOf(item));
                if (row >= 0) self->tableView()->reloadRowsAtIndexPaths({ui::IndexPath{0, row}});
                // What was typed is not lost: it goes back into the field, before anything typed since.
                if (!image && self->inputView_) {
                    ui::TextField* field = self->inputView_->textField();
                    const QString since = field->text();
                    field->setText(since.isEmpty() ? item->content : item->content + QLatin1Char(' ') + since);
                }
            }
            emit self->messagePosted(succeeded && !error.isError());
        },
        conversation_);
}

bool VARQConsultDetailViewController::textFieldShouldReturn() {
    logging::logger()->info("{}", consulttexts::kSendLog);
    // One message at a time: the text waits in the field meanwhile.
    if (isRequestRunning()) return false;
    ui::TextField* field = inputView()->textField();
    const QString text = inputView()->trimmedText();
    if (text.isEmpty()) {
        // A blank message is not sent.
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(consulttexts::kEnterConsultContent),
                                               kFailureSeconds);
        field->clear();
        return true;
    }
    const auto item = VARQConsultDetailModel::localTextModelWithContent(text);
    post(realtime::Message::textMessage(text), item);
    append(item);
    field->clear();
    return true;
}

void VARQConsultDetailViewController::cameraButtonClick() {
    inputView()->openPhotoSheet(this, [this](const QImage& image) { didPickImage(image); });
}

void VARQConsultDetailViewController::didPickImage(const QImage& image) {
    if (isRequestRunning()) return;
    const QString path = VARQConsultPhotoAttachment::photoPathForNow();
    if (!VARQConsultPhotoAttachment::writePng(image, path, false)) return;
    const auto item = VARQConsultDetailModel::localImageModelWithImagePath(path);
    post(realtime::Message::imageMessage(QString::fromUtf8(consulttexts::kPhotoMessageText), path), item);
    append(item);
}

void VARQConsultDetailViewController::didReciveMessage(const realtime::Message& message,
                                                       const realtime::ConversationPtr& conversation) {
    if (!conversation || !conversation_ || conversation->conversationId() != conversation_->conversationId()) return;
    if (message.mediaType() != realtime::kMediaTypeText || !tableView_) return;
    if (shownMessageIds_.contains(message.messageId())) return;
    shownMessageIds_.insert(message.messageId());
    append(VARQConsultDetailModel::networkTextModelWithContent(message.text(), message.clientId(),
                                                               message.sendTimestamp()));
}

void VARQConsultDetailViewController::moveBar(int barTop, const ui::Notification& notification) {
    if (!inputView_ || !tableView_) return;
    inputView_->moveWithKeyboard(tableView_, barTop, notification);
}

void VARQConsultDetailViewController::keyboardWillShow(const ui::Notification& notification) {
    moveBar(VARQInputView::topAboveShownKeyboard(notification), notification);
}

void VARQConsultDetailViewController::keyboardWillHide(const ui::Notification& notification) {
    moveBar(VARQInputView::topAboveHiddenKeyboard(notification), notification);
}

}  // namespace mirvale
