#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "ui/Tint.h"

namespace ui {

// A row of titled segments, one selected, outlined in the tint colour.
class SegmentedControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString selectedTitle READ selectedTitle)
public:
    explicit SegmentedControl(const QStringList& items = {}, QWidget* parent = nullptr);

    int numberOfSegments() const { return int(items_.size()); }
    void setItems(const QStringList& items);
    QString titleForSegment(int index) const { return items_.value(index); }
    void setTitle(const QString& title, int index);

    // -1: none selected.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    QString selectedTitle() const { return items_.value(selected_); }

    // Unset (or invalid): the default tint of the toolkit.
    void setTintColor(const QColor& color);
    QColor tintColor() const { return tint_.isValid() ? tint_ : Tint::defaultColor(); }
    // Called when the user picks another segment (not for setSelectedSegmentIndex).
    void setValueChangedHandler(std::function<void(SegmentedControl&)> handler) { changed_ = std::move(handler); }

    QSize sizeHint() const override;
    int segmentAt(QPoint pos) const;
    // Where segment `index` lies in the control; empty for no such segment.
    QRect segmentRect(int index) const;
    // What a tap on segment `index` does: selects it and, when that is a
    // change, calls the handler (screen readers press segments this way).
    void tapSegment(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(int index);

    QStringList items_;
    int selected_ = -1;
    int pressed_ = -1;
    QColor tint_;  // invalid: the default tint
    std::function<void(SegmentedControl&)> changed_;
};

}  // namespace ui
