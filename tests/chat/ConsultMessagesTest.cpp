// The consultation messages: relative times, the time rule between
// messages and the bubbles' geometry as arithmetic; the new consultation's
// checks and its send sequence, and the detail, against the embedded engine.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "ConsultFixture.h"
#include "chat/VARQConsultBubbleGeometry.h"
#include "chat/VARQConsultContentCell.h"
#include "chat/VARQConsultDetailViewController.h"
#include "chat/VARQConsultHistoryViewController.h"
#include "chat/VARQConsultPhotoAttachment.h"
#include "chat/VARQConsultTimeText.h"
#include "chat/VARQMyConsultCell.h"
#include "chat/VARQMyConsultViewController.h"
#include "ui/AlertController.h"
#include "ui/KeyboardService.h"
#include "ui/ProgressHud.h"
#include "ui/TableView.h"

using namespace consulttest;
using mirvale::VARQConsultBubbleGeometry;
using mirvale::VARQConsultDetailViewController;
using mirvale::VARQConsultTimeText;
using mirvale::VARQMyConsultViewController;

namespace consultmessagestest {

TEST(ConsultTimes, RelativeTextsWithInclusiveBounds) {
    // A fixed "now" keeps the table independent of the wall clock. The expected dates are
    // formatted from the same local times the code under test sees.
    const QDateTime now = QDateTime::fromString("2026-06-15T12:00:00", Qt::ISODate);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const auto ago = [&](qint64 seconds) { return nowMs - seconds * 1000; };
    // A "year" here is exactly 365 days, not a calendar year.
    const qint64 year = 365LL * 86400;
    struct Case {
        const char* what;
        qint64 ms;
        QString expected;
    } cases[] = {
        {"180 s", ago(180), u("刚刚")},
        {"181 s", ago(181), u("3分钟前")},
        {"3600 s", ago(3600), u("60分钟前")},
        {"3601 s", ago(3601), u("1小时前")},
        {"86400 s", ago(86400), u("24小时前")},
        {"86401 s", ago(86401), QDateTime::fromMSecsSinceEpoch(ago(86401)).toString("MM月dd日 HH:mm")},
        {"365 days", ago(year), QDateTime::fromMSecsSinceEpoch(ago(year)).toString("MM月dd日 HH:mm")},
        {"365 days and 1 s", ago(year + 1), QDateTime::fromMSecsSinceEpoch(ago(year + 1)).toString("yyyy年MM月dd日")},
        {"in the future", nowMs + 3600 * 1000, u("刚刚")},
        {"1970", 0, QDateTime::fromMSecsSinceEpoch(0).toString("yyyy年MM月dd日")},
    };
    // The bounds are inclusive and the numbers are floored. 180 s reads "刚刚"; 181 s gives 181/60 =
    // 3 minutes; 3600 s gives 60 minutes; 3601 s gives 1 hour; 86400 s gives 24 hours. Anything
    // older is a date without the year up to 365 days, and with the year beyond that. A time ahead
    // of now reads "刚刚".
    for (const Case& c : cases) EXPECT_EQ(VARQConsultTimeText::stringWithTime(c.ms, now), c.expected) << c.what;
    // Milliseconds fall to whole seconds: 1,999 ms and 1,000 ms are the same second.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1 + 181);
    EXPECT_EQ(VARQConsultTimeText::stringWithTime(1999, at), VARQConsultTimeText::stringWithTime(1000, at));
    EXPECT_EQ(VARQConsultTimeText::stringWithTime(1999, at), u("3分钟前"));
}

// shouldShowTime(current, previous) shows a time only when the two messages' texts differ and the
// current one is not earlier. Two messages 180 s apart both read "刚刚", so no time is shown. Now
// and ten minutes before read "刚刚" and "10分钟前", so the time is shown.
TEST(ConsultTimes, AMessageShowsItsTimeOnlyAfterAGapThatChangesTheText) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Noon, so that ten minutes later is still the same day whenever the test runs.
    const qint64 longAgo = QDateTime(QDate::currentDate().addDays(-400), QTime(12, 0)).toMSecsSinceEpoch();
    EXPECT_FALSE(VARQConsultDetailViewController::shouldShowTime(now, now - 180000));
    EXPECT_FALSE(VARQConsultDetailViewController::shouldShowTime(now - 5000, now));  // before the previous one
    // Ten minutes apart on one day more than a year ago read the same.
    EXPECT_FALSE(VARQConsultDetailViewController::shouldShowTime(longAgo + 600000, longAgo));
    EXPECT_TRUE(VARQConsultDetailViewController::shouldShowTime(now, now - 600000));
}

// displayedImageSize() scales the longer side down to a bound that depends on the screen: 160 at
// 320 wide and 188 at 375. The other side keeps the picture's shape, so 3000 × 4000 becomes 141 ×
// 188. A picture already inside the bound, such as 100 × 150, keeps its size.
TEST(ConsultBubbles, PicturesShrinkToTheBoundKeepingTheirShape) {
    struct Case {
        double screen, w, h, shownW, shownH;
    } cases[] = {
        {320, 300, 600, 80, 160}, {320, 600, 300, 160, 80}, {320, 100, 150, 100, 150},
        {320, 500, 500, 160, 160}, {375, 3000, 4000, 141, 188},
        // Without a size: the bound square, never a division by zero.
        {320, 0, 600, 160, 160},  {320, 600, 0, 160, 160},  {375, 0, 0, 188, 188},
    };
    for (const Case& c : cases) {
        const QSizeF shown = VARQConsultBubbleGeometry::displayedImageSize(c.w, c.h, c.screen);
        // The width may be fractional after scaling, so it is compared within half a point. The
        // height must match exactly.
        EXPECT_NEAR(shown.width(), c.shownW, 0.5) << c.w << "x" << c.h << " on " << c.screen;
        EXPECT_DOUBLE_EQ(shown.height(), c.shownH) << c.w << "x" << c.h << " on " << c.screen;
    }
}

