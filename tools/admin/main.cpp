// mirvale-admin: the service's own side (what the service's operators set).
#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

#include "RealtimeCommands.h"
#include "shell/AppSettings.h"

namespace {

constexpr char kUsage[] =
    "usage: mirvale-admin [--data DIR] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  paths      print the service folder, the device folder and the web host\n"
    "\n"
    "--data DIR (or MIRVALE_DATA) names the service folder; every command takes it.\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    const QStringList& rest = settings.remainingArguments;
    if (rest.isEmpty() || rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        std::fputs(kUsage, rest.isEmpty() ? stderr : stdout);
        return rest.isEmpty() ? 2 : 0;
    }
    const QString command = rest[0];
    if (command == "paths") {
        std::printf("service folder: %s\ndevice folder:  %s\nweb host:       %s\n",
                    qPrintable(settings.dataDir), qPrintable(settings.deviceDir),
                    qPrintable(settings.webHost));
        return 0;
    }
    if (const int code = runRealtimeCommand(rest, settings.dataDir); code >= 0) return code;
    std::fprintf(stderr, "mirvale-admin: unknown command '%s'\n\n%s", qPrintable(command),
                 kUsage);
    return 2;
}
