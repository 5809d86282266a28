/*
 * Starts the app. It bounds SQLite's memory first, then turns the command-line words after the
 * program name and the environment into settings. A request for help or a bad command line is
 * answered before any set-up, with exit status 0 or 2. Otherwise it prepares the web view,
 * publishes the settings and hands control to the application loop with a factory for the
 * delegate.
 */
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

#include "shell/AppDelegate.h"
#include "setup/AppSettings.h"
#include "setup/SqliteMemoryBound.h"
#include "ui/Application.h"
#include "ui/WebView.h"

int main(int argc, char** argv) {
    mirvale::SqliteMemoryBound::apply();
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    // Answered before anything starts, so neither makes a folder.
    if (settings.asksForHelp()) {
        std::fputs(mirvale::AppSettings::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const QString error = settings.commandLineError(); !error.isEmpty()) {
        std::fprintf(stderr, "mirvale: %s (see mirvale --help)\n", error.toLocal8Bit().constData());
        // Status 2 sets a command-line error apart from help's 0 and from whatever the application
        // itself returns.
        return 2;
    }
    // Before the QApplication exists: the web engine, loaded later, needs it.
    ui::WebView::prepareApplication();
    mirvale::AppSettings::setCurrent(settings);
    return ui::applicationMain(
        argc, argv, [] { return std::make_unique<mirvale::AppDelegate>(); },
        settings.remainingArguments, settings.deviceDir);
}