// In the own-text case at 375 wide, the avatar is at 375 − 14 − 36 = 325, and the bubble is the
// text plus 25 wide (125), ending 10 left of the avatar at x 190. The label is inset 10 across and
// 8 down. A time row of 15 at y 5 pushes everything down by 15, from y 10 to y 25.
TEST(ConsultBubbles, FramesOfBothCellsAndTheirRows) {
    using G = VARQConsultBubbleGeometry;
    const QSizeF text(100, 18);
    struct Case {
        const char* what;
        G::Frames frames;
        QRectF time, avatar, bubble, label;
    } cases[] = {
        {"own text with time", G::ownText(text, true, 375), {14, 5, 347, 15}, {325, 25, 36, 36}, {190, 25, 125, 34},
         {200, 33, 100, 18}},
        {"own text without time", G::ownText(text, false, 375), {}, {325, 10, 36, 36}, {190, 10, 125, 34},
         {200, 18, 100, 18}},
        {"own picture", G::ownImage({141, 188}, false, 375), {}, {325, 10, 36, 36}, {174, 10, 141, 188}, {}},
        {"answer with time", G::answerText(text, true, 320), {14, 5, 292, 15}, {14, 25, 36, 36}, {60, 41, 125, 34},
         {75, 49, 100, 18}},
        {"answer picture", G::answerImage({80, 160}, false, 320), {}, {14, 10, 36, 36}, {65, 26, 80, 160}, {}},
    };
    // Answers mirror this on the left: avatar at x 14 and bubble at 60. The bubble is lowered by
    // 16 below the avatar to leave room for the nickname, so it sits at y 41 with a time and y 26
    // without.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frames.time, c.time);
        EXPECT_EQ(c.frames.avatar, c.avatar);
        EXPECT_EQ(c.frames.bubble, c.bubble);
        EXPECT_EQ(c.frames.label, c.label);
    }
    // The nickname starts at 65 and runs to 14 from the right edge: 320 − 65 − 14 = 241.
    EXPECT_EQ(G::answerText(text, false, 320).nickname, QRectF(65, 10, 241, 11));
    // The time row adds 15 to every row height. An answer's text row is 16 higher than an own text
    // row of the same text, for the nickname.
    EXPECT_EQ(G::ownTextRowHeight(18, true), 79);
    EXPECT_EQ(G::ownTextRowHeight(18, false), 64);
    EXPECT_EQ(G::ownImageRowHeight(188, true), 233);
    EXPECT_EQ(G::ownImageRowHeight(188, false), 218);
    EXPECT_EQ(G::answerTextRowHeight(18, true), 95);
    EXPECT_EQ(G::answerTextRowHeight(18, false), 80);
    // A longer text wraps within W − 150 and grows downwards.
    const QSizeF one = G::contentLabelSize(u("好"), 225);
    // Sixty characters at a width of 225 (375 − 150) wrap to more than two lines, and no line
    // grows past 225.
    const QSizeF many = G::contentLabelSize(QString(60, QChar(0x597D)), 225);
    EXPECT_LE(many.width(), 225);
    EXPECT_GT(many.height(), 2 * one.height());
}

TEST(ConsultBubbles, PhotoFilesAreNamedByWholeMilliseconds) {
    // The timestamp is rounded to the nearest millisecond, so .6 goes up to …124, while a whole
    // value keeps its digits.
    EXPECT_TRUE(mirvale::VARQConsultPhotoAttachment::photoPath(1765500000123.6).endsWith("/Documents/1765500000124.png"));
    EXPECT_TRUE(mirvale::VARQConsultPhotoAttachment::photoPath(1765500000123.0).endsWith("/Documents/1765500000123.png"));
}

class ConsultMessages : public ConsultFixture {
protected:
    // Stops if the base setup already failed. Otherwise it signs in and opens the manager's
    // realtime client under the approved number, which every test here needs in order to send.
    void SetUp() override {
        ConsultFixture::SetUp();
        if (HasFatalFailure()) return;
        signIn();
        ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError());
    }

    // Pushes the screen onto a fresh root so that it has a navigation controller; a successful
    // submit pops it from there. Passing nullptr leaves the department unchosen.
    VARQMyConsultViewController* newConsultation(const char* department = "心血管内科") {
        auto* root = show(new mirvale::VARQBaseViewController);
        auto* screen = new VARQMyConsultViewController;
        root->navigationController()->pushViewController(screen, false);
        if (department) screen->setDepartmentText(u(department));
        return screen;
    }
    // Sets the field and simulates the return key. That trims the text and either adds an item or
    // shows the blank-input caption.
    static void type(VARQMyConsultViewController* screen, const QString& text) {
        screen->inputView()->textField()->setText(text);
        screen->textFieldShouldReturn();
    }
    QImage photo(int w = 300, int h = 400) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 60));
        return image;
    }
    // The consultations of the signed-in user, newest updated first.
    QList<realtime::ConversationPtr> consultations() {
        // The callback's error is ignored. If no answer arrives, the expectation fails and an
        // empty list comes back.
        std::optional<QList<realtime::ConversationPtr>> found;
        manager()->queryConversationWithCallBack(
            [&](QList<realtime::ConversationPtr> list, const realtime::Error&) { found = list; });
        EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
        return found.value_or(QList<realtime::ConversationPtr>{});
    }
    // What the expert group reads in a consultation.
    QList<realtime::Message> messagesOf(const QString& conversationId, int limit = 50) {
        // Reads as the expert group's client, so the result is what the service stored rather than
        // the patient's local copies. An unknown id yields an empty list.
        realtime::Client* expert = openExpert();
        std::optional<QList<realtime::Message>> found;
        expert->fetchConversation(conversationId, [&](realtime::ConversationPtr c, const realtime::Error&) {
            if (!c) {
                found = QList<realtime::Message>{};
                return;
            }
            c->queryMessagesWithLimit(limit, [&](QList<realtime::Message> m, const realtime::Error&) { found = m; });
        });
        EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
        return found.value_or(QList<realtime::Message>{});
    }
};

