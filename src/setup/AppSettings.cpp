#include "setup/AppSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace mirvale {
namespace {

struct Option {
    const char* flag;
    const char* variable;
    QString AppSettings::*field;
};

constexpr Option kOptions[] = {
    {"--data", "MIRVALE_DATA", &AppSettings::dataDir},
    {"--device", "MIRVALE_DEVICE", &AppSettings::deviceDir},
    {"--web-host", "MIRVALE_WEB_HOST", &AppSettings::webHost},
    {"--app-id", "MIRVALE_APP_ID", &AppSettings::applicationId},
    {"--client-key", "MIRVALE_CLIENT_KEY", &AppSettings::clientKey},
};

QString defaultAppDataRoot() {
    // Independent of the QCoreApplication names, so every tool finds the same folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base.isEmpty() ? QDir::homePath() + "/.local/share" : base).filePath("mirvale");
}

AppSettings& storage() {
    static AppSettings settings =
        AppSettings::resolve({}, QProcessEnvironment::systemEnvironment());
    return settings;
}

}  // namespace

AppSettings AppSettings::forFolders(const QString& dataDir, const QString& deviceDir) {
    AppSettings s;
    s.dataDir = dataDir;
    s.deviceDir = deviceDir;
    s.applicationId = QString::fromUtf8(kDefaultApplicationId);
    s.clientKey = QString::fromUtf8(kDefaultClientKey);
    return s;
}

AppSettings AppSettings::resolve(const QStringList& arguments,
                                 const QProcessEnvironment& environment,
                                 const QString& appDataRoot) {
    AppSettings s;
    for (const Option& o : kOptions) {
        const QString value = environment.value(QString::fromUtf8(o.variable));
        if (!value.isEmpty()) s.*o.field = value;
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        bool matched = false;
        for (const Option& o : kOptions) {
            const QString flag = QString::fromUtf8(o.flag);
            if (word == flag && i + 1 < arguments.size()) {
                s.*o.field = arguments[++i];
                matched = true;
            } else if (word.startsWith(flag + '=')) {
                s.*o.field = word.mid(flag.size() + 1);
                matched = true;
            }
            if (matched) break;
        }
        if (!matched) s.remainingArguments << word;
    }

    const QString root = appDataRoot.isEmpty() ? defaultAppDataRoot() : appDataRoot;
    if (s.dataDir.isEmpty()) s.dataDir = QDir(root).filePath("service");
    if (s.deviceDir.isEmpty()) s.deviceDir = QDir(root).filePath("device");
    s.dataDir = QDir::cleanPath(QDir(s.dataDir).absolutePath());
    s.deviceDir = QDir::cleanPath(QDir(s.deviceDir).absolutePath());
    if (s.webHost.isEmpty())
        s.webHost = QUrl::fromLocalFile(QDir(s.dataDir).filePath("web")).toString();
    while (s.webHost.endsWith('/')) s.webHost.chop(1);
    if (s.applicationId.isEmpty()) s.applicationId = QString::fromUtf8(kDefaultApplicationId);
    if (s.clientKey.isEmpty()) s.clientKey = QString::fromUtf8(kDefaultClientKey);
    return s;
}

const AppSettings& AppSettings::current() { return storage(); }

void AppSettings::setCurrent(const AppSettings& settings) { storage() = settings; }

bool AppSettings::isWellFormedCredential(const QString& value) {
    if (value.size() != 48) return false;
    for (QChar c : value) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace mirvale
