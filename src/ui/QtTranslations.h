#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Qt's own texts (its standard dialogs, a text field's menu) in the app's
// language: the app speaks Chinese, so Qt's Chinese translations come first,
// then those of the system's languages.
class QtTranslations {
public:
    // The languages looked for, in order: Chinese, then the system's.
    static QStringList preferredLanguages();
    // Loads Qt's translations for the first preferred language that has them
    // and installs them in the application, once per process; GUI thread
    // only, once the application exists. Returns that language ("zh_CN"), or
    // an empty text when none was found (Qt then speaks English).
    static QString install();
};

}  // namespace ui
