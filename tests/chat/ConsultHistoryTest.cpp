// The consultation history: rows from the conversations' attributes, the
// new-answer mark, and a row marked read once opened.
#include <gtest/gtest.h>

#include "ConsultFixture.h"
#include "chat/VARQConsultDetailViewController.h"
#include "chat/VARQConsultHistoryViewController.h"

using namespace consulttest;
using mirvale::VARQConsultHistoryCell;
using mirvale::VARQConsultHistoryViewController;

namespace consulthistorytest {

// Consultations are created through the consultation manager, and their attributes feed the
// history rows.
class ConsultHistory : public ConsultFixture {
protected:
    // Opens a conversation named 咨询 with the given attributes through the manager and returns it,
    // or nullptr if no answer came.
    realtime::ConversationPtr consultation(const QJsonObject& attributes) {
        std::optional<realtime::ConversationPtr> created;
        manager()->openConversationWithName(u("咨询"), attributes,
                                            [&](realtime::ConversationPtr c, const realtime::Error&) { created = c; });
        EXPECT_TRUE(waitUntil([&] { return created.has_value(); }));
        return created.value_or(nullptr);
    }
};

TEST_F(ConsultHistory, RowsShowTheAttributesAndOpeningANewAnswerMarksItRead) {
    signIn();
    ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError());
    // Only the answered consultation gets a lastMessageTime, set to now; the pending one has none.
    ASSERT_TRUE(consultation({{"department", u("呼吸内科")}, {"status", u("待处理")}, {"lastMessageContent", u("咳嗽")}}));
    ASSERT_TRUE(consultation({{"department", u("消化内科")},
                              {"status", u("有新答复")},
                              {"lastMessageContent", u("少食多餐")},
                              {"lastMessageTime", double(QDateTime::currentMSecsSinceEpoch())}}));
    auto* screen = show(new VARQConsultHistoryViewController);
    std::optional<bool> loaded;
    QObject::connect(screen, &VARQConsultHistoryViewController::loaded, [&](bool ok) { loaded = ok; });
    // The load reports through the loaded signal; the test waits for the signal and requires true.
    screen->loadNetworkData();
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    ASSERT_TRUE(*loaded);
    // Latest updated first (the demo consultation's place depends on when its answer was last noted).
    const auto rowOf = [&](const QString& department) {
        for (int i = 0; i < screen->dataArray().size(); ++i)
            if (screen->dataArray()[i]->department == department) return i;
        return -1;
    };
    const int answeredRow = rowOf(u("消化内科")), pendingRow = rowOf(u("呼吸内科"));
    ASSERT_GE(answeredRow, 0);
    ASSERT_GT(pendingRow, answeredRow);
    const auto answered = screen->dataArray()[answeredRow];
    const auto pending = screen->dataArray()[pendingRow];
    // Without a lastMessageTime, the row's time is 0.
    EXPECT_EQ(pending->time, 0);

    auto* cell = qobject_cast<VARQConsultHistoryCell*>(screen->tableView()->cellForRowAtIndexPath({0, answeredRow}));
    ASSERT_NE(cell, nullptr);
    // A new answer shows a dot before its status and no border, while the pending status is drawn
    // with a 0.5 border.
    EXPECT_EQ(cell->statusLabel()->text(), u("●有新答复"));
    EXPECT_EQ(cell->statusBorderWidth(), 0);
    EXPECT_EQ(cell->contentLabel()->text(), u("少食多餐"));
    // A time of now reads 刚刚, while a time of 0 falls back to the full date of the epoch in the
    // yyyy年MM月dd日 format.
    EXPECT_EQ(cell->departmentLabel()->accessibleName(), u("消化内科  |  刚刚"));
    auto* pendingCell = qobject_cast<VARQConsultHistoryCell*>(screen->tableView()->cellForRowAtIndexPath({0, pendingRow}));
    ASSERT_NE(pendingCell, nullptr);
    EXPECT_EQ(pendingCell->statusLabel()->text(), u("待处理"));
    EXPECT_EQ(pendingCell->statusBorderWidth(), 0.5);
    EXPECT_EQ(pendingCell->departmentLabel()->accessibleName(),
              u("呼吸内科  |  ") + QDateTime::fromMSecsSinceEpoch(0).toString("yyyy年MM月dd日"));

    // Opening the answered one: the detail, and the row reads 已阅读 at once.
    screen->didSelectRowAtIndexPath(*screen->tableView(), {0, answeredRow});
    EXPECT_NE(qobject_cast<mirvale::VARQConsultDetailViewController*>(topOf(screen)), nullptr);
    EXPECT_EQ(cell->statusLabel()->text(), u("已阅读"));
    EXPECT_EQ(answered->status, u("已阅读"));
    // The same model handed again leaves the label as it is.
    cell->setModel(answered);
    // The border width also stays 0, as for the new-answer row.
    EXPECT_EQ(cell->statusBorderWidth(), 0);
}

}  // namespace consulthistorytest