TEST_F(ConsultMessages, SubmitChecksRunInOrderAndSendNothing) {
    // The count taken before the cases lets the end check prove that no case created a
    // consultation.
    const int before = int(consultations().size());
    struct Case {
        const char* what;
        const char* department;  // nullptr: none chosen
        QStringList typed;       // each returned in turn
        QString expected;
        double seconds;
    } cases[] = {
        {"no department, no items", nullptr, {}, u("请选择科室"), 1.0},
        {"no department, with an item", nullptr, {u("头痛")}, u("请选择科室"), 1.0},
        {"department, no items", "心血管内科", {}, u("请输入咨询内容"), 1.5},
        {"only blanks typed", "心血管内科", {u("   \t ")}, u("请输入咨询内容"), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* screen = newConsultation(c.department);
        for (const QString& text : c.typed) type(screen, text);
        // Two seconds clear any caption left by typing blanks, so the HUD checked next comes from
        // the submit.
        time.advanceSeconds(2);
        screen->navigationRightButtonAction(nullptr);
        auto* hud = hudOn(screen->view());
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->detailsLabelText(), c.expected);
        EXPECT_EQ(hud->mode(), ui::ProgressHud::Mode::Text);
        // The caption is checked 0.1 s before its time runs out and again 0.1 s after.
        time.advanceSeconds(c.seconds - 0.1);
        EXPECT_NE(hudOn(screen->view()), nullptr) << "shown for its whole time";
        time.advanceSeconds(0.2);
        EXPECT_EQ(hudOn(screen->view()), nullptr);
        EXPECT_FALSE(screen->isRequestRunning());
    }
    EXPECT_EQ(consultations().size(), before);
}

TEST_F(ConsultMessages, ABlankReturnAddsNothingAndEmptiesTheField) {
    auto* screen = newConsultation();
    // Blank input shows the caption, adds no item and still clears the field.
    type(screen, u("  \t"));
    EXPECT_TRUE(screen->dataArray().isEmpty());
    EXPECT_EQ(hudText(screen->view()), u("请输入咨询内容"));
    EXPECT_TRUE(screen->inputView()->textField()->text().isEmpty());
    type(screen, u("  头痛三天 \t"));
    ASSERT_EQ(screen->dataArray().size(), 1);
    // The item is trimmed at both ends, tab included.
    EXPECT_EQ(screen->dataArray()[0]->content, u("头痛三天"));
    // The first item replaces the hint; the second comes below it.
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    type(screen, u("夜里加重"));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(ConsultMessages, TheQuestionIsThePhotoMarkOrTheFirstText) {
    // When a photo comes first, myQuestion is the mark "[图片]" and not the text typed after it.
    auto* photoFirst = newConsultation();
    photoFirst->didPickImage(photo(3000, 4000));
    type(photoFirst, u("这是检查单"));
    ASSERT_EQ(photoFirst->dataArray().size(), 2);
    EXPECT_EQ(photoFirst->consultationAttributes().value("myQuestion").toString(), u("[图片]"));
    // A 3000 × 4000 photo on a screen 375 wide shows 141 × 188 in a row 208 high.
    EXPECT_EQ(photoFirst->heightForRowAtIndexPath(*photoFirst->tableView(), {0, 0}), 208);
    auto* textFirst = newConsultation();
    type(textFirst, u("胸闷"));
    textFirst->didPickImage(photo());
    // The first text becomes myQuestion even though a photo follows. The remaining attributes
    // start at these fixed values, with lastMessageTime 0 and an empty lastMessageContent.
    const QJsonObject attributes = textFirst->consultationAttributes();
    EXPECT_EQ(attributes, (QJsonObject{{"department", u("心血管内科")},
                                       {"myQuestion", u("胸闷")},
                                       {"lastMessageTime", 0},
                                       {"lastMessageContent", ""},
                                       {"status", u("待处理")}}));
}

// The items go out in the order they were added: the photo as an image message carrying the text
// "图片", between the two texts. The consultation is named "咨询" and has the patient and "doctor001"
// as its members. submitted fires once.
TEST_F(ConsultMessages, SubmitPostsEveryItemInOrderThenCloses) {
    const int before = int(consultations().size());
    auto* screen = newConsultation();
    type(screen, u("最近头晕"));
    screen->didPickImage(photo());
    type(screen, u("早上最明显"));
    int ends = 0;
    std::optional<bool> done;
    QObject::connect(screen, &VARQMyConsultViewController::submitted, [&](bool ok) {
        done = ok;
        ++ends;
    });
    // The screen is popped and deleted after success; the QPointer turns null so the waits below
    // can see that.
    QPointer<VARQMyConsultViewController> guard(screen);
    screen->navigationRightButtonAction(nullptr);
    EXPECT_TRUE(screen->isRequestRunning());
    screen->navigationRightButtonAction(nullptr);  // a second press while it runs is ignored
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    ASSERT_TRUE(*done);
    EXPECT_EQ(hudText(screen->view()), u("发送成功"));
    // Presses during the caption (0.3 s and 0.8 s in) send nothing again:
    // the request runs until the screen has gone.
    for (double step : {0.3, 0.5}) {
        time.advanceSeconds(step);
        ASSERT_TRUE(guard && guard->navigationController());
        EXPECT_TRUE(screen->isRequestRunning());
        screen->navigationRightButtonAction(nullptr);
    }
    // At 1.1 s the caption's time is over and the screen leaves the stack.
    time.advanceSeconds(0.3);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->navigationController(); }));
    EXPECT_EQ(ends, 1);

    const auto list = consultations();
    ASSERT_EQ(list.size(), before + 1);
    const realtime::ConversationPtr created = list.first();
    EXPECT_EQ(created->name(), u("咨询"));
    EXPECT_EQ(created->members(), (QStringList{u(accounttest::kApprovedPhone), u("doctor001")}));
    const QList<realtime::Message> messages = messagesOf(created->conversationId());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].text(), u("最近头晕"));
    EXPECT_EQ(messages[1].mediaType(), realtime::kMediaTypeImage);
    EXPECT_EQ(messages[1].text(), u("图片"));
    EXPECT_EQ(messages[2].text(), u("早上最明显"));
    const QJsonObject attributes = created->attributes();
    EXPECT_EQ(attributes.value("department").toString(), u("心血管内科"));
    EXPECT_EQ(attributes.value("myQuestion").toString(), u("最近头晕"));
    EXPECT_EQ(attributes.value("status").toString(), u("待处理"));
}

