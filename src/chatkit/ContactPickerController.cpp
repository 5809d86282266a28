#include "chatkit/ContactPickerController.h"

#include "chatkit/ChatKitStrings.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableViewCell.h"

#include <QLabel>

namespace chatkit {

namespace {
constexpr char kCellIdentifier[] = "chatkit.contact";
}

ContactPickerController::ContactPickerController(const QList<ParticipantPtr>& contacts, const QStringList& userIds,
                                                 const QStringList& excludedUserIds, bool multipleSelection,
                                                 QObject* parent)
    : ui::ViewController(parent), multiple_(multipleSelection) {
    QStringList candidates = userIds;
    for (const ParticipantPtr& contact : contacts) {
        if (!contact || contact->clientId().isEmpty()) continue;
        contacts_.insert(contact->clientId(), contact);
        if (userIds.isEmpty()) candidates.append(contact->clientId());
    }
    for (const QString& id : candidates)
        if (!id.isEmpty() && !excludedUserIds.contains(id) && !listed_.contains(id)) listed_.append(id);
}

ContactPickerController::~ContactPickerController() = default;

void ContactPickerController::viewDidLoad() {
    table_ = new ui::TableView(ui::TableView::Style::Plain, view());
    table_->setRowHeight(56);
    table_->setDataSource(this);
    table_->setDelegate(this);
    navigationItem()->setLeftBarButtonItem(
        new ui::BarButtonItem(localizedString(QString::fromUtf8(strings::kCancel)), [this] { cancel(); }));
    if (multiple_)
        navigationItem()->setRightBarButtonItem(
            new ui::BarButtonItem(localizedString(QString::fromUtf8(strings::kDone)), [this] { confirm(); }));
    viewWillLayoutSubviews();
}

void ContactPickerController::viewWillLayoutSubviews() {
    if (table_) table_->setGeometry(view()->rect());
}

QStringList ContactPickerController::selectedIds() const {
    QStringList chosen;
    for (const QString& id : listed_)
        if (selected_.contains(id)) chosen.append(id);
    return chosen;
}

void ContactPickerController::toggleSelectionAtIndex(int index) {
    if (finished_ || index < 0 || index >= listed_.size()) return;
    const QString& id = listed_[index];
    if (!multiple_) {
        // One choice ends the picking.
        finish({id});
        return;
    }
    if (selected_.contains(id))
        selected_.remove(id);
    else
        selected_.insert(id);
    if (table_) table_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(index, 0)});
}

void ContactPickerController::confirm() { finish(selectedIds()); }

void ContactPickerController::cancel() { finish({}); }

void ContactPickerController::finish(const QStringList& chosen) {
    if (finished_) return;
    finished_ = true;
    SelectionHandler handler = handler_;
    // The picker goes with its navigation stack, when it has one of its own.
    ui::ViewController* shown = navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    if (shown->presentingViewController())
        shown->dismissViewController(true);
    if (handler) handler(chosen);
}

int ContactPickerController::numberOfRowsInSection(ui::TableView&, int) { return int(listed_.size()); }

ui::TableViewCell* ContactPickerController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    ui::TableViewCell* cell = table.dequeueReusableCell(QString::fromUtf8(kCellIdentifier));
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QString::fromUtf8(kCellIdentifier));
    const QString& id = listed_[indexPath.row];
    const ParticipantPtr contact = contacts_.value(id);
    cell->textLabel()->setText(displayName(contact, id));
    const QUrl avatar = contact ? contact->avatarURL() : QUrl();
    if (avatar.isValid() && !avatar.isEmpty()) cell->imageView()->setImageWithURL(avatar);
    cell->setAccessoryType(selected_.contains(id) ? ui::TableViewCell::Accessory::Checkmark
                                                  : ui::TableViewCell::Accessory::None);
    return cell;
}

void ContactPickerController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    toggleSelectionAtIndex(indexPath.row);
}

}  // namespace chatkit
