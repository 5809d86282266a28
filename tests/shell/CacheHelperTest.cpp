// The introduction flag in the persistent key-value cache: stored false or
// true, removed by an absent object, and still there after a restart.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "shell/VARQCacheHelper.h"
#include "support/TempDataFolder.h"
#include "ui/KeyValueCache.h"

using mirvale::VARQCacheHelper;

class CacheHelperFixture : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        ui::KeyValueCache::setSharedFolder(folder());
    }
    QString folder() const { return QDir(deviceDir()).filePath(QStringLiteral("Library/Caches/keyvalue")); }
    // What a restarted app reads: a cache opened anew on the same folder.
    QVariant afterRestart(const QString& key) const { return ui::KeyValueCache(folder()).objectForKey(key); }
    const QString key = QString::fromUtf8(VARQCacheHelper::kIntroPageOpennedKey);
};

TEST_F(CacheHelperFixture, TheFlagIsStoredAsABoolAndSurvivesARestart) {
    EXPECT_FALSE(VARQCacheHelper::getIntroPageOpenned().isValid());
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        VARQCacheHelper::saveIntroPageOpenned(flag);
        const QVariant now = VARQCacheHelper::getIntroPageOpenned();
        ASSERT_TRUE(now.isValid());  // false is stored too
        EXPECT_EQ(now.typeId(), QMetaType::Bool);
        EXPECT_EQ(now.toBool(), flag);
        const QVariant later = afterRestart(key);
        ASSERT_TRUE(later.isValid());
        EXPECT_EQ(later.toBool(), flag);
    }
}

TEST_F(CacheHelperFixture, NoObjectRemovesTheKeyAndNoKeyDoesNothing) {
    VARQCacheHelper::storeObject(QStringLiteral("kept"), QStringLiteral("other"), 0);
    VARQCacheHelper::saveIntroPageOpenned(true);
    VARQCacheHelper::storeObject(QVariant(), key, 0);
    EXPECT_FALSE(VARQCacheHelper::getIntroPageOpenned().isValid());
    EXPECT_FALSE(afterRestart(key).isValid());
    VARQCacheHelper::storeObject(QStringLiteral("lost"), QString(), 0);
    VARQCacheHelper::storeObject(QVariant(), QString(), 0);
    EXPECT_EQ(ui::KeyValueCache::shared().objectForKey(QStringLiteral("other")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(CacheHelperFixture, AKeyNeverNamesAFileOutsideTheFolder) {
    const QString sneaky = QStringLiteral("../../escaped");
    ASSERT_TRUE(ui::KeyValueCache::shared().setObject(7, sneaky));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(sneaky)));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(afterRestart(sneaky).toInt(), 7);
}