TEST_F(ConsultMessages, AFailedSendIsRetriedIntoTheSameConsultation) {
    const int before = int(consultations().size());
    auto* screen = newConsultation();
    type(screen, u("第一句"));
    screen->didPickImage(photo());
    type(screen, u("第三句"));
    // The photo's file is gone before it is sent: its upload fails.
    ASSERT_TRUE(QFile::remove(screen->dataArray()[1]->imagePath));
    QPointer<VARQMyConsultViewController> guard(screen);
    std::optional<bool> done;
    QObject::connect(screen, &VARQMyConsultViewController::submitted, [&](bool ok) { done = ok; });
    ui::TableView* table = screen->tableView();
    // Sent in order: nothing after the refused photo goes out, and a second
    // try neither makes another consultation nor sends the first text again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        done.reset();
        screen->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
        EXPECT_FALSE(*done);
        EXPECT_EQ(hudText(screen->view()), u("咨询失败"));
        EXPECT_EQ(screen->dataArray().size(), 3);
        EXPECT_FALSE(screen->isRequestRunning());
        EXPECT_EQ(topOf(screen), screen);
        const auto list = consultations();
        ASSERT_EQ(list.size(), before + 1);
        const QList<realtime::Message> messages = messagesOf(list.first()->conversationId());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text(), u("第一句"));
        // Only the refused photo is marked and may be taken out.
        for (int row = 0; row < 3; ++row) {
            auto* cell = qobject_cast<mirvale::VARQConsultContentCell*>(table->cellForRowAtIndexPath({0, row}));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(!cell->failureMark()->isHidden(), row == 1) << row;
            EXPECT_EQ(screen->canEditRowAtIndexPath(*table, {0, row}), row == 1) << row;
        }
        // Two seconds clear the failure caption before the next attempt.
        time.advanceSeconds(2);
    }
    EXPECT_EQ(qobject_cast<mirvale::VARQConsultContentCell*>(table->cellForRowAtIndexPath({0, 1}))
                  ->failureMark()
                  ->accessibleName(),
              u("发送失败"));

    // Swiped away, the rest goes into the consultation already made.
    table->showDeleteButtonForRow({0, 1});
    ASSERT_NE(table->deleteButton(), nullptr);
    EXPECT_EQ(table->deleteButton()->text(), u("删除"));
    table->deleteButton()->click();
    ASSERT_EQ(screen->dataArray().size(), 2);
    EXPECT_EQ(screen->dataArray()[1]->content, u("第三句"));
    done.reset();
    // The resubmit sends only the remaining third text into the existing consultation, and the
    // screen then leaves.
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    EXPECT_EQ(hudText(screen->view()), u("发送成功"));
    time.advanceSeconds(1.1);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->navigationController(); }));
    const auto list = consultations();
    ASSERT_EQ(list.size(), before + 1);
    const QList<realtime::Message> messages = messagesOf(list.first()->conversationId());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text(), u("第一句"));
    EXPECT_EQ(messages[1].text(), u("第三句"));
}

