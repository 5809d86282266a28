#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "setup/AppSettings.h"

using mirvale::AppSettings;

namespace {

QProcessEnvironment envWith(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment env;
    for (const auto& [name, value] : vars) env.insert(name, value);
    return env;
}

}  // namespace

TEST(AppSettings, DefaultsLiveUnderTheAppDataRoot) {
    const auto s = AppSettings::resolve({}, QProcessEnvironment(), "/tmp/appdata/mirvale");
    EXPECT_EQ(s.dataDir, "/tmp/appdata/mirvale/service");
    EXPECT_EQ(s.deviceDir, "/tmp/appdata/mirvale/device");
    EXPECT_EQ(s.webHost, QUrl::fromLocalFile("/tmp/appdata/mirvale/service/web").toString());
    EXPECT_EQ(s.applicationId, QString::fromUtf8(mirvale::kDefaultApplicationId));
    EXPECT_EQ(s.clientKey, QString::fromUtf8(mirvale::kDefaultClientKey));
    EXPECT_NE(s.applicationId, s.clientKey);
    EXPECT_TRUE(s.remainingArguments.isEmpty());
}

TEST(AppSettings, BuiltInCredentialsAreWellFormed) {
    EXPECT_TRUE(AppSettings::isWellFormedCredential(mirvale::kDefaultApplicationId));
    EXPECT_TRUE(AppSettings::isWellFormedCredential(mirvale::kDefaultClientKey));
    EXPECT_FALSE(AppSettings::isWellFormedCredential(QString(47, 'a')));
    EXPECT_FALSE(AppSettings::isWellFormedCredential(QString(49, 'a')));
    EXPECT_FALSE(AppSettings::isWellFormedCredential(QString(47, 'a') + "A"));
    EXPECT_FALSE(AppSettings::isWellFormedCredential(QString(47, 'a') + "-"));
}

TEST(AppSettings, OverridesFromEnvironmentAndCommandLine) {
    struct Case {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
        QString dataDir;
        QString webHost;
        QString applicationId;
    };
    const Case cases[] = {
        {"environment only", {}, envWith({{"MIRVALE_DATA", "/srv/env"}, {"MIRVALE_APP_ID", "envid"}}),
         "/srv/env", QUrl::fromLocalFile("/srv/env/web").toString(), "envid"},
        {"argument only", {"--data", "/srv/arg"}, {}, "/srv/arg",
         QUrl::fromLocalFile("/srv/arg/web").toString(), mirvale::kDefaultApplicationId},
        {"argument beats environment", {"--data=/srv/arg", "--app-id", "argid"},
         envWith({{"MIRVALE_DATA", "/srv/env"}, {"MIRVALE_APP_ID", "envid"}}), "/srv/arg",
         QUrl::fromLocalFile("/srv/arg/web").toString(), "argid"},
        {"web host given, trailing slash dropped", {"--web-host", "http://127.0.0.1:8080/"},
         envWith({{"MIRVALE_DATA", "/srv/env"}}), "/srv/env", "http://127.0.0.1:8080",
         mirvale::kDefaultApplicationId},
        {"relative folder made absolute and clean", {"--data", "/srv/a/../b/"}, {}, "/srv/b",
         QUrl::fromLocalFile("/srv/b/web").toString(), mirvale::kDefaultApplicationId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = AppSettings::resolve(c.arguments, c.environment, "/root-default");
        EXPECT_EQ(s.dataDir, c.dataDir);
        EXPECT_EQ(s.webHost, c.webHost);
        EXPECT_EQ(s.applicationId, c.applicationId);
        EXPECT_EQ(s.deviceDir, "/root-default/device");
    }
}

TEST(AppSettings, OtherWordsAreKeptInOrder) {
    const auto s = AppSettings::resolve(
        {"mirvale://webView", "--device", "/dev-folder", "--client-key", "k", "--data"}, {},
        "/root-default");
    EXPECT_EQ(s.deviceDir, "/dev-folder");
    EXPECT_EQ(s.clientKey, "k");
    // A flag without its value is not a setting.
    EXPECT_EQ(s.remainingArguments, (QStringList{"mirvale://webView", "--data"}));
    EXPECT_EQ(s.dataDir, "/root-default/service");
}

TEST(AppSettings, CurrentIsReplaceable) {
    const AppSettings saved = AppSettings::current();
    auto s = AppSettings::resolve({"--data", "/x/y"}, {}, "/r");
    AppSettings::setCurrent(s);
    EXPECT_EQ(AppSettings::current().dataDir, "/x/y");
    AppSettings::setCurrent(saved);
}

TEST(AppSettings, TheAppTakesOnlyItsOptionsAndLinks) {
    struct Case {
        QStringList arguments;
        bool help;
        QString error;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"mirvale://webView?page=1"}, false, ""},
        {{"--data", "/d", "mirvale://previous", "--device=/e"}, false, ""},
        {{"--help"}, true, ""},
        {{"-h"}, true, ""},
        {{"--data", "/d", "-h", "mirvale://previous"}, true, ""},
        // The value of a setting is taken whatever it looks like.
        {{"--data", "--help"}, false, ""},
        {{"--version"}, false, "unknown option '--version'"},
        {{"-x", "--bogus"}, false, "unknown option '-x'"},
        {{"mirvale://previous", "--dat", "/d"}, false, "unknown option '--dat'"},
        {{"--help=yes"}, false, "unknown option '--help=yes'"},
        {{"--device"}, false, "option '--device' needs a value"},
        // The toolkit's own options go on to it.
        {{"-platform", "offscreen", "mirvale://previous"}, false, ""},
        {{"--style=fusion", "-reverse", "-qwindowgeometry", "375x667"}, false, ""},
        {{"-platformx"}, false, "unknown option '-platformx'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto s = AppSettings::resolve(c.arguments, {}, "/root-default");
        EXPECT_EQ(s.asksForHelp(), c.help);
        EXPECT_EQ(s.commandLineError(), c.error);
    }
}

TEST(AppSettings, TheUsageNamesEveryOptionAndVariable) {
    const QString usage = AppSettings::usage("/root-default");
    for (const char* name : {"--data DIR", "--device DIR", "--web-host URL", "--app-id ID", "--client-key KEY", "--help",
                             "MIRVALE_DATA", "MIRVALE_DEVICE", "MIRVALE_WEB_HOST", "MIRVALE_APP_ID",
                             "MIRVALE_CLIENT_KEY", "/root-default/service", "/root-default/device"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(name))) << name;
}
