#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

// Qt's file dialog as a page of the phone window rather than a desktop window
// wider than the phone, with Qt's own texts in the app's language.
class FileDialogPage {
public:
    // Qt's own dialog (not the platform's) on `parent`, opening on
    // `directory`; made once Qt's translations are installed, so its texts
    // are in the app's language.
    static QFileDialog* create(QWidget* parent, const QString& directory = QString());
    // Opens the dialog. With a parent it is laid into that parent, covering
    // it (the parent is the window, or a page covering it), without what
    // needs a desktop's width, and opens on its list rather than on a text
    // field calling up the keyboard. Set the file mode first.
    static void open(QFileDialog* dialog);
};

}  // namespace ui
