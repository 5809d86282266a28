#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

#include "account/RRegisterCell.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// The account forms of label-and-field rows: the screen builds one
// RRegisterCell a row from its titles and placeholders, and its form table
// shows them in that order, 45 points each.
class RegisterFormScreen : public VARQBaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
    Q_OBJECT
public:
    ~RegisterFormScreen() override;

    // Created on first use; the screen parents it as it loads.
    ui::TableView* tableView();
    const QStringList& titleAry() const { return titleAry_; }
    const QStringList& placeHolderAry() const { return placeHolderAry_; }

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    enum class Separators { Lines, None };

    explicit RegisterFormScreen(QObject* parent, Separators separators = Separators::Lines);

    static constexpr int kRowHeight = 45;

    QPointer<ui::TableView> tableView_;
    QStringList titleAry_;
    QStringList placeHolderAry_;
    QList<QPointer<RRegisterCell>> cellAry_;

private:
    Separators separators_;
};

}  // namespace mirvale
