// mirvale-admin: the service's own side (what the service's operators set).
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "AdminTool.h"
#include "setup/AppSettings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The service's warnings are the operator's to read, apart from the output.
    spdlog::set_default_logger(spdlog::stderr_logger_mt("mirvale-admin"));
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings = mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    QTextStream out(stdout);
    QTextStream err(stderr);
    mirvale::admin::AdminTool tool(settings, out, err);
    const int code = tool.run(settings.remainingArguments);
    out.flush();
    err.flush();
    return code;
}
