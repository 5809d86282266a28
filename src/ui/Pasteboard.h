#pragma once

#include <QImage>
#include <QString>

namespace ui {

// The system clipboard, as the screens use it: plain text and images.
class Pasteboard {
public:
    static Pasteboard& general();

    QString string() const;
    void setString(const QString& text);
    QImage image() const;
    void setImage(const QImage& image);
    bool hasString() const;
};

}  // namespace ui
