#include <QProcessEnvironment>
#include <QStringList>

#include "shell/AppDelegate.h"
#include "shell/AppSettings.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    mirvale::AppSettings::setCurrent(settings);
    return ui::applicationMain(
        argc, argv, [] { return std::make_unique<mirvale::AppDelegate>(); },
        settings.remainingArguments, settings.deviceDir);
}
