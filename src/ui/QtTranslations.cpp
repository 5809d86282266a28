#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <spdlog/spdlog.h>

namespace ui {

QStringList QtTranslations::preferredLanguages() {
    QStringList languages{QStringLiteral("zh_CN")};
    for (const QString& language : QLocale::system().uiLanguages()) {
        const QString name = QLocale(language).name();
        if (!languages.contains(name)) languages << name;
    }
    return languages;
}

QString QtTranslations::install() {
    static bool tried = false;
    static QString installed;
    if (tried || !QCoreApplication::instance()) return installed;
    tried = true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, so it lives as long as the texts it gives.
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& language : preferredLanguages()) {
        if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = language;
            return installed;
        }
    }
    spdlog::info("Qt's translations: none found in {}", folder.toStdString());
    delete translator;
    return installed;
}

}  // namespace ui