// A busy service refuses one step of a submission; 提交 again, once it is
// free, completes the same consultation with each item once.
TEST_F(ConsultMessages, ABusyServiceLeavesOneConsultationToComplete) {
    struct Case {
        const char* what;
        const char* trigger;  // refuses with SQLite's own wording
    } cases[] = {
        {"the consultation itself",
         "BEFORE INSERT ON rt_conversations WHEN NEW.name = '咨询'"},
        {"the second message",
         "BEFORE INSERT ON rt_messages WHEN (SELECT COUNT(*) FROM rt_messages m"
         " WHERE m.conversation_id = NEW.conversation_id) >= 1"},
        // The message is stored, its note in the attributes is not: the
        // retry must not store it twice.
        {"the second message's note in the consultation",
         "BEFORE UPDATE OF attributes ON rt_conversations WHEN (SELECT COUNT(*) FROM rt_messages m"
         " WHERE m.conversation_id = NEW.id) >= 2"},
    };
    // The path to the shared service's database. The test opens it directly alongside the running
    // service.
    const std::string db = (accounttest::SharedService::instance().dataDir + "/service.db").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = int(consultations().size());
        auto* screen = newConsultation();
        for (const char* text : {"一", "二", "三"}) type(screen, u(text));
        QPointer<VARQMyConsultViewController> guard(screen);
        std::optional<bool> done;
        QObject::connect(screen, &VARQMyConsultViewController::submitted, [&](bool ok) { done = ok; });
        {
            SQLite::Database service(db, SQLite::OPEN_READWRITE);
            // The busy timeout lets the test wait for the service to release its lock instead of
            // failing on it.
            service.setBusyTimeout(testsupport::kProcessBoundMs);
            // RAISE(ABORT, …) fails the matching statement with that message. In the third case
            // this happens only after two messages are stored, so the failure falls after the
            // message itself is saved.
            service.exec(std::string("CREATE TRIGGER busy_service ") + c.trigger +
                         " BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
        }
        screen->navigationRightButtonAction(nullptr);
        // The wait's result is kept rather than asserted at once, so the trigger is always
        // dropped. Asserting first could leave it in place for later cases and tests.
        const bool answered = waitUntil([&] { return done.has_value(); });
        {
            SQLite::Database service(db, SQLite::OPEN_READWRITE);
            service.setBusyTimeout(testsupport::kProcessBoundMs);
            service.exec("DROP TRIGGER busy_service");
        }
        ASSERT_TRUE(answered);
        EXPECT_FALSE(*done);
        EXPECT_EQ(hudText(screen->view()), u("咨询失败"));
        EXPECT_FALSE(screen->isRequestRunning());
        time.advanceSeconds(2);

        done.reset();
        screen->navigationRightButtonAction(nullptr);
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
        EXPECT_TRUE(*done);
        time.advanceSeconds(1.1);
        ASSERT_TRUE(waitUntil([&] { return !guard || !guard->navigationController(); }));
        const auto list = consultations();
        ASSERT_EQ(list.size(), before + 1);
        QStringList texts;
        for (const realtime::Message& m : messagesOf(list.first()->conversationId())) texts << m.text();
        EXPECT_EQ(texts, (QStringList{u("一"), u("二"), u("三")}));
        EXPECT_EQ(list.first()->attributes().value("lastMessageContent").toString(), u("三"));
    }
}

TEST_F(ConsultMessages, AFailedCreationShowsConsultFailedAndPostsNothing) {
    auto* screen = newConsultation();
    type(screen, u("还在吗"));
    const int before = int(consultations().size());
    // Logging out makes the service refuse to create the consultation, so nothing is sent and the
    // item stays on the screen.
    client()->logOut();
    std::optional<bool> done;
    QObject::connect(screen, &VARQMyConsultViewController::submitted, [&](bool ok) { done = ok; });
    screen->navigationRightButtonAction(nullptr);
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));
    EXPECT_FALSE(*done);
    // Not the service's wording ("nobody is signed in ...").
    EXPECT_EQ(hudText(screen->view()), u("咨询失败"));
    EXPECT_EQ(screen->dataArray().size(), 1);
    // Signs in again only so that the list can be read; it must not have grown.
    signIn();
    EXPECT_EQ(consultations().size(), before);
}

TEST_F(ConsultMessages, LeavingMidSubmitStillFillsTheConsultation) {
    auto* screen = newConsultation();
    for (const char* text : {"一", "二", "三", "四"}) type(screen, u(text));
    auto* stack = screen->navigationController();
    screen->navigationRightButtonAction(nullptr);
    // The pop happens right after the submit starts, and the deferred delete destroys the screen
    // at once. The submission must still finish without it.
    stack->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The consultation is polled until its lastMessageContent reads "四", the last item. Then all
    // four messages must be stored.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = consultations();
        return !list.isEmpty() && list.first()->attributes().value("lastMessageContent").toString() == u("四");
    }));
    const QList<realtime::Message> messages = messagesOf(consultations().first()->conversationId());
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[3].text(), u("四"));
}

// The bar's camera button: the sheet's album choice lists the photo; a photo
// picked after the screen has gone is dropped with the picker.
TEST_F(ConsultMessages, AnAlbumPhotoIsListedOnlyWhileItsScreenIsThere) {
    // The photo is written to a temporary file that the file dialog then picks.
    QTemporaryDir photos;
    ASSERT_TRUE(photos.isValid());
    const QString file = photos.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo(120, 80).save(file));
    const auto openDialog = [&]() -> QFileDialog* {
        // Only visible dialogs count, since a closed dialog can remain a child of the window.
        for (auto* found : window->findChildren<QFileDialog*>())
            if (found->isVisible()) return found;
        return nullptr;
    };
    // Taps the bar's camera button, then 从相册选区: the album opens, and no
    // word about the camera, which the album does not need.
    const auto openAlbum = [&](VARQMyConsultViewController* screen) -> QFileDialog* {
        screen->inputView()->cameraButton()->click();
        EXPECT_TRUE(waitUntil([] {
            for (auto* alert : ui::AlertController::presentedAlerts())
                if (!alert->isDismissing() && alert->tapAction(u("从相册选区"))) return true;
            return false;
        }));
        EXPECT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
        // After the album opens, every alert must be dismissing, so no camera prompt is left on
        // screen.
        for (auto* alert : ui::AlertController::presentedAlerts())
            EXPECT_TRUE(alert->isDismissing()) << alert->title().toStdString();
        return openDialog();
    };

    auto* screen = newConsultation();
    QFileDialog* dialog = openAlbum(screen);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return screen->dataArray().size() == 1; }));
    EXPECT_TRUE(screen->dataArray()[0]->isImage);
    // The picked file is copied into an item of its own, whose image keeps the 120 × 80 size.
    EXPECT_EQ(QImage(screen->dataArray()[0]->imagePath).size(), QSize(120, 80));

    dialog = openAlbum(screen);
    ASSERT_NE(dialog, nullptr);
    QPointer<VARQMyConsultViewController> gone(screen);
    // The screen is popped and deleted while the dialog is still open. Accepting afterwards must
    // close the dialog and add the photo to nothing.
    screen->navigationController()->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    QPointer<QFileDialog> shown(dialog);
    dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
    // Runs any late handling and deletions before the fixture tears down.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Fixture that builds consultations with a known history and opens the detail screen on them.
