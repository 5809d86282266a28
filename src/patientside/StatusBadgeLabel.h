#pragma once

#include <QColor>

#include "ui/Label.h"

namespace mirvale {

// An order's status as a badge: white text on a rounded, filled background.
class StatusBadgeLabel : public ui::Label {
    Q_OBJECT
public:
    static constexpr int kRadius = 5;

    explicit StatusBadgeLabel(QWidget* parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

}  // namespace mirvale
