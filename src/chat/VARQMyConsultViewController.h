#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "chat/VARQConsultContentCell.h"
#include "chat/VARQInputView.h"
#include "realtime/Client.h"
#include "shell/VARQBaseViewController.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace mirvale {

// A new consultation: the department chosen in the list's header, the
// question as a list of texts and photos entered in the bar at the bottom,
// and 提交, which creates the consultation and posts every item in order.
// After a failure the consultation made stays the screen's: 提交 again posts
// only what is not in it yet, and an item that was refused may be swiped away.
class VARQMyConsultViewController : public VARQBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 45;
    static constexpr double kDepartmentMissingSeconds = 1.0;
    static constexpr double kContentMissingSeconds = 1.5;
    static constexpr double kFailureSeconds = 1.5;
    static constexpr double kSucceededSeconds = 1.0;

    explicit VARQMyConsultViewController(QObject* parent = nullptr);
    ~VARQMyConsultViewController() override;

    ui::TableView* tableView();
    VARQInputView* inputView();
    QString departmentText() const { return departmentText_; }
    void setDepartmentText(const QString& text);
    const QList<std::shared_ptr<VARQConsultContentModel>>& dataArray() const { return dataArray_; }

    void customNavigation();
    void navigationRightButtonAction(QObject* sender) override;
    void pushToSelectViewController();
    void cameraButtonClick();
    // The Send key of the bar's field.
    bool textFieldShouldReturn();
    // A photo the user picked: kept in a PNG file, then listed.
    void didPickImage(const QImage& image);
    void insertDataModel(const std::shared_ptr<VARQConsultContentModel>& model);
    // What 提交 sends as the new consultation's attributes.
    QJsonObject consultationAttributes() const;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    int heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    std::unique_ptr<QWidget> viewForHeaderInSection(ui::TableView&, int) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) override;
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle, ui::IndexPath indexPath) override;

signals:
    // The submission ended: every message posted, or not.
    void submitted(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void keyboardWillShow(const ui::Notification& notification) override;
    void keyboardWillHide(const ui::Notification& notification) override;

private:
    class Submission;
    void moveBar(int barTop, const ui::Notification& notification);
    // Posts the items not yet in the consultation; the posts go on when the screen has gone.
    static void postUnsent(const QPointer<VARQMyConsultViewController>& self,
                           const realtime::ConversationPtr& conversation,
                           const QList<std::shared_ptr<VARQConsultContentModel>>& items);
    void submissionEnded(bool succeeded);

    QPointer<ui::TableView> tableView_;
    QPointer<VARQInputView> inputView_;
    QPointer<ui::Label> departmentLabel_;
    QString departmentText_;
    QList<std::shared_ptr<VARQConsultContentModel>> dataArray_;
    // The consultation the first 提交 made; a later one posts into it.
    realtime::ConversationPtr conversation_;
};

}  // namespace mirvale
