#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "shell/RInputTextController.h"
#include "shell/RPatientDescribeController.h"
#include "shell/VARQNavigationController.h"
#include "ui/Label.h"
#include "ui/ProgressHud.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/TimeSource.h"
#include "ui/Window.h"

using mirvale::RInputTextController;
using mirvale::RPatientDescribeController;

namespace {

struct TextInputFixture : ::testing::Test {
    ui::ManualTimeSource time;
    ui::Window window;
    mirvale::VARQBaseViewController* root = new mirvale::VARQBaseViewController;
    mirvale::VARQNavigationController* stack = new mirvale::VARQNavigationController(root);
    QStringList handed;

    TextInputFixture() {
        time.setAnimationsInstant(true);
        window.resize(375, 667);
        window.setRootViewController(stack);
        window.show();
    }

    template <class Screen>
    Screen* push(Screen* screen) {
        stack->pushViewController(screen, true);
        time.advanceSeconds(1);
        return screen;
    }
    QString overlayText(ui::ViewController* screen) {
        auto* hud = ui::ProgressHud::hudForView(screen->view());
        return hud ? hud->detailsLabelText() : QString();
    }
    static void compose(QWidget* input, const QString& preedit, const QString& commit = {}) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isNull()) event.setCommitString(commit);
        QApplication::sendEvent(input, &event);
    }
};

const QString kEmoji = QStringLiteral("😀");  // two UTF-16 code units

}  // namespace

TEST_F(TextInputFixture, SingleLineAcceptsOrRefusesByUtf16Length) {
    struct Case {
        const char* what;
        QString title;
        qint64 maximum;
        QString text;
        QString message;  // empty: accepted
    };
    const Case cases[] = {
        {"empty, no maximum", "姓名", 0, "", "请输入姓名"},
        {"empty, with maximum", "标题", 20, "", "请输入标题"},
        {"at the maximum", "标题", 20, QString(20, QChar(0x5B57)), ""},
        {"one over", "标题", 20, QString(21, QChar(0x5B57)), "标题最大长度为20"},
        {"ten emoji are twenty units", "标题", 20, kEmoji.repeated(10), ""},
        {"eleven emoji are twenty-two units", "标题", 20, kEmoji.repeated(11), "标题最大长度为20"},
        {"no maximum, very long", "姓名", 0, QString(2000, QChar('a')), ""},
        {"spaces only, kept as they are", "姓名", 0, "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handed.clear();
        auto* screen = new RInputTextController;
        screen->setTitle(c.title);
        screen->setTotalCount(c.maximum);
        screen->setContentBlock([this](const QString& text) { handed << text; });
        push(screen);
        screen->textField()->setText(c.text);
        screen->navigationRightButtonAction(nullptr);
        time.advanceSeconds(0.5);
        if (c.message.isEmpty()) {
            EXPECT_EQ(handed, QStringList{c.text});
            EXPECT_EQ(stack->topViewController(), root);
        } else {
            EXPECT_TRUE(handed.isEmpty());
            EXPECT_EQ(stack->topViewController(), screen);
            EXPECT_EQ(overlayText(screen), c.message);
            EXPECT_EQ(screen->textField()->text(), c.text);
            time.advanceSeconds(1);
            EXPECT_EQ(overlayText(screen), QString());  // shown for 1 s
            stack->popViewController(false);
        }
    }
}

TEST_F(TextInputFixture, SingleLineStartsFromContentAndCountsNoComposition) {
    auto* screen = new RInputTextController;
    screen->setTitle(QStringLiteral("姓名"));
    push(screen);
    EXPECT_TRUE(screen->textField()->text().isEmpty());
    EXPECT_EQ(screen->textField()->placeholderText(), QStringLiteral("请输入姓名"));
    // Without a block an accepted text still closes the screen.
    screen->textField()->setText(QStringLiteral("王"));
    screen->navigationRightButtonAction(nullptr);
    time.advanceSeconds(1);
    EXPECT_EQ(stack->topViewController(), root);

    auto* title = new RInputTextController;
    title->setTitle(QStringLiteral("标题"));
    title->setContent(QString(20, QChar(0x5B57)));
    title->setTotalCount(20);
    title->setContentBlock([this](const QString& text) { handed << text; });
    push(title);
    EXPECT_EQ(title->textField()->text(), QString(20, QChar(0x5B57)));
    title->textField()->setFocus();
    compose(title->textField(), QStringLiteral("zhong"));
    title->navigationRightButtonAction(nullptr);
    EXPECT_EQ(handed, QStringList{QString(20, QChar(0x5B57))});
}

namespace {
RPatientDescribeController* describeScreen(quint64 maximum, const QString& content = {}) {
    auto* screen = new RPatientDescribeController;
    screen->setTitle(QStringLiteral("擅长"));
    screen->setTotalCount(maximum);
    screen->setContent(content);
    return screen;
}
}  // namespace

TEST_F(TextInputFixture, MultiLineStopsTypingAtTheMaximumAndDeletingStillWorks) {
    auto* screen = push(describeScreen(500));
    ui::TextView* text = screen->textView();
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("0/500"));
    text->setFocus();
    text->setText(QString(499, QChar('a')));
    QTest::keyClicks(text, QStringLiteral("bc"));
    EXPECT_EQ(text->text().size(), 500);
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("500/500"));
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("499/500"));

    auto* none = push(describeScreen(0));
    none->textView()->setFocus();
    QTest::keyClicks(none->textView(), QStringLiteral("x"));
    EXPECT_TRUE(none->textView()->text().isEmpty());
    EXPECT_EQ(none->numberLabel()->text(), QStringLiteral("0/0"));
}

