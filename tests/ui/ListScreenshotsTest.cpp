// Renders sample lists so a person can look at them (build/screenshots).
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "support/Screenshot.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"

namespace {

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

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
        return QString::fromLatin1(titles[s]);
    }
    std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
        const auto style = TableViewCell::Style(p.section);
        const QString id = QStringLiteral("style%1").arg(p.section);
        auto cell = table.dequeueReusableCell(id);
        if (!cell) cell = std::make_unique<TableViewCell>(style, id);
        cell->textLabel()->setText(QStringLiteral("Title %1").arg(p.row + 1));
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(QStringLiteral("Detail %1").arg(p.row + 1));
        cell->setAccessoryType(TableViewCell::Accessory(p.row));
        cell->imageView()->setImage(p.section == 0 ? swatch(QColor(76, 155, 255)) : QImage());
        return cell;
    }
};

void shoot(TableView& table, const QString& name) {
    StylesModel model;
    table.resize(375, 667);
    table.setDataSource(&model);
    table.selectRowAtIndexPath(IndexPath{1, 1}, false);
    table.show();
    const QString path = testsupport::saveScreenshot(&table, name);
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    // The selected row is shaded; a plain row is white.
    const QRect selected = table.rectForRowAtIndexPath({1, 1});
    EXPECT_EQ(shot.pixelColor(300, selected.center().y()), TableViewCell::selectedBackgroundColor());
    const QRect plain = table.rectForRowAtIndexPath({2, 0});
    EXPECT_EQ(shot.pixelColor(200, plain.top() + 3), QColor(Qt::white));
    table.setDataSource(nullptr);
}

TEST(ListScreenshots, GroupedAndPlainTablesWithEveryCellStyle) {
    TableView grouped(TableView::Style::Grouped);
    shoot(grouped, "table_grouped");
    TableView plain(TableView::Style::Plain);
    shoot(plain, "table_plain");
}

}  // namespace
