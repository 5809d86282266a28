#pragma once

#include <QList>
#include <QPair>
#include <QPointer>

#include <optional>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {



// "就诊信息": the name, phone and identity-card number of the person who goes
// to the doctor, kept on the signed-in user's record. Empty (an invitation
// to add them), viewing ("编辑") or editing ("提交", which checks that each
// is filled and saves).
class VARQPainterMessageViewController : public VARQBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRowCount = 3;
    static constexpr double kDissolveSeconds = 0.2;

    explicit VARQPainterMessageViewController(QObject* parent = nullptr);
    ~VARQPainterMessageViewController() override;

    ui::TableView* tableView() const { return tableView_; }
    // Per row: its title and its placeholder.
    const QList<QPair<QString, QString>>& titleAndPalceholderArr() const { return titleAndPalceholderArr_; }
    backend::ObjectPtr userInformation() const { return userInformation_; }
    bool isEditing() const { return isEditing_; }
    VARQEmptyView* emptyView() const { return emptyView_; }

    void navigationRightButtonAction(QObject* sender) override;
    void savePainterInformation();

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

    // The text of the first empty value, in the screen's order; empty when all are filled.
    static QString firstFailedCheck(const QString& name, const QString& phone, const QString& idNumber);

signals:
    // A press of "提交" ended: a failed check, a failed or a successful save.
    void saveFinished(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    static const char* fieldKey(int row);
    void initNavigationBar();
    void initTableView();
    void initEmptyView();
    void startEditing();
    // What row `row` holds now: typed, else stored.
    QString currentText(int row) const;

    QPointer<ui::TableView> tableView_;
    QList<QPair<QString, QString>> titleAndPalceholderArr_;
    backend::ObjectPtr userInformation_;
    bool isEditing_ = false;
    QPointer<VARQEmptyView> emptyView_;
    // What was typed per row since editing began; kept through a failed save.
    std::optional<QString> typed_[kRowCount];
};

}  // namespace mirvale
