// The doctor rows whose parts are as wide or as high as their texts fit the
// texts they show now, whether handed them while pooled (hidden, then shown
// again at the same size) or while in view.
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "chat/RDoctorDetailCell.h"
#include "chat/RDoctorDetailHeaderCell.h"
#include "chat/RDoctorSelectCell.h"
#include "support/ProcessReset.h"
#include "support/Wait.h"

namespace {

using mirvale::RDoctorDetailCell;
using mirvale::RDoctorDetailHeaderCell;
using mirvale::RDoctorSelectCell;

// Resets process-wide state both before and after each test, so every case starts from, and leaves
// behind, that reset state.
class DoctorCells : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetProcessState(); }
    void TearDown() override { testsupport::resetProcessState(); }
};

// A label sized to its text: as wide as the text, or the room it has.
bool asWideAsText(ui::Label* label, int room) {
    // room caps the expected width. In a 375-wide content view, a text wanting 200 pixels must be
    // 200 wide, while one wanting 500 must be 375.
    return label->width() == std::min(label->sizeHint().width(), room);
}

TEST_F(DoctorCells, ACellHandedOtherTextsFitsThemAtTheSameSize) {
    const QString shortText = QStringLiteral("王一");
    const QString longText = QStringLiteral("欧阳一二三四");
    const QString manyLines = QStringLiteral("擅长心血管疾病的诊断与治疗，从医二十余年，擅长冠心病、高血压、心律失常等疾病。");
    // Each case builds one kind of cell, fills it with one of two text sets, and checks its
    // geometry against those texts; the loop below runs every case through the same steps.
    struct Case {
        const char* name;
        std::function<ui::TableViewCell*()> make;
        std::function<void(ui::TableViewCell*, bool)> fill;  // the first or the second texts
        std::function<bool(ui::TableViewCell*)> fits;
    };
    // Each second text set differs in length from the first (short name to long name, long
    // department to one character, many lines to one line), so a layout kept from the earlier
    // texts fails fits.
    const Case cases[] = {
        {"doctor list row",
         [] { return new RDoctorSelectCell; },
         [&](ui::TableViewCell* c, bool second) {
             auto* cell = static_cast<RDoctorSelectCell*>(c);
             cell->nameLabel()->setText(second ? longText : shortText);
             cell->departmentLabel()->setText(second ? QStringLiteral("心") : QStringLiteral("心血管内科"));
             cell->positionLabel()->setText(second ? QStringLiteral("主任医师") : QStringLiteral("医师"));
             cell->describeLabel()->setText(second ? QStringLiteral("一行") : manyLines);
         },
         [](ui::TableViewCell* c) {
             auto* cell = static_cast<RDoctorSelectCell*>(c);
             const int room = cell->contentView()->width();
             // describeWidth derives the description's wrap width from the content view's width,
             // so the expected height is measured at that width and not at the label's current
             // width.
             const int describe = RDoctorSelectCell::describeWidth(room);
             // The department must start 10 pixels past the name. geometry().right() is the name's
             // last pixel column, hence the extra 1: a name at x 15 that is 40 wide ends at 54, so
             // the department must sit at 65.
             return asWideAsText(cell->nameLabel(), room) && asWideAsText(cell->departmentLabel(), room) &&
                    cell->departmentLabel()->x() == cell->nameLabel()->geometry().right() + 1 + 10 &&
                    asWideAsText(cell->positionLabel(), room) &&
                    cell->describeLabel()->height() ==
                        ui::Label::textHeight(cell->describeLabel()->text(), cell->describeLabel()->font(), describe);
         }},
        {"doctor page header",
         [] { return new RDoctorDetailHeaderCell; },
         [&](ui::TableViewCell* c, bool second) {
             auto* cell = static_cast<RDoctorDetailHeaderCell*>(c);
             cell->departmentLabel()->setText(second ? QStringLiteral("儿科") : QStringLiteral("心血管内科门诊"));
             // The position text is the same in both sets and only the department changes, so this
             // catches a position that does not move with a shorter or longer department.
             cell->positionLabel()->setText(QStringLiteral("主任医师"));
         },
         [](ui::TableViewCell* c) {
             auto* cell = static_cast<RDoctorDetailHeaderCell*>(c);
             return asWideAsText(cell->departmentLabel(), cell->contentView()->width()) &&
                    cell->positionLabel()->x() == cell->departmentLabel()->geometry().right() + 1 + 10;
         }},
        {"doctor page introduction",
         [] { return new RDoctorDetailCell; },
         [&](ui::TableViewCell* c, bool second) {
             static_cast<RDoctorDetailCell*>(c)->describeLabel()->setText(second ? QStringLiteral("一行") : manyLines);
         },
         [](ui::TableViewCell* c) {
             ui::Label* describe = static_cast<RDoctorDetailCell*>(c)->describeLabel();
             // The height is checked against the label's own current width, whatever width the
             // cell gave it.
             return describe->height() == ui::Label::textHeight(describe->text(), describe->font(), describe->width());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh 375 by 400 parent, shown first so that the cell's show() makes it
        // visible.
        QWidget list;
        list.resize(375, 400);
        list.show();
        ui::TableViewCell* cell = c.make();
        cell->setParent(&list);
        cell->setGeometry(0, 0, 375, 120);
        c.fill(cell, false);
        cell->show();
        // ASSERT stops this case at once if the first layout is already wrong, since the later
        // checks would then mean nothing.
        ASSERT_TRUE(c.fits(cell));
        // In view: handed the other texts.
        c.fill(cell, true);
        // While the cell is visible, the relayout may arrive through the event loop, so the check
        // is polled instead of made once.
        EXPECT_TRUE(testsupport::waitUntil([&] { return c.fits(cell); }));
        // Pooled: hidden, handed the first texts again, shown again at its size.
        cell->hide();
        c.fill(cell, false);
        cell->show();
        // Hidden and shown again at an unchanged size, the cell is checked at once, without
        // polling; the texts handed over while hidden must already fit when it reappears.
        EXPECT_TRUE(c.fits(cell));
    }
}

}  // namespace
