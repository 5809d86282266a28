/*
 * Builds a two-tab sample from the bare `ui` toolkit in the app's colours, without the app's shell
 * classes. `stack` wraps each screen in a navigation controller with a blue bar and copies the
 * screen's title to its tab item, so each screen sets its title in its constructor. `RowsScreen`
 * serves a 10,000-row table from reused cells and is its own data source. `PlainScreen` shows a
 * label on grey.
 */
#include "ToolkitSample.h"

#include <QLabel>

#include "ui/ContainerView.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/ViewController.h"

namespace screens {
namespace {

const QColor kBrandBlue(76, 155, 255);
const QColor kScreenGrey(238, 238, 238);

// Acts as its table's data source, privately, so that role is not part of the screen's public
// face.
class RowsScreen : public ui::ViewController, private ui::TableViewDataSource {
public:
    RowsScreen() { setTitle(QStringLiteral("Table")); }
    // Clears the table's data source so it cannot call back into this destroyed screen. It is
    // checked against `isViewLoaded` first, so a screen never shown does not reach for its view.
    ~RowsScreen() override {
        // The table outlives this part of the screen by a moment.
        if (isViewLoaded()) static_cast<ui::TableView*>(view())->setDataSource(nullptr);
    }

protected:
    void loadView() override {
        // The table is the screen's root view, which the `static_cast` in the destructor relies
        // on.
        auto* table = new ui::TableView(ui::TableView::Style::Plain);
        table->setRowHeight(50);
        table->setBackgroundColor(kScreenGrey);
        table->setDataSource(this);
        setView(table);
    }

private:
    // 10,000 rows for any section asked for.
    int numberOfRowsInSection(ui::TableView&, int) override { return 10000; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override {
        const QString id = QStringLiteral("row");
        // A new cell is made only when no cell with this identifier is free to reuse. Every field
        // is set again below, because a reused cell still shows its previous row.
        ui::TableViewCell* cell = table.dequeueReusableCell(id);
        if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Subtitle, id);
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row + 1));
        cell->detailTextLabel()->setText(QStringLiteral("A reusable cell, one of 10,000"));
        cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
        return cell;
    }
};

class PlainScreen : public ui::ViewController {
public:
    PlainScreen() { setTitle(QStringLiteral("Plain")); }

protected:
    void viewDidLoad() override {
        // Relies on the default root view being a `ui::ContainerView`.
        static_cast<ui::ContainerView*>(view())->setBackgroundColor(kScreenGrey);
        auto* label = new QLabel(QStringLiteral("A plain screen"), view());
        label->setGeometry(20, 20, 300, 30);
    }
};

// The tab item takes the root's title at this point, so the title must be set before the call. The
// same image is used for both the normal and selected states.
ui::NavigationController* stack(ui::ViewController* root, const QString& image) {
    auto* nav = new ui::NavigationController(root);
    ui::NavigationBar* bar = nav->navigationBar();
    bar->setBarTintColor(kBrandBlue);
    bar->setBackgroundImage(ui::Image::imageWithColor(kBrandBlue));
    bar->setTintColor(Qt::white);
    bar->setTitleTextColor(Qt::white);
    nav->tabBarItem()->setTitle(root->title());
    nav->tabBarItem()->setImage(ui::Image::named(image));
    nav->tabBarItem()->setSelectedImage(ui::Image::named(image));
    return nav;
}

}  // namespace

ui::ViewController* makeToolkitSample() {
    auto* tabs = new ui::TabBarController;
    tabs->setViewControllers({stack(new RowsScreen, QStringLiteral("会诊.png")),
                              stack(new PlainScreen, QStringLiteral("患者.png"))});
    tabs->tabBar()->setTintColor(kBrandBlue);
    tabs->tabBar()->setBackgroundImage(ui::Image::imageWithColor(Qt::white));
    // Index 1 is the `PlainScreen` tab, in the order set just above.
    tabs->viewControllers().at(1)->tabBarItem()->setBadgeValue(QStringLiteral("3"));
    return tabs;
}

}  // namespace screens
