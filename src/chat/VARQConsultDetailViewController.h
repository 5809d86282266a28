#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

#include "chat/VARQConsultDetailModel.h"
#include "chat/VARQInputView.h"
#include "chat/VARQMessageManager.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"

namespace mirvale {

// One consultation as a chat with the expert group: the ten latest messages,
// the answers that arrive while it is open, and texts and photos sent from
// the bar. Opening a consultation with a new answer marks it read.
class VARQConsultDetailViewController : public VARQBaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public VARQMessageManagerDelegate {
    Q_OBJECT
public:
    static constexpr int kLoadLimit = 10;
    static constexpr double kFailureSeconds = 1.5;
    // Messages closer than this to the one before show no time of their own.
    static constexpr qint64 kTimeGapMilliseconds = 180001;

    explicit VARQConsultDetailViewController(QObject* parent = nullptr);
    ~VARQConsultDetailViewController() override;

    realtime::ConversationPtr conversation() const { return conversation_; }
    void setConversation(const realtime::ConversationPtr& conversation) { conversation_ = conversation; }
    const QList<std::shared_ptr<VARQConsultDetailModel>>& dataArray() const { return dataArray_; }
    // Null until the messages have loaded.
    ui::TableView* existingTableView() const { return tableView_; }
    VARQInputView* existingInputView() const { return inputView_; }

    void loadNetworkData();
    // The Send key of the bar's field.
    bool textFieldShouldReturn();
    void cameraButtonClick();
    // A photo the user picked: kept in a PNG file, then sent.
    void didPickImage(const QImage& image);
    // A drag on the list or a tap on a row: the keyboard closes.
    void panAction();
    void didReciveMessage(const realtime::Message& message, const realtime::ConversationPtr& conversation) override;

    // Whether a message at `time` shows its time after one at `lastTime`.
    static bool shouldShowTime(qint64 time, qint64 lastTime);
    static QString stringWithTime(qint64 milliseconds);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override { return int(dataArray_.size()); }
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The messages' answer was handled (false: failed).
    void messagesLoaded(bool succeeded);
    // An own message's post ended.
    void messagePosted(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    class MessageTable;
    ui::TableView* tableView();
    VARQInputView* inputView();
    bool showsTimeAt(int row) const;
    void append(const std::shared_ptr<VARQConsultDetailModel>& item);
    void post(const realtime::Message& message, const std::shared_ptr<VARQConsultDetailModel>& item);
    void moveBar(int barTop, const ui::Notification& notification);
    void markReadIfAnswered();

    realtime::ConversationPtr conversation_;
    QPointer<ui::TableView> tableView_;
    QPointer<VARQInputView> inputView_;
    QList<std::shared_ptr<VARQConsultDetailModel>> dataArray_;
    // The ids of the messages the list shows: one handed again (after a
    // crash, or already among those loaded) gets no second bubble.
    QSet<QString> shownMessageIds_;
};

}  // namespace mirvale
