#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace ui {

// A plain view that lays out its children by hand: containers set a layout
// function that runs on every resize. Fills itself with its background colour
// when it has one.
class ContainerView : public QWidget {
    Q_OBJECT
public:
    explicit ContainerView(QWidget* parent = nullptr);

    void setLayoutFunction(std::function<void()> layout);
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> layout_;
    QColor background_;
};

}  // namespace ui
