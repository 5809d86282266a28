#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A plain panel: its whole frame filled with one colour, corners rounded.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(const QColor& fill, qreal cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal cornerRadius_;
};

}  // namespace ui
