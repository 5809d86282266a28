#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "patients/PagedImageViewer.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace ui {
class Button;
class ImageView;
}

namespace mirvale {

// One record of a member's archive: fetched again with its photos, then its
// title and time of last change, its photos (each opens full screen) and its
// remark; "发起会诊" opens the one-to-one chat with the patient.
class RArchiveDocumentDetailController : public VARQBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public PagedImageViewerDelegate {
    Q_OBJECT
public:
    static constexpr int kTitleRowHeight = 50;
    static constexpr int kInset = 15;
    static constexpr int kTitleRightReserve = 170;
    static constexpr int kFontSize = 14;
    static constexpr int kPhotoTop = 15;
    static constexpr int kPhotoPitch = 115;
    static constexpr int kPhotoWidth = 200;
    static constexpr int kPhotoHeight = 100;
    static constexpr int kRemarkTitleHeight = 20;
    static constexpr int kRemarkTop = 45;
    static constexpr int kFooterHeight = 100;

    explicit RArchiveDocumentDetailController(QObject* parent = nullptr);
    ~RArchiveDocumentDetailController() override;

    backend::ObjectPtr document() const { return document_; }
    void setDocument(const backend::ObjectPtr& document) { document_ = document; }
    backend::ObjectPtr userInfo() const { return userInfo_; }
    void setUserInfo(const backend::ObjectPtr& userInfo) { userInfo_ = userInfo; }
    backend::ObjectPtr member() const { return member_; }
    void setMember(const backend::ObjectPtr& member) { member_ = member; }

    ui::TableView* tableView();
    ui::Button* addRecord();
    // The photo views of the record on show, in the record's order.
    QList<ui::ImageView*> photoViews() const;

    void loadData();
    void clickConsultButton();
    void clickImageView(ui::ImageView* view);
    // Deletes the record on show; the screen installs no control for it.
    void navigationRightButtonAction(QObject* sender) override;

    // "yyyy-MM-dd hh:mm:ss" with the hour of the 12-hour clock (01 to 12), no marker.
    static QString formattedTime(const QDateTime& time);
    // Row heights for a screen `width` wide.
    static int photosRowHeight(int photoCount);
    static int remarkRowHeight(const QString& remark, int width);

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The record's fetch has ended; for tests.
    void documentLoaded(bool succeeded);
    // The chat peer was found (and its chat opened) or not; for tests.
    void consultEnded(bool opened);
    // The record's delete has ended; for tests.
    void deleteEnded(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString stringOf(const char* key) const;
    QStringList photoUrls() const;

    backend::ObjectPtr document_;
    backend::ObjectPtr userInfo_;
    backend::ObjectPtr member_;
    QPointer<ui::TableView> tableView_;
    QPointer<ui::Button> addRecord_;
    QList<QPointer<ui::ImageView>> photoViews_;
};

}  // namespace mirvale
