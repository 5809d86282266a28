#pragma once

#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

// "文章": the articles the service has published under the signed-in
// doctor's name, loaded once as the screen loads. A row opens the article's
// page. The app only reads articles; they are written outside it.
class RArticleController : public VARQBaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit RArticleController(QObject* parent = nullptr);
    ~RArticleController() override;

    // Built on first use.
    ui::TableView* tableView();
    // The articles, in the order the service returned them.
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    // Made only by initOtherView, which nothing calls: a doctor without
    // articles sees an empty list.
    VARQEmptyView* emptyView() const { return emptyView_; }

    void initOtherView();
    // Asks for the doctor's articles and appends what comes. Without a
    // doctor record there is nobody's articles to ask for: the list stays empty.
    void requestData();

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // A request for the articles ended (false: failed, or nothing to ask).
    void articlesLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    QList<backend::ObjectPtr> dataArray_;
    QPointer<ui::TableView> tableView_;
    QPointer<VARQEmptyView> emptyView_;
};

}  // namespace mirvale
