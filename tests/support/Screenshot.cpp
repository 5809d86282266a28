#include "support/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString screenshotDir() {
    const QString fromEnv = qEnvironmentVariable("MIRVALE_SCREENSHOT_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(MIRVALE_SCREENSHOT_DIR) : fromEnv;
}

QString saveScreenshot(QWidget* widget, const QString& name) {
    if (!widget || name.isEmpty()) return {};
    QCoreApplication::processEvents();
    const QDir dir(screenshotDir());
    if (!QDir().mkpath(dir.absolutePath())) return {};
    const QString path = dir.filePath(name.endsWith(".png") ? name : name + ".png");
    return widget->grab().save(path, "PNG") ? path : QString();
}

}  // namespace testsupport
