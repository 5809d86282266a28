/*
 * Checks that the folder setup turns a fresh data folder into one the backend client accepts, with
 * its web pages written under web/, and that a later run leaves the folder as it is. The fixture
 * supplies a temporary data folder, and both tests use the default application id and client key.
 * The second test opens a ServiceEngine itself and reads the Summary that each run fills in.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/AppSettings.h"
#include "support/TempDataFolder.h"

using mirvale::ServiceFolderSetup;

class ServiceFolderSetupTest : public testsupport::TempDataFolder {
protected:
    const QString appId = QString::fromUtf8(mirvale::kDefaultApplicationId);
    const QString key = QString::fromUtf8(mirvale::kDefaultClientKey);
};

TEST_F(ServiceFolderSetupTest, FreshFolderBecomesAServiceTheClientAccepts) {
    // Before: the client refuses the folder.
    backend::Error error;
    // The same configuration is used before and after setup, so only the folder's contents decide
    // whether create succeeds.
    backend::Client::Configuration config{appId, key, dataDir(), deviceDir(), {}};
    EXPECT_FALSE(backend::Client::create(config, &error));
    EXPECT_TRUE(error.isError());

    ASSERT_FALSE(ServiceFolderSetup::initialiseFolderIfNeeded(dataDir(), appId, key).isError());
    // Every name in kWebPages must exist under web/; a failure reports the missing page.
    for (const char* page : ServiceFolderSetup::kWebPages)
        EXPECT_TRUE(QFile::exists(QDir(dataDir()).filePath(QStringLiteral("web/") + page))) << page;
    auto client = backend::Client::create(config, &error);
    ASSERT_TRUE(client) << error.localizedDescription.toStdString();
}

TEST_F(ServiceFolderSetupTest, SecondRunChangesNothingAndAnotherPairIsRefused) {
    backend::Error error;
    auto engine = backend::ServiceEngine::open(dataDir(), &error);
    ASSERT_TRUE(engine);
    ServiceFolderSetup::Summary first;
    ASSERT_FALSE(ServiceFolderSetup::initialise(*engine, dataDir(), appId, key, &first).isError());
    EXPECT_FALSE(first.alreadyInitialised);
    EXPECT_EQ(first.departments, 15);
    EXPECT_EQ(first.hospitals, 4);
    EXPECT_EQ(first.bookableDepartments, 16);

    // An operator's own page survives a later run.
    const QString apply = QDir(dataDir()).filePath("web/apply.html");
    // Overwrites a page written by the first run, to show that a second run keeps existing pages.
    QFile own(apply);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("mine");
    own.close();

    ServiceFolderSetup::Summary second;
    ASSERT_FALSE(ServiceFolderSetup::initialise(*engine, dataDir(), appId, key, &second).isError());
    EXPECT_TRUE(second.alreadyInitialised);
    // An already initialised folder reports zero departments, so nothing is seeded twice.
    EXPECT_EQ(second.departments, 0);
    QFile check(apply);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "mine");

    // A 48-character id that differs from the one the folder was set up with is refused with
    // BadCredentials.
    const auto refused = ServiceFolderSetup::initialise(*engine, dataDir(), QString(48, 'a'), key);
    EXPECT_EQ(refused.code, backend::Error::BadCredentials);
    EXPECT_EQ(ServiceFolderSetup::hospitalName(0), "市第一人民医院");
    // Index 4, one past the four hospitals counted by the first run, yields an empty name.
    EXPECT_TRUE(ServiceFolderSetup::hospitalName(4).isEmpty());
}
