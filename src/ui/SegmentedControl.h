#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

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

    void setTintColor(const QColor& color);
    // Called when the user picks another segment (not for setSelectedSegmentIndex).
    void setValueChangedHandler(std::function<void(SegmentedControl&)> handler) { changed_ = std::move(handler); }

    QSize sizeHint() const override;
    int segmentAt(QPoint pos) const;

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
    QColor tint_{76, 155, 255};
    std::function<void(SegmentedControl&)> changed_;
};

}  // namespace ui
