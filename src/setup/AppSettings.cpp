#include "setup/AppSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace mirvale {
namespace {

struct Option {
    const char* flag;
    const char* value;
    const char* variable;
    QString AppSettings::*field;
    const char* meaning;
};

constexpr Option kOptions[] = {
    {"--data", "DIR", "MIRVALE_DATA", &AppSettings::dataDir, "the service folder, shared by every process"},
    {"--device", "DIR", "MIRVALE_DEVICE", &AppSettings::deviceDir,
     "this device's own folder (local store, preferences, session)"},
    {"--web-host", "URL", "MIRVALE_WEB_HOST", &AppSettings::webHost, "where the service's web pages come from"},
    {"--app-id", "ID", "MIRVALE_APP_ID", &AppSettings::applicationId, "the application identifier"},
    {"--client-key", "KEY", "MIRVALE_CLIENT_KEY", &AppSettings::clientKey, "the client key"},
};

// What an option is when neither it nor its variable is given, as the usage says it.
QString defaultOf(const Option& option, const QDir& root) {
    if (option.field == &AppSettings::dataDir) return root.filePath(QStringLiteral("service"));
    if (option.field == &AppSettings::deviceDir) return root.filePath(QStringLiteral("device"));
    if (option.field == &AppSettings::webHost) return QStringLiteral("the service folder's web/");
    return QStringLiteral("built in");
}

bool isHelp(const QString& word) { return word == QLatin1String("-h") || word == QLatin1String("--help"); }

// The toolkit's own options, which its application object takes from the same
// command line (with one dash or two, some as -option=value): the app passes
// them on rather than refusing them.
constexpr const char* kToolkitOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "reverse", "session", "style",
    "stylesheet", "widgetcount", "display", "name", "visual", "nograb", "dograb", "sync",
};

bool isToolkitOption(const QString& word) {
    const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
    return std::any_of(std::begin(kToolkitOptions), std::end(kToolkitOptions),
                       [&name](const char* option) { return name == QLatin1String(option); });
}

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

QString AppSettings::usage(const QString& appDataRoot) {
    const QDir root(appDataRoot.isEmpty() ? defaultAppDataRoot() : appDataRoot);
    QString text = QStringLiteral(
        "usage: mirvale [OPTION]... [LINK]\n"
        "\n"
        "Starts the app on the embedded service. A LINK of the app's scheme (mirvale://...) is\n"
        "opened in it, or handed to the app already running on the same device folder.\n"
        "\n"
        "options (each also as --option=VALUE):\n");
    for (const Option& o : kOptions) {
        text += QStringLiteral("  %1 %2").arg(QString::fromUtf8(o.flag), QString::fromUtf8(o.value)).leftJustified(20);
        text += QStringLiteral("%1 (default: %2)\n").arg(QString::fromUtf8(o.meaning), defaultOf(o, root));
    }
    text += QStringLiteral("  -h, --help").leftJustified(20) + QStringLiteral("print this help and exit\n");
    text += QStringLiteral("\nThe toolkit's own options (-platform NAME, -style NAME, -reverse, ...) are passed on to it.\n");
    text += QStringLiteral("\nenvironment (an option given on the command line comes first):\n");
    for (const Option& o : kOptions)
        text += QStringLiteral("  %1").arg(QString::fromUtf8(o.variable)).leftJustified(22) +
                QStringLiteral("as %1\n").arg(QString::fromUtf8(o.flag));
    return text;
}

bool AppSettings::asksForHelp() const { return std::any_of(remainingArguments.begin(), remainingArguments.end(), isHelp); }

QString AppSettings::commandLineError() const {
    for (const QString& word : remainingArguments) {
        // No link begins with "-": such a word is an option, and the app takes only these.
        if (!word.startsWith('-') || isHelp(word) || isToolkitOption(word)) continue;
        for (const Option& o : kOptions)
            if (word == QString::fromUtf8(o.flag)) return QStringLiteral("option '%1' needs a value").arg(word);
        return QStringLiteral("unknown option '%1'").arg(word);
    }
    return {};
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