class ConsultDetail : public ConsultMessages {
protected:
    // One expert client, opened on first use and reused. storedAttributes() is polled inside
    // waitUntil, so each poll does not open a client of its own.
    realtime::Client* reader_ = nullptr;

    // A consultation created through the manager with `messages` from the
    // patient (even) and the expert group (odd), then `status`.
    realtime::ConversationPtr consultation(int messages, const char* status) {
        // Creates the consultation through the manager, with the same starting attributes a new
        // consultation gets.
        std::optional<realtime::ConversationPtr> created;
        manager()->openConversationWithName(u("咨询"),
                                            {{"department", u("消化内科")},
                                             {"myQuestion", u("胃疼")},
                                             {"lastMessageTime", 0},
                                             {"lastMessageContent", ""},
                                             {"status", u("待处理")}},
                                            [&](realtime::ConversationPtr c, const realtime::Error&) { created = c; });
        EXPECT_TRUE(waitUntil([&] { return created.has_value(); }));
        realtime::ConversationPtr c = created.value_or(nullptr);
        if (!c) return nullptr;
        realtime::Client* expert = openExpert();
        realtime::ConversationPtr theirs;
        expert->fetchConversation(c->conversationId(), [&](realtime::ConversationPtr x, const realtime::Error&) { theirs = x; });
        EXPECT_TRUE(waitUntil([&] { return theirs != nullptr; }));
        // Counts the expert answers handed to the patient's client for this consultation. There
        // are messages / 2 of them; for 25 messages that is 12.
        int answersHanded = 0;
        const QMetaObject::Connection counting = QObject::connect(
            patientClient(), &realtime::Client::didReceiveTypedMessage,
            [&, id = c->conversationId()](const realtime::ConversationPtr& in, const realtime::Message&) {
                if (in && in->conversationId() == id) ++answersHanded;
            });
        // Messages alternate: i even comes from the patient and i odd from the expert group. So
        // "第1条" is the patient's and "第2条" the expert group's.
        for (int i = 0; i < messages; ++i) {
            std::optional<bool> sent;
            const auto done = [&](bool ok, const realtime::Error&, const realtime::Message&) { sent = ok; };
            const auto text = realtime::Message::textMessage(QStringLiteral("第%1条").arg(i + 1));
            if (i % 2 == 0) c->sendMessage(text, done);
            else theirs->sendMessage(text, done);
            EXPECT_TRUE(waitUntil([&] { return sent.has_value(); }));
        }
        // The manager records an answer it is handed once it has read the
        // conversation: let it be done with each before the status is set.
        // Its reads went to its client before this one, the updates they
        // lead to before the next.
        EXPECT_TRUE(waitUntil([&] { return answersHanded == messages / 2; }));
        QObject::disconnect(counting);
        for (int round = 0; round < 2; ++round) {
            std::optional<bool> read;
            patientClient()->fetchConversation(c->conversationId(),
                                               [&](realtime::ConversationPtr, const realtime::Error&) { read = true; });
            EXPECT_TRUE(waitUntil([&] { return read.has_value(); }));
        }
        std::optional<bool> updated;
        // The status and "最后" are written last, over whatever the manager wrote while handling the
        // answers.
        c->update({{"status", u(status)}, {"lastMessageContent", u("最后")}}, [&](bool ok, const realtime::Error&) { updated = ok; });
        EXPECT_TRUE(waitUntil([&] { return updated.has_value(); }));
        return c;
    }
    VARQConsultDetailViewController* open(const realtime::ConversationPtr& c) {
        auto* root = show(new mirvale::VARQBaseViewController);
        auto* screen = new VARQConsultDetailViewController;
        screen->setConversation(c);
        std::optional<bool> loaded;
        // Waits for messagesLoaded whether it reports success or failure, so the failure tests can
        // use open() too.
        QObject::connect(screen, &VARQConsultDetailViewController::messagesLoaded, [&, screen](bool ok) { loaded = ok; });
        root->navigationController()->pushViewController(screen, false);
        EXPECT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        return screen;
    }
    QJsonObject storedAttributes(const QString& id) {
        if (!reader_) reader_ = openExpert();
        realtime::Client* expert = reader_;
        std::optional<QJsonObject> found;
        expert->fetchConversation(id, [&](realtime::ConversationPtr c, const realtime::Error&) {
            // A consultation the expert client cannot fetch reads as an empty object.
            found = c ? c->attributes() : QJsonObject();
        });
        EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
        return found.value_or(QJsonObject());
    }
};

