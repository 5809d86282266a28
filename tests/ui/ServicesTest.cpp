/*
 * Exercises three small services and the memory trimmer: preferences that keep typed values in a
 * given folder, a notification center that matches observers by name and sender, the shared
 * pasteboard, and MemoryTrim, whose soon() calls gather into one later trim. The preference tests
 * work in a temporary folder from their fixture, while the notification tests build their own
 * center. The trim test counts trims before and after a burst of calls.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <thread>

#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "ui/MemoryTrim.h"
#include "ui/NotificationCenter.h"
#include "ui/Pasteboard.h"
#include "ui/Preferences.h"

namespace {

// Each test gets a fresh temporary folder from the base fixture, and deviceDir() is where the
// preferences file has to land.
class PreferencesTest : public testsupport::TempDataFolder {};

TEST_F(PreferencesTest, TypedValuesSurviveAReopenInTheGivenFolder) {
    {
        ui::Preferences prefs(deviceDir());
        EXPECT_TRUE(prefs.filePath().startsWith(deviceDir()));
        EXPECT_FALSE(prefs.contains("name"));
        // A missing key gives a null string, which the checks further down keep apart from a
        // stored empty string.
        EXPECT_TRUE(prefs.stringForKey("name").isNull());
        prefs.setString("name", "13800000000");
        prefs.setString("empty", "");
        prefs.setBool("flag", true);
        prefs.setBool("off", false);
        prefs.setDouble("ratio", 0.25);
        prefs.setInteger("count", 42);
        EXPECT_TRUE(prefs.synchronize());
    }
    // A second instance on the same folder sees only what synchronize wrote, because the first was
    // destroyed at the closing brace.
    ui::Preferences again(deviceDir());
    EXPECT_EQ(again.stringForKey("name"), "13800000000");
    // An empty string is a value all the same.
    EXPECT_TRUE(again.contains("empty"));
    EXPECT_TRUE(again.stringForKey("empty").isEmpty());
    EXPECT_FALSE(again.stringForKey("empty").isNull());
    EXPECT_TRUE(again.boolForKey("flag"));
    EXPECT_FALSE(again.boolForKey("off"));
    // A bool key that was never stored reads as false.
    EXPECT_FALSE(again.boolForKey("missing"));
    EXPECT_DOUBLE_EQ(again.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(again.integerForKey("count"), 42);
    again.removeObjectForKey("name");
    again.synchronize();
    // A fresh instance shows that the removal reached the file, not only the object in memory.
    EXPECT_FALSE(ui::Preferences(deviceDir()).contains("name"));
}

TEST_F(PreferencesTest, StandardPreferencesLiveInTheNamedFolder) {
    // The shared instance is pointed at the temporary folder first, so its write lands where the
    // plain instance below reads.
    ui::Preferences::setStandardFolder(deviceDir());
    ui::Preferences::standard().setString("k", "v");
    ASSERT_TRUE(ui::Preferences::standard().synchronize());
    EXPECT_EQ(ui::Preferences(deviceDir()).stringForKey("k"), "v");
}

TEST(NotificationCenter, DeliversByNameAndSenderAndForgetsObservers) {
    ui::NotificationCenter center;
    int a = 0, b = 0, sender = 0, other = 0;
    QStringList got;
    // a passes a null sender, so it hears "refresh" from any sender. b's first observer passes
    // &sender and hears only that sender. b's second observer has an empty name and hears every
    // name.
    center.addObserver(&a, "refresh", nullptr, [&](const ui::Notification& n) {
        got << "a:" + n.userInfo.value("why").toString();
    });
    center.addObserver(&b, "refresh", &sender, [&](const ui::Notification&) { got << "b"; });
    center.addObserver(&b, "", nullptr, [&](const ui::Notification& n) { got << "b-any:" + n.name; });
    // This is posted from &other, so b's sender-bound observer stays silent.
    center.post("refresh", &other, {{"why", "x"}});
    EXPECT_EQ(got, (QStringList{"a:x", "b-any:refresh"}));
    got.clear();
    // No userInfo is given here, so "why" reads empty and a logs "a:".
    center.post("refresh", &sender);
    EXPECT_EQ(got, (QStringList{"a:", "b", "b-any:refresh"}));
    got.clear();
    // Removing by observer alone drops both of b's entries.
    center.removeObserver(&b);
    center.post("refresh", &sender);
    EXPECT_EQ(got, QStringList{"a:"});
    // a never registered this name, so nothing is removed and the count stays 1.
    center.removeObserver(&a, "other");
    EXPECT_EQ(center.observerCount(), 1);
    center.removeObserver(&a, "refresh");
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, AnObserverMayRemoveItselfOrAnotherWhileNotified) {
    ui::NotificationCenter center;
    int first = 0, second = 0;
    int calls = 0;
    center.addObserver(&first, "n", nullptr, [&](const ui::Notification&) {
        ++calls;
        // Removal during delivery: second is registered after first and must not run in this post,
        // so calls ends at 1 rather than 101, and the second post finds no observers at all.
        center.removeObserver(&first);
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", nullptr, [&](const ui::Notification&) { calls += 100; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(Pasteboard, TextRoundTrip) {
    // Non-ASCII text checks that the pasteboard keeps Unicode intact.
    ui::Pasteboard::general().setString(QString::fromUtf8("复制的文字"));
    EXPECT_TRUE(ui::Pasteboard::general().hasString());
    EXPECT_EQ(ui::Pasteboard::general().string(), QString::fromUtf8("复制的文字"));
}

}  // namespace

namespace {

// A burst of calls, one of them from a worker thread, trims once, after the
// burst and not inside any call.
TEST(MemoryTrimTest, ABurstOfCallsFromAnyThreadTrimsOnceAfterIt) {
    const int before = ui::MemoryTrim::trims();
    ui::MemoryTrim::soon();
    std::thread worker([] { ui::MemoryTrim::soon(); });
    worker.join();
    ui::MemoryTrim::soon();
    // No trim happens inside any call, so the count is unchanged right after the three soon()
    // calls.
    EXPECT_EQ(ui::MemoryTrim::trims(), before);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ui::MemoryTrim::trims() > before; }));
    // Lets any work still queued on the global thread pool finish before the final check, so a
    // late second trim would show up as before + 2.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(ui::MemoryTrim::trims(), before + 1);
}

}  // namespace
