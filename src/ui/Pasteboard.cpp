#include "ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

QString Pasteboard::string() const { return QGuiApplication::clipboard()->text(); }
void Pasteboard::setString(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QImage Pasteboard::image() const { return QGuiApplication::clipboard()->image(); }
void Pasteboard::setImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }

bool Pasteboard::hasString() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

}  // namespace ui
