#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// The folder screenshots go to: <build>/screenshots (or MIRVALE_SCREENSHOT_DIR).
QString screenshotDir();

// Renders the widget (a window or any child) into <screenshotDir>/<name>.png
// and returns the file's path, or an empty string when it could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

}  // namespace testsupport
