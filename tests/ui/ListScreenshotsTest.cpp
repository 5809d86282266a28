// Renders sample lists so a person can look at them (build/screenshots).
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "support/Screenshot.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

// A 40 by 40 transparent image holding an antialiased filled circle inset 2 pixels on each side.
QImage swatch(QColor color) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// One section per cell style, each row with a different accessory.
struct StylesModel : ui::TableViewDataSource {
    int numberOfSectionsInTableView(TableView&) override { return 4; }
    int numberOfRowsInSection(TableView&, int) override { return 3; }
    QString titleForHeaderInSection(TableView&, int s) override {
        static const char* titles[] = {"Default", "Subtitle", "Value 1", "Value 2"};
        return QString::fromUtf8(titles[s]);
    }
    TableViewCell* cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        // The section number is both the cell style and part of the reuse id, so a dequeued cell
        // already has its style: section 2 gives style 2 and id style2.
        const auto style = TableViewCell::Style(p.section);
        const QString id = QStringLiteral("style%1").arg(p.section);
        auto cell = table.dequeueReusableCell(id);
        if (!cell) cell = new TableViewCell(style, id);
        cell->textLabel()->setText(QStringLiteral("Title %1").arg(p.row + 1));
        // The null check covers styles that have no detail label.
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(QStringLiteral("Detail %1").arg(p.row + 1));
        // The row picks the accessory: rows 0, 1 and 2 each get a different accessory value.
        cell->setAccessoryType(TableViewCell::Accessory(p.row));
        // Only section 0 shows the swatch; the other sections set an empty image.
        cell->imageView()->setImage(p.section == 0 ? swatch(QColor(76, 155, 255)) : QImage());
        return cell;
    }
};

void shoot(TableView& table, const QString& name) {
    // The model lives on this function's stack, so the data source is cleared at the end before
    // the model goes.
    StylesModel model;
    table.resize(375, 667);
    table.setDataSource(&model);
    // Selects row 1 of the Subtitle section without animation so the screenshot shows a shaded
    // row.
    table.selectRowAtIndexPath(IndexPath{1, 1}, false);
    table.show();
    const QString path = testsupport::saveScreenshot(&table, name);
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    // The selected row is shaded; a plain row is white.
    const QRect selected = table.rectForRowAtIndexPath({1, 1});
    // Samples the selected row's vertical centre at x 300 and expects the cell's selected
    // background colour.
    EXPECT_EQ(shot.pixelColor(300, selected.center().y()), TableViewCell::selectedBackgroundColor());
    const QRect plain = table.rectForRowAtIndexPath({2, 0});
    // Three pixels below the top of row 0 in section 2 a row that is not selected is white.
    EXPECT_EQ(shot.pixelColor(200, plain.top() + 3), QColor(Qt::white));
    table.setDataSource(nullptr);
}

TEST(ListScreenshots, GroupedAndPlainTablesWithEveryCellStyle) {
    TableView grouped(TableView::Style::Grouped);
    shoot(grouped, "table_grouped");
    TableView plain(TableView::Style::Plain);
    shoot(plain, "table_plain");
}

// Two sections of coloured tiles under titled headers.
struct Tiles : ui::CollectionViewDataSource {
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 2; }
    int numberOfItemsInSection(ui::CollectionView&, int s) override { return s == 0 ? 5 : 9; }
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view, IndexPath p) override {
        auto cell = view.dequeueReusableCell("tile");
        if (!cell) {
            cell = new ui::CollectionViewCell("tile");
            auto* label = new QLabel(cell->contentView());
            label->setAlignment(Qt::AlignCenter);
            // The label is added only when a cell is first made; later the findChild call below
            // finds it again in reused cells.
            label->setGeometry(0, 0, 110, 110);
        }
        // The hue steps 25 degrees per tile across both sections: section 1, row 0 gives (5 + 0) *
        // 25 % 360 = 125.
        cell->setBackgroundColor(QColor::fromHsv((p.section * 5 + p.row) * 25 % 360, 120, 230));
        cell->findChild<QLabel*>()->setText(QString::number(p.row + 1));
        return cell;
    }
    std::unique_ptr<QWidget> viewForSectionHeader(ui::CollectionView&, int s) override {
        auto label = std::make_unique<QLabel>(s == 0 ? QStringLiteral("Recent") : QStringLiteral("All"));
        label->setContentsMargins(10, 0, 0, 0);
        return label;
    }
};

TEST(ListScreenshots, CollectionViewWithHeaders) {
    ui::CollectionViewFlowLayout layout;
    layout.itemSize = {110, 110};
    layout.minimumInteritemSpacing = 8;
    layout.minimumLineSpacing = 8;
    layout.sectionInset = QMargins(10, 0, 10, 10);
    layout.headerReferenceSize = {0, 32};
    ui::CollectionView view(layout);
    Tiles tiles;
    view.resize(375, 667);
    view.show();
    view.setDataSource(&tiles);
    // Item 1 of section 0 is selected without animation before the screenshot.
    view.selectItemAtIndexPath({0, 1}, false);
    const QString path = testsupport::saveScreenshot(&view, "collection_view");
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    const QRect tile = view.rectForItemAtIndexPath({1, 0});
    // The first tile of section 1 should show hue 125, sampled 3 pixels inside its top-left
    // corner.
    EXPECT_EQ(shot.pixelColor(tile.topLeft() + QPoint(3, 3)).rgb(), QColor::fromHsv(125, 120, 230).rgb());
    EXPECT_EQ(shot.pixelColor(tile.topLeft() - QPoint(4, 4)), QColor(Qt::white));  // spacing
    view.setDataSource(nullptr);
}

}  // namespace
