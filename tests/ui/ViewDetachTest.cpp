#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ui/CollectionView.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

// Data sources and delegates unset themselves from their views when they go
// away first, so a screen's teardown never leaves a view calling into it.

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

// A screen that serves a table it does not own. It reports each cell made
// and shown to the test, which may destroy it right there.
class RowsScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using Events = std::function<void(RowsScreen*, bool made, IndexPath)>;
    int rows = 30;
    const Events* events = nullptr;  // owned by the test

    int numberOfRowsInSection(TableView&, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath path) override {
        TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("row"));
        if (!cell) cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("row"));
        cell->textLabel()->setText(QString::number(path.row));
        if (events) (*events)(this, true, path);  // nothing of this screen is used after
        return cell;
    }
    void willDisplayCell(TableView&, TableViewCell&, IndexPath path) override {
        if (events) (*events)(this, false, path);
    }
};

struct MidReloadCase {
    const char* name;
    bool sourceGoes;  // the screen serving rows goes, else the one reacting to them
    bool whileMade;   // it goes while a cell is made, else while one is shown
};

class ControllerGoneMidReload : public ::testing::TestWithParam<MidReloadCase> {};

TEST_P(ControllerGoneMidReload, TableStopsAskingIt) {
    const MidReloadCase c = GetParam();
    TableView table;
    table.resize(320, 480);
    auto* source = new RowsScreen;
    auto* delegate = new RowsScreen;
    RowsScreen* leaving = c.sourceGoes ? source : delegate;
    RowsScreen* staying = c.sourceGoes ? delegate : source;
    int madeAfter = 0;
    const RowsScreen::Events events = [&](RowsScreen*, bool made, IndexPath path) {
        if (!leaving && made) ++madeAfter;
        if (leaving && made == c.whileMade && path.row == 2) {
            delete leaving;
            leaving = nullptr;
        }
    };
    source->events = &events;
    delegate->events = &events;

    table.setDelegate(delegate);
    table.setDataSource(source);  // the reload that fills the screenful
    ASSERT_EQ(leaving, nullptr);

    if (c.sourceGoes) {
        EXPECT_EQ(table.dataSource(), nullptr);
        EXPECT_EQ(table.delegate(), staying);
        EXPECT_EQ(madeAfter, 0);  // no row was asked of the screen that went
        table.reloadData();
        EXPECT_EQ(table.numberOfSections(), 0);
    } else {
        EXPECT_EQ(table.delegate(), nullptr);
        EXPECT_EQ(table.dataSource(), staying);
        EXPECT_GT(madeAfter, 0);  // the rest of the screenful still filled
        table.reloadData();
        EXPECT_EQ(table.numberOfRowsInSection(0), 30);
        EXPECT_FALSE(table.visibleCells().empty());
    }
    delete staying;
    EXPECT_EQ(table.dataSource(), nullptr);
    EXPECT_EQ(table.delegate(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerGoneMidReload,
                         ::testing::Values(MidReloadCase{"SourceWhileCellIsMade", true, true},
                                           MidReloadCase{"SourceWhileCellIsShown", true, false},
                                           MidReloadCase{"DelegateWhileCellIsMade", false, true},
                                           MidReloadCase{"DelegateWhileCellIsShown", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bookkeeping: only views that still point at the object are unset, and
// views that went first are not touched.
TEST(ViewDetach, OnlyViewsStillPointingAtItAreUnset) {
    RowsScreen other;
    auto first = std::make_unique<TableView>();
    auto second = std::make_unique<TableView>();
    auto moved = std::make_unique<TableView>();
    {
        RowsScreen source;
        first->setDataSource(&source);
        second->setDataSource(&source);
        moved->setDataSource(&source);
        moved->setDataSource(&other);  // no longer its data source
        first->setDelegate(&source);
        second.reset();                // gone before the data source
        EXPECT_EQ(first->numberOfRowsInSection(0), 30);
    }
    EXPECT_EQ(first->dataSource(), nullptr);
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(moved->dataSource(), &other);
    moved.reset();
    // `other` outlives the table it served: its going must not reach it.
}

TEST(ViewDetach, CollectionAndPickerSourcesUnsetThemselves) {
    struct Grid : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
        int numberOfItemsInSection(ui::CollectionView&, int) override { return 12; }
        ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView&, IndexPath) override {
            return new ui::CollectionViewCell(QStringLiteral("item"));
        }
    };
    struct Wheels : ui::PickerViewDataSource, ui::PickerViewDelegate {
        int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
        int numberOfRowsInComponent(ui::PickerView&, int) override { return 5; }
        QString titleForRow(ui::PickerView&, int row, int) override { return QString::number(row); }
    };
    ui::CollectionView grid;
    grid.resize(320, 480);
    ui::PickerView picker;
    picker.resize(320, 216);
    {
        Grid items;
        Wheels wheels;
        grid.setDataSource(&items);
        grid.setDelegate(&items);
        picker.setDataSource(&wheels);
        picker.setDelegate(&wheels);
        ASSERT_EQ(grid.numberOfItemsInSection(0), 12);
        ASSERT_EQ(picker.numberOfComponents(), 2);
    }
    grid.reloadData();
    EXPECT_EQ(grid.numberOfSections(), 0);
    picker.reloadAllComponents();
    EXPECT_EQ(picker.numberOfComponents(), 0);
    EXPECT_TRUE(picker.selectedTitles().isEmpty());
}

TEST(ViewDetach, WebViewDelegateUnsetsItself) {
    class Page : public ui::WebView {
    public:
        void loadRequest(const QUrl& url) override {
            url_ = url;
            notifyStart();
        }
        QUrl url() const override { return url_; }
        QString title() const override { return {}; }
        bool isLoading() const override { return false; }

    private:
        QUrl url_;
    };
    struct Listener : ui::WebViewDelegate {
        int started = 0;
        void webViewDidStartLoad(ui::WebView&) override { ++started; }
    };
    Page page;
    {
        Listener listener;
        page.setDelegate(&listener);
        page.loadRequest(QUrl(QStringLiteral("about:blank")));
        EXPECT_EQ(listener.started, 1);
    }
    EXPECT_EQ(page.delegate(), nullptr);
    page.loadRequest(QUrl(QStringLiteral("about:blank")));
}

}  // namespace
