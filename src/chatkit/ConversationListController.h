#pragma once

#include <QPointer>

#include "realtime/Client.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace chatkit {

// The recent conversations of the chat session, newest first, with their
// last messages, times and unread badges. Before a chat sign-in it shows
// nothing. A subclass that overrides viewDidLoad or viewWillAppear calls this
// class's first.
class ConversationListController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ConversationListController(QObject* parent = nullptr);
    ~ConversationListController() override;

    ui::TableView* tableView() const { return table_; }
    QList<realtime::ConversationPtr> conversations() const { return conversations_; }
    // The row's title: the conversation's name, else the peer's name or id.
    QString titleForConversation(const realtime::ConversationPtr& conversation) const;
    // What the row says of the last message.
    static QString lastMessageText(const realtime::ConversationPtr& conversation);
    void refresh();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    // Redraws the rows on show whose peer's profile came in.
    void profilesUpdated(const QStringList& clientIds);
    QPointer<ui::TableView> table_;
    QList<realtime::ConversationPtr> conversations_;
};

}  // namespace chatkit
