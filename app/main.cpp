#include <QProcessEnvironment>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>

#include "shell/AppDelegate.h"
#include "setup/AppSettings.h"
#include "ui/Application.h"
#include "ui/WebView.h"

// SQLite's own memory (page caches, schemas, statements) across the app's connections.
constexpr sqlite3_int64 kSqliteSoftHeapLimitBytes = 4 * 1024 * 1024;

int main(int argc, char** argv) {
    // The app's connections to the service and the device (a writer, readers,
    // the chat's) each keep up to 2 MiB of pages by default: after a large
    // service's start most of that is pages no screen needs again. Past this
    // bound SQLite reuses cached pages instead of growing; what it drops is in
    // the system's file cache still.
    sqlite3_soft_heap_limit64(kSqliteSoftHeapLimitBytes);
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
        return 2;
    }
    // Before the QApplication exists: the web engine, loaded later, needs it.
    ui::WebView::prepareApplication();
    mirvale::AppSettings::setCurrent(settings);
    return ui::applicationMain(
        argc, argv, [] { return std::make_unique<mirvale::AppDelegate>(); },
        settings.remainingArguments, settings.deviceDir);
}
