// mirvale-screens: opens one screen by name on a data folder, optionally saves
// a screenshot of the window and exits.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>

#include "ScreenCatalog.h"
#include "backend/Client.h"
#include "ShellScreens.h"
#include "setup/AppSettings.h"
#include "shell/Palette.h"
#include "ui/Application.h"
#include "ui/ImageLoader.h"
#include "ui/Tint.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"
#include "ui/Window.h"

namespace {

// Printed to stdout for --help, and to stderr for a missing screen name or an unexpected argument.
constexpr char kUsage[] =
    "usage: mirvale-screens --list\n"
    "       mirvale-screens --screen NAME [--data DIR] [--device DIR] [--sign-in PHONE] [--shot FILE.png]\n"
    "\n"
    "Opens the named screen in a phone-sized window on the given service folder.\n"
    "With --shot, saves a screenshot of the window to FILE.png and exits.\n"
    "With --sign-in, signs PHONE in first with the password in MIRVALE_SIGN_IN_PASSWORD\n"
    "(the demo accounts of 'mirvale-admin seed-demo' use demo1234).\n";

// Names are left-aligned in 40 columns, followed by the summary.
void printCatalog(FILE* out) {
    if (screens::catalog().empty()) {
        std::fputs("No screens are registered yet.\n", out);
        return;
    }
    for (const auto& entry : screens::catalog())
        std::fprintf(out, "%-40s %s\n", qPrintable(entry.name), qPrintable(entry.summary));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    // The settings parser takes the options it knows, such as --data and --device. The words it
    // leaves in `remainingArguments` are parsed below.
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());

    QString screenName, shotPath, signInPhone;
    bool list = false;
    const QStringList& rest = settings.remainingArguments;
    // An option that takes a value matches only when a word follows it. Otherwise it falls to the
    // error branch, so a trailing "--shot" exits with 2.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--list") {
            list = true;
        } else if (rest[i] == "--screen" && i + 1 < rest.size()) {
            screenName = rest[++i];
        } else if (rest[i] == "--sign-in" && i + 1 < rest.size()) {
            signInPhone = rest[++i];
        } else if (rest[i] == "--shot" && i + 1 < rest.size()) {
            shotPath = rest[++i];
        } else if (rest[i] == "--help" || rest[i] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "mirvale-screens: unexpected argument '%s'\n\n%s",
                         qPrintable(rest[i]), kUsage);
            return 2;
        }
    }
    // --list wins over every other option, including --screen.
    if (list) {
        printCatalog(stdout);
        return 0;
    }
    if (screenName.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An unknown name exits with 2 and lists the known screens.
    const auto* entry = screens::findScreen(screenName);
    if (!entry) {
        std::fprintf(stderr, "mirvale-screens: no screen named '%s'. Known screens:\n",
                     qPrintable(screenName));
        printCatalog(stderr);
        return 2;
    }

    // Made current before anything reads `AppSettings::current()`, such as the web pages' host.
    mirvale::AppSettings::setCurrent(settings);
    // Called before the `QApplication` exists.
    ui::WebView::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvale"));
    // The window becomes the application's main window, where alerts, action
    // sheets and presented screens go, as in the app.
    ui::Application uiApplication(nullptr);
    ui::Tint::setDefaultColor(mirvale::palette::kBrandBlue);  // as the app sets it at start
    // A services failure is only reported. The screen still opens, and screens that need records
    // may show nothing.
    if (const QString failure = screens::bringUpServices(); !failure.isEmpty())
        std::fprintf(stderr, "mirvale-screens: services unavailable: %s\n", qPrintable(failure));
    if (!signInPhone.isEmpty()) {
        // The password comes from the environment, never the command line.
        const QString password = qEnvironmentVariable("MIRVALE_SIGN_IN_PASSWORD");
        // A failed sign-in exits with 1 before any window is made.
        if (const QString failure = screens::signInForScreens(signInPhone, password); !failure.isEmpty()) {
            std::fprintf(stderr, "mirvale-screens: cannot sign in %s: %s\n", qPrintable(signInPhone),
                         qPrintable(failure));
            return 1;
        }
    }
    ui::Window window;
    // A screen-controller factory is used when present. Otherwise the plain widget factory is
    // used.
    if (entry->makeController) {
        window.setRootViewController(entry->makeController());
    } else {
        window.setRootWidget(entry->make());
    }
    window.makeKeyAndVisible();
    // With no screenshot requested, the event loop runs until the user closes the window.
    if (shotPath.isEmpty()) return QApplication::exec();

    // Set inside the timer callback, which captures by reference and runs within `exec()`, so it
    // is final when returned.
    int status = 0;
    // Let pending layout, loads and animations settle before the picture.
    QTimer::singleShot(400, [&] {
        // Whatever the screen has asked the service for by now is answered
        // and shown, however slow the machine.
        if (auto* client = backend::Client::defaultClient()) {
            // Any requests the screen made in its first 400 ms are finished. A few event rounds
            // then let their answers be shown.
            client->waitForIdle();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        // And every picture it asked for has arrived (a loaded machine decodes slowly).
        QElapsedTimer waited;
        waited.start();
        // Waits for image loads to drain, giving up after 30 s and taking the picture anyway.
        while (ui::ImageLoader::shared().pendingLoads() > 0 && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // Lets the last decoded images and layouts be painted.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QFileInfo target(shotPath);
        // Creates the target's folder if it does not exist yet.
        QDir().mkpath(target.absolutePath());
        // A failed save makes the exit status 1. The app quits either way.
        if (!window.grab().save(target.absoluteFilePath(), "PNG")) {
            std::fprintf(stderr, "mirvale-screens: cannot write '%s'\n", qPrintable(shotPath));
            status = 1;
        } else {
            std::printf("saved %s\n", qPrintable(target.absoluteFilePath()));
        }
        QApplication::quit();
    });
    QApplication::exec();
    // 0 after a saved screenshot, 1 if writing it failed.
    return status;
}
