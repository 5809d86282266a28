#include <QProcessEnvironment>
#include <QStringList>

#include "shell/AppDelegate.h"
#include "setup/AppSettings.h"
#include "ui/Application.h"
#include "ui/WebView.h"

int main(int argc, char** argv) {
    // Before the QApplication exists: the web engine, loaded later, needs it.
    ui::WebView::prepareApplication();
    QStringList words;
    for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
    const auto settings =
        mirvale::AppSettings::resolve(words, QProcessEnvironment::systemEnvironment());
    mirvale::AppSettings::setCurrent(settings);
    return ui::applicationMain(
        argc, argv, [] { return std::make_unique<mirvale::AppDelegate>(); },
        settings.remainingArguments, settings.deviceDir);
}