TEST_F(TextInputFixture, MultiLineCutsAPasteOrCommitAtTheMaximumWithoutSplittingACharacter) {
    struct Case {
        const char* what;
        int before;
        QString added;
        bool paste;  // else an input method's commit
        QString expectedTail;
        int expectedLength;
    };
    const Case cases[] = {
        {"paste from 490 to 520", 490, QString(30, QChar('b')), true, "bbbbbbbbbb", 500},
        {"paste ending in a pair across the limit", 499, kEmoji + kEmoji, true, "a", 499},
        {"a pair that fits exactly", 498, kEmoji + kEmoji, true, kEmoji, 500},
        {"accent mark kept with its letter", 499, QStringLiteral("e\u0301"), true, "a", 499},
        {"a flag of two regional letters", 498, QStringLiteral("\U0001F1E8\U0001F1F3"), true, "a", 498},
        {"a joined family of three", 495, QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), true, "a",
         495},
        {"a committed phrase", 498, QStringLiteral("中华人民"), false, QStringLiteral("中华"), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* screen = push(describeScreen(500));
        ui::TextView* text = screen->textView();
        text->setFocus();
        text->setText(QString(c.before, QChar('a')));
        text->moveCursor(QTextCursor::End);
        if (c.paste) {
            QApplication::clipboard()->setText(c.added);
            text->paste();
        } else {
            compose(text, QString(), c.added);
        }
        EXPECT_EQ(text->text().size(), c.expectedLength);
        EXPECT_TRUE(text->text().endsWith(c.expectedTail));
        EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("%1/500").arg(c.expectedLength));
        stack->popViewController(false);
    }
}

TEST_F(TextInputFixture, MultiLineLeavesAComposingWordAloneUntilItIsCommitted) {
    auto* screen = push(describeScreen(500));
    ui::TextView* text = screen->textView();
    text->setFocus();
    text->setText(QString(499, QChar('a')));
    text->moveCursor(QTextCursor::End);
    compose(text, QStringLiteral("zhongguo"));
    EXPECT_TRUE(text->hasMarkedText());
    EXPECT_EQ(text->text().size(), 499);
    compose(text, QString(), QStringLiteral("中国"));
    EXPECT_FALSE(text->hasMarkedText());
    EXPECT_EQ(text->text().size(), 500);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("a中")));
}

TEST_F(TextInputFixture, MultiLineLongInitialTextShowsWholeUntilTheFirstDeletion) {
    auto* screen = push(describeScreen(500, QString(600, QChar('a'))));
    ui::TextView* text = screen->textView();
    EXPECT_EQ(text->text().size(), 600);
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("600/500"));
    EXPECT_FALSE(screen->tipLabel()->isVisible());
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->text().size(), 500);
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("500/500"));
}

TEST_F(TextInputFixture, MultiLineHintWrapsAndGoesAtTheFirstCharacterAndSaveHandsAnyText) {
    const QString hint = QStringLiteral(
        "请输入您的个人简介，例如：从医经历、擅长领域、学术成果等，字数请控制在五十字以内，谢谢");
    auto* screen = describeScreen(50);
    screen->setPlaceHolder(hint);
    screen->setContentBlock([this](const QString& text) { handed << text; });
    push(screen);
    ui::Label* tip = screen->tipLabel();
    EXPECT_EQ(tip->text(), hint);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_GE(tip->height(), 2 * QFontMetrics(tip->font()).height());  // two lines at least
    EXPECT_LE(tip->geometry().bottom(), screen->textView()->height());
    // Wrapped inside what the text view shows, where typed text starts.
    EXPECT_LE(tip->geometry().right(), screen->textView()->viewport()->width());
    EXPECT_EQ(tip->x(), int(screen->textView()->document()->documentMargin()));
    screen->textView()->setFocus();
    QTest::keyClicks(screen->textView(), QStringLiteral("x"));
    EXPECT_FALSE(tip->isVisible());
    QTest::keyClick(screen->textView(), Qt::Key_Backspace);
    EXPECT_TRUE(tip->isVisible());

    screen->navigationRightButtonAction(nullptr);
    time.advanceSeconds(1);
    EXPECT_EQ(handed, QStringList{QString()});
    EXPECT_EQ(stack->topViewController(), root);

    auto* plain = push(describeScreen(500));
    EXPECT_EQ(plain->tipLabel()->text(), QStringLiteral("请输入擅长"));
}