TEST_F(ConsultDetail, OpeningANewReplyMarksItReadKeepingTheRest) {
    for (const char* status : {"有新答复", "待处理"}) {
        SCOPED_TRACE(status);
        // Twenty-five messages with each status. Only "有新答复" is changed on opening, to "已阅读";
        // "待处理" stays as it is.
        const auto c = consultation(25, status);
        ASSERT_TRUE(c);
        auto* screen = open(c);
        // Only the ten latest, oldest first, each on its side.
        ASSERT_EQ(screen->dataArray().size(), 10);
        EXPECT_EQ(screen->dataArray().first()->content, u("第16条"));
        EXPECT_EQ(screen->dataArray().last()->content, u("第25条"));
        EXPECT_FALSE(screen->dataArray()[0]->isMe);  // the 16th is the expert group's
        EXPECT_TRUE(screen->dataArray()[1]->isMe);
        ASSERT_NE(screen->existingInputView(), nullptr);
        const QString expected = QString(status) == u("有新答复") ? u("已阅读") : u("待处理");
        // Polls because the status write happens in the background after the load.
        ASSERT_TRUE(waitUntil([&] { return storedAttributes(c->conversationId()).value("status").toString() == expected; }));
        // The rewrite changes only the status; the department, question and "最后" stay as they
        // were.
        const QJsonObject stored = storedAttributes(c->conversationId());
        EXPECT_EQ(stored.value("department").toString(), u("消化内科"));
        EXPECT_EQ(stored.value("myQuestion").toString(), u("胃疼"));
        EXPECT_EQ(stored.value("lastMessageContent").toString(), u("最后"));
    }
}

TEST_F(ConsultDetail, LiveAnswersOfThisConsultationOnlyAndOwnSends) {
    const auto c = consultation(1, "待处理");
    const auto other = consultation(1, "待处理");
    ASSERT_TRUE(c && other);
    auto* screen = open(c);
    ASSERT_EQ(screen->dataArray().size(), 1);
    realtime::Client* expert = openExpert();
    const auto say = [&](const QString& id, const QString& text) {
        expert->fetchConversation(id, [text](realtime::ConversationPtr x, const realtime::Error&) {
            if (x) x->sendMessage(realtime::Message::textMessage(text), {});
        });
    };
    // The other consultation's answer is sent first. The wait for exactly two items, ending on
    // "请多喝水", shows it was not added to this screen.
    say(other->conversationId(), u("别处的答复"));
    say(c->conversationId(), u("请多喝水"));
    ASSERT_TRUE(waitUntil([&] { return screen->dataArray().size() == 2; }));
    EXPECT_EQ(screen->dataArray().last()->content, u("请多喝水"));
    EXPECT_FALSE(screen->dataArray().last()->isMe);

    // A blank return sends nothing; a text goes out and stays as sent.
    screen->existingInputView()->textField()->setText(u("  "));
    screen->textFieldShouldReturn();
    EXPECT_EQ(screen->dataArray().size(), 2);
    EXPECT_EQ(hudText(screen->view()), u("请输入咨询内容"));
    std::optional<bool> posted;
    QObject::connect(screen, &VARQConsultDetailViewController::messagePosted, [&](bool ok) { posted = ok; });
    screen->existingInputView()->textField()->setText(u("好的，谢谢"));
    // The own text is added at once as isMe, before messagePosted reports the send.
    screen->textFieldShouldReturn();
    ASSERT_EQ(screen->dataArray().size(), 3);
    EXPECT_TRUE(screen->dataArray().last()->isMe);
    ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }));
    EXPECT_TRUE(*posted);
    EXPECT_FALSE(screen->dataArray().last()->sendFailed);
    EXPECT_EQ(messagesOf(c->conversationId()).last().text(), u("好的，谢谢"));

    // A send that fails is shown as not sent, and its text goes back into
    // the field before what was typed meanwhile.
    posted.reset();
    // Logging out makes the next send fail.
    client()->logOut();
    ui::TextField* field = screen->existingInputView()->textField();
    field->setText(u("在吗"));
    screen->textFieldShouldReturn();
    // The field empties as soon as the text is sent.
    EXPECT_TRUE(field->text().isEmpty());
    field->setText(u("还有"));
    ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }));
    EXPECT_FALSE(*posted);
    // After the failure, the failed text returns to the front of the field, followed by a space
    // and the text typed meanwhile: "在吗" + " " + "还有".
    EXPECT_EQ(field->text(), u("在吗 还有"));
    EXPECT_TRUE(screen->dataArray().last()->sendFailed);
    const ui::IndexPath last{0, int(screen->dataArray().size()) - 1};
    // The last row may not be laid out yet, so the test waits for its cell before reading the
    // mark.
    ASSERT_TRUE(waitUntil([&] { return screen->existingTableView()->cellForRowAtIndexPath(last) != nullptr; }));
    auto* cell = qobject_cast<mirvale::VARQMyConsultCell*>(screen->existingTableView()->cellForRowAtIndexPath(last));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->failureMark()->isHidden());
    EXPECT_EQ(cell->failureMark()->accessibleName(), u("发送失败"));
}

// A message handed again (after a crash of the app) shows no second bubble:
// neither one the detail loaded nor one that arrived while it was open.
TEST_F(ConsultDetail, AMessageHandedAgainShowsOnce) {
    // Three messages load. A fourth, the expert group's "请多喝水", arrives live and is added.
    const auto c = consultation(3, "待处理");
    ASSERT_TRUE(c);
    auto* screen = open(c);
    ASSERT_EQ(screen->dataArray().size(), 3);
    realtime::Client* expert = openExpert();
    expert->fetchConversation(c->conversationId(), [](realtime::ConversationPtr x, const realtime::Error&) {
        if (x) x->sendMessage(realtime::Message::textMessage(u("请多喝水")), {});
    });
    ASSERT_TRUE(waitUntil([&] { return screen->dataArray().size() == 4; }));
    const QList<realtime::Message> messages = messagesOf(c->conversationId());
    ASSERT_EQ(messages.size(), 4);
    struct Case {
        const char* what;
        realtime::Message message;
    } cases[] = {{"a loaded answer", messages[1]}, {"an answer that arrived", messages[3]}};
    for (const Case& again : cases) {
        SCOPED_TRACE(again.what);
        // Both replays are the expert group's messages, sent under its client id.
        ASSERT_EQ(again.message.clientId(), QString::fromUtf8(mirvale::consult::kConsultantClientId));
        // Hands the message to the manager again, as on a redelivery. The list must stay at the
        // four texts in order.
        manager()->didReceiveTypedMessage(c, again.message);
        QCoreApplication::processEvents();
        QStringList shown;
        for (const auto& item : screen->dataArray()) shown << item->content;
        EXPECT_EQ(shown, (QStringList{u("第1条"), u("第2条"), u("第3条"), u("请多喝水")}));
    }
}

