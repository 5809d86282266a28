// mirvale-admin: the service's own side (what the service's operators set).
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>

#include "AdminTool.h"
#include "RealtimeCommands.h"
#include "setup/AppSettings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    const QStringList& rest = settings.remainingArguments;
    const QString usage = mirvale::admin::AdminTool::usage(QString::fromUtf8(kRealtimeUsage));
    if (rest.isEmpty() || rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        std::fputs(usage.toUtf8().constData(), rest.isEmpty() ? stderr : stdout);
        return rest.isEmpty() ? 2 : 0;
    }
    if (rest[0] == "paths") {
        std::printf("service folder: %s\ndevice folder:  %s\nweb host:       %s\n",
                    qPrintable(settings.dataDir), qPrintable(settings.deviceDir),
                    qPrintable(settings.webHost));
        return 0;
    }
    if (const int code = runRealtimeCommand(rest, settings.dataDir); code >= 0) return code;
    QTextStream out(stdout);
    QTextStream err(stderr);
    mirvale::admin::AdminTool tool(settings.dataDir, settings.applicationId, settings.clientKey, out, err,
                                   usage);
    const int code = tool.run(rest);
    out.flush();
    err.flush();
    return code;
}
