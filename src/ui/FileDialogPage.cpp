#include "ui/FileDialogPage.h"

#include <QFileDialog>

#include "ui/QtTranslations.h"

namespace ui {

QFileDialog* FileDialogPage::create(QWidget* parent, const QString& directory) {
    QtTranslations::install();
    auto* dialog = new QFileDialog(parent, QString(), directory);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

void FileDialogPage::open(QFileDialog* dialog) {
    QWidget* page = dialog->parentWidget();
    if (!page) {
        dialog->open();
        return;
    }
    dialog->setWindowFlags(Qt::Widget);
    dialog->setGeometry(page->rect());
    // As a window it had a background of its own; laid in, it must paint it.
    dialog->setAutoFillBackground(true);
    // Its corner grip would drag it past the window it covers.
    dialog->setSizeGripEnabled(false);
    // What needs a desktop's width goes: the side list of places, the
    // column view (and its switch) and the one-entry type filter, which
    // filters all the same.
    dialog->setViewMode(QFileDialog::List);
    for (const char* name : {"sidebar", "listModeButton", "detailModeButton", "fileTypeLabel", "fileTypeCombo"})
        if (auto* part = dialog->findChild<QWidget*>(QLatin1String(name))) part->hide();
    dialog->open();
    dialog->raise();
    if (auto* list = dialog->findChild<QWidget*>(QStringLiteral("listView"))) list->setFocus();
}

}  // namespace ui
