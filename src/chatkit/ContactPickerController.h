#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

#include "chatkit/Participant.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace chatkit {

// Picks people from a list. Shown: the ids to list (or, when none are given,
// the contacts' client ids), less the excluded ids, each once, by the
// contact's name when one is known. The handler gets the chosen ids in list
// order, or an empty list when the person cancels; the picker then dismisses
// itself.
class ContactPickerController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    using SelectionHandler = std::function<void(const QStringList& clientIds)>;

    ContactPickerController(const QList<ParticipantPtr>& contacts, const QStringList& userIds,
                            const QStringList& excludedUserIds, bool multipleSelection, QObject* parent = nullptr);
    ~ContactPickerController() override;

    void setSelectionHandler(SelectionHandler handler) { handler_ = std::move(handler); }
    bool allowsMultipleSelection() const { return multiple_; }

    // The ids shown, in order.
    QStringList listedIds() const { return listed_; }
    QStringList selectedIds() const;
    // As the person's taps and buttons.
    void toggleSelectionAtIndex(int index);
    void confirm();
    void cancel();
    ui::TableView* tableView() const { return table_; }

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    void finish(const QStringList& chosen);

    QHash<QString, ParticipantPtr> contacts_;
    QStringList listed_;
    QSet<QString> selected_;
    bool multiple_;
    bool finished_ = false;
    SelectionHandler handler_;
    QPointer<ui::TableView> table_;
};

}  // namespace chatkit
