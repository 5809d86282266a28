#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <memory>

#include "chatkit/ConversationListCell.h"
#include "realtime/Conversation.h"

namespace {

std::shared_ptr<realtime::Conversation> conversationNamed(const QString& name) {
    realtime::ConversationData data;
    data.conversationId = QStringLiteral("c1");
    data.name = name;
    data.updateAt = 1'700'000'000'000;
    return std::make_shared<realtime::Conversation>(nullptr, data);
}

}  // namespace

// A row is often filled while it is still narrow and laid out at the list's
// width afterwards: its last message is cut to the room it has at the end.
TEST(ConversationListCell, TheLastMessageIsCutToTheRowsFinalWidth) {
    const QString longText = QStringLiteral("建议连续一周早晚各量一次血压并记录，复诊时带上记录，暂不要自行加药。");
    const struct {
        const char* label;
        QString text;
        int firstWidth;
    } cases[] = {
        {"long, filled while narrow", longText, 100},
        {"long, filled at full width", longText, 375},
        {"short, filled while narrow", QStringLiteral("好的"), 100},
        {"empty", QString(), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget list;
        list.resize(375, 200);
        list.show();
        chatkit::ConversationListCell cell(&list);
        cell.show();
        cell.resize(c.firstWidth, chatkit::ConversationListCell::kHeight);
        cell.configure(conversationNamed(QStringLiteral("咨询")), QStringLiteral("咨询"), nullptr, c.text, 1);
        cell.resize(375, chatkit::ConversationListCell::kHeight);

        QLabel* message = cell.messageLabel();
        ASSERT_GT(message->width(), 200);
        const QString shown = message->text();
        EXPECT_EQ(shown, message->fontMetrics().elidedText(c.text, Qt::ElideRight, message->width()));
        EXPECT_LE(message->fontMetrics().horizontalAdvance(shown), message->width());
        if (c.text == longText) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_GT(shown.size(), 10) << "cut to the room the row had before it was laid out";
        } else {
            EXPECT_EQ(shown, c.text);
        }
        EXPECT_EQ(message->toolTip(), c.text);
    }
}
