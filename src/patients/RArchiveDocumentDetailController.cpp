#include "patients/RArchiveDocumentDetailController.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QtMath>

#include "backend/File.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "chat/ChatServiceSetup.h"
#include "patients/ArchiveFooterButton.h"
#include "patients/PatientsTexts.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace mirvale {

RArchiveDocumentDetailController::RArchiveDocumentDetailController(QObject* parent)
    : VARQBaseViewController(parent) {}

RArchiveDocumentDetailController::~RArchiveDocumentDetailController() = default;

void RArchiveDocumentDetailController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    tableView()->setParent(view());
    tableView()->show();
    addLeftBarButtonItem();
    setTitle(QString::fromUtf8(patients::kRecordDetailTitle));
    loadData();
}

void RArchiveDocumentDetailController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    tableView()->setGeometry(view()->rect());
}

QString RArchiveDocumentDetailController::formattedTime(const QDateTime& time) {
    if (!time.isValid()) return {};
    const QDateTime local = time.toLocalTime();
    // Qt's "hh" is the 24-hour hour; the record shows the 12-hour one.
    const int hour = local.time().hour() % 12 == 0 ? 12 : local.time().hour() % 12;
    return local.toString(QStringLiteral("yyyy-MM-dd ")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) +
           local.toString(QStringLiteral(":mm:ss"));
}

int RArchiveDocumentDetailController::photosRowHeight(int photoCount) { return kPhotoTop + kPhotoPitch * photoCount; }

int RArchiveDocumentDetailController::remarkRowHeight(const QString& remark, int width) {
    QFont font;
    font.setPixelSize(kFontSize);
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, width - 2 * kInset, 1 << 20),
                                                         Qt::TextWordWrap, remark);
    const int h = remark.isEmpty() ? 0 : bounds.height();
    return h + kRemarkTop + kInset;
}

QString RArchiveDocumentDetailController::stringOf(const char* key) const {
    return document_ ? document_->objectForKey(QString::fromUtf8(key)).toString() : QString();
}

QStringList RArchiveDocumentDetailController::photoUrls() const {
    QStringList urls;
    if (!document_) return urls;
    for (const backend::Value& entry : document_->objectForKey(QString::fromUtf8(keys::document::kFiles)).toList())
        if (const backend::FilePtr file = entry.toFile()) urls << file->url();
    return urls;
}

QList<ui::ImageView*> RArchiveDocumentDetailController::photoViews() const {
    QList<ui::ImageView*> views;
    for (const auto& view : photoViews_)
        if (view) views << view;
    return views;
}

void RArchiveDocumentDetailController::loadData() {
    const auto query = document_ ? RecordQueries::recordWithPhotos(document_->objectId()) : std::nullopt;
    if (!query) {
        emit documentLoaded(false);
        return;
    }
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RArchiveDocumentDetailController> self(this);
    query->findObjectsInBackground([self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        HudHelper::getInstance().hideHudInView(self->view());
        if (error.isError()) {
            HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(patients::kLoadFailed), 1);
            emit self->documentLoaded(false);
            return;
        }
        // No row: the record is gone, and the screen shows an empty one.
        self->document_ = rows.isEmpty() ? nullptr : rows.last();
        self->tableView()->reloadData();
        emit self->documentLoaded(true);
    });
}

void RArchiveDocumentDetailController::clickConsultButton() {
    if (isRequestRunning()) return;
    const auto query = RecordQueries::userOfPatient(userInfo_);
    if (!query) {
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(patients::kConsultFailed), 1);
        emit consultEnded(false);
        return;
    }
    beginRequest();
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RArchiveDocumentDetailController> self(this);
    ui::NavigationController* stack = navigationController();
    query->findObjectsInBackground([self, stack](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        const QString peer = rows.isEmpty() ? QString() : rows.last()->objectForKey(QStringLiteral("username")).toString();
        const bool found = !error.isError() && !peer.isEmpty();
        if (self) {
            self->endRequest();
            HudHelper::getInstance().hideHudInView(self->view());
            // Without the patient's user there is nobody to chat with.
            if (!found) HudHelper::getInstance().showHudOnView(self->view(), QString::fromUtf8(patients::kConsultFailed), 1);
        }
        // The chat opens on the selected tab even when this screen has gone.
        if (found) ChatServiceSetup::sharedInstance().exampleOpenConversationViewControllerWithPeerId(peer, stack);
        if (self) emit self->consultEnded(found);
    });
}

void RArchiveDocumentDetailController::navigationRightButtonAction(QObject*) {
    if (isRequestRunning()) return;
    // A record that was never saved, or is gone, has nothing to delete.
    if (!document_ || document_->objectId().isEmpty()) {
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(patients::kDeleteFailed),
                                               patients::kMessageSeconds);
        emit deleteEnded(false);
        return;
    }
    beginRequest();
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
    QPointer<RArchiveDocumentDetailController> self(this);
    document_->deleteInBackground([self](bool succeeded, const backend::Error&) {
        if (!self) return;
        self->endRequest();
        auto& hud = HudHelper::getInstance();
        hud.hideHudInView(self->view());
        if (!succeeded) {
            hud.showHudOnView(self->view(), QString::fromUtf8(patients::kDeleteFailed), patients::kMessageSeconds);
            emit self->deleteEnded(false);
            return;
        }
        // The screen goes once the message has been read.
        hud.showHudOnView(
            self->view(), QString::fromUtf8(patients::kRecordDeleted), QImage(), false,
            [self] {
                if (!self) return;
                if (ui::NavigationController* stack = self->navigationController())
                    if (stack->topViewController() == self) stack->popViewController(true);
            },
            patients::kMessageSeconds);
        emit self->deleteEnded(true);
    });
}

