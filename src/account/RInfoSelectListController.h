#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

#include "backend/Value.h"
#include "records/VARQTranslatorHelper.h"
#include "shell/VARQBaseViewController.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace mirvale {

// Picks one entry of a catalogue: departments (type "1"), hospitals ("2")
// or the four professional titles ("3"). The row whose text is selectString
// carries a tick; a pick hands the record (or the title) to contentBlock and
// goes back. Set the type before the view loads.
class RInfoSelectListController : public VARQBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr char kDepartmentType[] = "1";
    static constexpr char kHospitalType[] = "2";
    static constexpr char kTitleType[] = "3";
    static constexpr char kCellId[] = "cellID";
    static constexpr int kRowHeight = 45;
    static constexpr int kTextInset = 15;
    static constexpr int kFontSize = 15;
    // The tick: 14 x 10 points, 30 from the right edge, 17.5 down.
    static constexpr int kTickRightInset = 30;
    static constexpr int kTickTop = 17;
    static constexpr QSize kTickSize{14, 10};

    // The picked entry: the record for types "1" and "2", the title for "3".
    using Choice = std::variant<backend::ObjectPtr, QString>;

    explicit RInfoSelectListController(QObject* parent = nullptr);
    ~RInfoSelectListController() override;

    QString type() const { return type_; }
    void setType(const QString& type) { type_ = type; }
    QString selectString() const { return selectString_; }
    void setSelectString(const QString& text) { selectString_ = text; }
    void setContentBlock(std::function<void(const Choice&)> block) { contentBlock_ = std::move(block); }

    ui::TableView* tableView();
    // The rows: models for types "1" and "2", titles for "3".
    const QList<MappingModelPtr>& models() const { return models_; }
    const QStringList& titles() const { return titles_; }
    int rowCount() const;
    QString rowText(int row) const;

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    // The catalogue query has ended (also on failure); for tests.
    void dataLoaded(bool succeeded);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void loadData();

    QString type_;
    QString selectString_;
    std::function<void(const Choice&)> contentBlock_;
    QPointer<ui::TableView> tableView_;
    QList<MappingModelPtr> models_;
    QStringList titles_;
};

}  // namespace mirvale
