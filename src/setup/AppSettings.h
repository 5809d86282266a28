#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace mirvale {

// The service account this client speaks for. These two values are the only
// place the built-in pair is written; everything else reads AppSettings.
inline constexpr char kDefaultApplicationId[] = "vvi9caremdllo2mt7qzmmr6eo8dowpnynddt9xhzf63gkkqo";
inline constexpr char kDefaultClientKey[] = "cwatud8ss7tc6jhaitl8zquxvhsiv849diye992tuoe9799u";

// Where things live and which service account is used, resolved once at start
// from the command line, then the environment, then the defaults.
//
//   --data DIR        / MIRVALE_DATA        the service folder (shared by every process)
//   --device DIR      / MIRVALE_DEVICE      this device's own folder (local store, preferences, session)
//   --web-host URL    / MIRVALE_WEB_HOST    where the service's web pages come from
//   --app-id ID       / MIRVALE_APP_ID      application identifier
//   --client-key KEY  / MIRVALE_CLIENT_KEY  client key
struct AppSettings {
    QString dataDir;
    QString deviceDir;
    QString webHost;
    QString applicationId;
    QString clientKey;
    // Command-line words that are not settings (for example a link to open).
    QStringList remainingArguments;

    // `arguments` excludes the program name. `appDataRoot` is the user's
    // application-data folder for the app; empty means the platform's.
    static AppSettings resolve(const QStringList& arguments,
                               const QProcessEnvironment& environment,
                               const QString& appDataRoot = {});

    // The app's reading of `remainingArguments` (the tools read their own):
    // -h or --help asks for the usage; any other word beginning with "-" is an
    // option the app does not take (no link begins with "-"), and the first
    // such word is named in one line; empty when there is none.
    bool asksForHelp() const;
    QString commandLineError() const;

    // The options and environment variables the app takes, with the folders
    // they default to under `appDataRoot` (empty: the platform's). Names no
    // folder into being.
    static QString usage(const QString& appDataRoot = {});

    // The given folders with the default application id and client key.
    static AppSettings forFolders(const QString& dataDir, const QString& deviceDir);

    // The process-wide settings, set once by the entry point.
    static const AppSettings& current();
    static void setCurrent(const AppSettings& settings);

    // True for a string of exactly 48 lower-case letters and digits.
    static bool isWellFormedCredential(const QString& value);
};

}  // namespace mirvale