void RArchiveDocumentDetailController::clickImageView(ui::ImageView* view) {
    if (!view) return;
    auto* viewer = new PagedImageViewer;
    viewer->showWithImageViews({view}, view);
}

bool RArchiveDocumentDetailController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* image = qobject_cast<ui::ImageView*>(watched);
        auto* release = static_cast<QMouseEvent*>(event);
        if (image && image->rect().contains(release->position().toPoint())) {
            clickImageView(image);
            return true;
        }
    }
    return VARQBaseViewController::eventFilter(watched, event);
}

int RArchiveDocumentDetailController::numberOfRowsInSection(ui::TableView&, int) { return 3; }

int RArchiveDocumentDetailController::heightForHeaderInSection(ui::TableView&, int) { return 0; }

int RArchiveDocumentDetailController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.row == 0) return kTitleRowHeight;
    if (indexPath.row == 1) return photosRowHeight(static_cast<int>(photoUrls().size()));
    return remarkRowHeight(stringOf(keys::document::kDescriptionRemark), ui::Screen::logicalSize().width());
}

ui::TableViewCell* RArchiveDocumentDetailController::cellForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Three fixed rows, made anew on every reload.
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Value1);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const int width = ui::Screen::logicalSize().width();
    QFont font;
    font.setPixelSize(kFontSize);
    if (indexPath.row == 0) {
        const QString time = document_ ? formattedTime(document_->updatedAt()) : QString();
        cell->detailTextLabel()->setFont(font);
        cell->detailTextLabel()->setText(time);
        cell->detailTextLabel()->setAccessibleName(time);
        QString type = stringOf(keys::document::kType);
        if (type.isEmpty()) type = QString::fromUtf8(patients::kDefaultRecordType);
        auto* title = new ui::Label(cell->contentView());
        title->setFont(font);
        title->setNumberOfLines(2);
        title->setGeometry(kInset, 0, width - kTitleRightReserve, kTitleRowHeight);
        title->setText(type);
        title->setAccessibleName(type);
    } else if (indexPath.row == 1) {
        photoViews_.clear();
        const QStringList urls = photoUrls();
        for (int i = 0; i < urls.size(); ++i) {
            auto* photo = new ui::ImageView(QImage(), cell->contentView());
            photo->setGeometry(width / 2 - kPhotoWidth / 2, kPhotoTop + kPhotoPitch * i, kPhotoWidth, kPhotoHeight);
            photo->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
            photo->setAccessibleName(QStringLiteral("%1 %2").arg(QString::fromUtf8(patients::kPhoto)).arg(i + 1));
            photo->setImageWithURL(QUrl(urls.at(i)));
            photo->installEventFilter(this);
            photoViews_ << photo;
        }
    } else {
        const QString remark = stringOf(keys::document::kDescriptionRemark);
        auto* heading = new ui::Label(cell->contentView());
        heading->setFont(font);
        heading->setGeometry(kInset, kInset, width - 2 * kInset, kRemarkTitleHeight);
        heading->setText(QString::fromUtf8(patients::kRemarkTitle));
        heading->setAccessibleName(heading->text());
        auto* text = new ui::Label(cell->contentView());
        text->setFont(font);
        text->setNumberOfLines(0);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setGeometry(kInset, kRemarkTop, width - 2 * kInset,
                          remarkRowHeight(remark, width) - kRemarkTop - kInset);
        text->setText(remark);
        text->setAccessibleName(remark);
    }
    return cell;
}

void RArchiveDocumentDetailController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
}

ui::TableView* RArchiveDocumentDetailController::tableView() {
    if (!tableView_) {
        tableView_ = new ui::TableView(ui::TableView::Style::Plain);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        tableView_->setAccessibleName(QString::fromUtf8(patients::kRecordDetailTitle));
        const int width = ui::Screen::logicalSize().width();
        auto footer = std::make_unique<QWidget>();
        footer->resize(width, kFooterHeight);
        auto* line = new QWidget(footer.get());
        line->setGeometry(kInset, 0, width - kInset, 1);
        line->setStyleSheet(QStringLiteral("background: %1").arg(palette::kLineGrey.name()));
        ArchiveFooterButton::place(addRecord(), footer.get(), width);
        tableView_->setTableFooterView(std::move(footer));
    }
    return tableView_;
}

ui::Button* RArchiveDocumentDetailController::addRecord() {
    if (!addRecord_) {
        addRecord_ = ArchiveFooterButton::make(QString::fromUtf8(patients::kConsult));
        connect(addRecord_, &ui::Button::clicked, this, &RArchiveDocumentDetailController::clickConsultButton);
    }
    return addRecord_;
}

}  // namespace mirvale