// The detail and the history show 网络异常, never the service's wording
// ("nobody is signed in ...", "the realtime client is not open").
TEST_F(ConsultDetail, AFailedLoadLeavesNoListAndNoBar) {
    // Each case breaks one connection before opening the screen. mend() restores it so the next
    // case and the teardown start from a working state.
    const auto c = consultation(2, "待处理");
    struct Case {
        const char* what;
        std::function<void()> fail, mend;
    } cases[] = {
        {"signed out", [] { client()->logOut(); }, [] { signIn(); }},
        {"client closed", [] { manager()->closeClient(); },
         [] { ASSERT_FALSE(openManager(u(accounttest::kApprovedPhone)).isError()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.fail();
        auto* screen = open(c);
        // After a failed load the screen creates neither its table nor its input bar, and both
        // accessors return null.
        EXPECT_EQ(screen->existingTableView(), nullptr);
        EXPECT_EQ(screen->existingInputView(), nullptr);
        EXPECT_EQ(hudText(screen->view()), u("网络异常"));
        // The history fails under the same conditions and reports it through loaded(false) with
        // the same caption.
        auto* history = new mirvale::VARQConsultHistoryViewController;
        std::optional<bool> loaded;
        QObject::connect(history, &mirvale::VARQConsultHistoryViewController::loaded, [&](bool ok) { loaded = ok; });
        show(history);
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        EXPECT_FALSE(*loaded);
        EXPECT_EQ(hudText(history->view()), u("网络异常"));
        k.mend();
    }
}

TEST_F(ConsultDetail, TheBarFollowsTheKeyboard) {
    const auto c = consultation(1, "待处理");
    auto* screen = open(c);
    mirvale::VARQInputView* bar = screen->existingInputView();
    ASSERT_NE(bar, nullptr);
    // Positions are checked against the logical screen height. The bar rests 104 above the bottom.
    const int H = ui::Screen::logicalSize().height();
    EXPECT_EQ(bar->y(), H - 104);
    ui::KeyboardInfo info;
    info.endFrame = QRect(0, H - 250, 375, 250);
    // A keyboard 250 high raises the bar by 250 and shortens the table to end where the bar
    // begins, at H − 104 − 250.
    ui::KeyboardService::shared().injectWillShow(info);
    time.advanceSeconds(1);
    EXPECT_EQ(bar->y(), H - 104 - 250);
    EXPECT_EQ(screen->existingTableView()->height(), H - 104 - 250);
    // A hide frame that starts at H lies fully below the screen, so the bar returns to its resting
    // place.
    info.endFrame = QRect(0, H, 375, 250);
    ui::KeyboardService::shared().injectWillHide(info);
    time.advanceSeconds(1);
    EXPECT_EQ(bar->y(), H - 104);
}

// What a screen reader hears: the own avatar as whose it is (like the expert
// group's), and the bar's camera button apart from the sheet's "拍照".
TEST_F(ConsultDetail, TheOwnAvatarAndTheCameraButtonHaveNamesOfTheirOwn) {
    const auto c = consultation(2, "待处理");
    auto* screen = open(c);
    ASSERT_EQ(screen->dataArray().size(), 2);
    ASSERT_TRUE(screen->dataArray()[0]->isMe);
    ASSERT_TRUE(waitUntil([&] { return screen->existingTableView()->cellForRowAtIndexPath({0, 0}) != nullptr; }));
    auto* own = qobject_cast<mirvale::VARQMyConsultCell*>(screen->existingTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(own, nullptr);
    const auto record = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation();
    ASSERT_NE(record, nullptr);
    // The own avatar's accessible name is the record's "name", the same way the expert group's
    // avatar is named.
    const QString name = record->objectForKey(QStringLiteral("name")).toString();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(own->iconView())->text(QAccessible::Name), name);
    // Without a name on the record it is still an avatar, not an image file's name.
    record->setObject(QString(), QStringLiteral("name"));
    // Reloads so the cell picks up the record without a name. It then falls back to "头像".
    screen->existingTableView()->reloadData();
    QCoreApplication::processEvents();
    own = qobject_cast<mirvale::VARQMyConsultCell*>(screen->existingTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(own->iconView())->text(QAccessible::Name), u("头像"));

    QAbstractButton* camera = screen->existingInputView()->cameraButton();
    // The bar's camera button has a name of its own, distinct from the sheet's "拍照" action.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(camera)->text(QAccessible::Name), u("添加图片"));
    camera->click();
    ASSERT_TRUE(waitUntil([] { return ui::AlertController::topAlert() != nullptr; }));
    ui::AlertController* sheet = ui::AlertController::topAlert();
    // The sheet has three actions with "拍照" first. Tapping "取消" closes it so no alert is left for
    // later tests.
    ASSERT_EQ(sheet->actions().size(), 3);
    EXPECT_EQ(sheet->actions().first().title, u("拍照"));
    sheet->tapAction(u("取消"));
}

}  // namespace consultmessagestest
