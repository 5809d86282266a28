#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mirvale {

// A picker that rises from below a form's view over a dimmed background and
// goes back down when the background is tapped. The picker stays in the
// view while closed, just below its visible area, and keeps its value.
class BottomPickerPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPickerHeight = 200;
    // How far above the view's bottom the open picker's bottom sits.
    static constexpr int kLift = 50;
    static constexpr double kSeconds = 0.3;
    static constexpr double kDimAlpha = 0.3;

    // The picker becomes a child of `view`, above everything in it.
    BottomPickerPanel(QWidget* view, QWidget* picker, QObject* parent = nullptr);
    ~BottomPickerPanel() override;

    QWidget* background() const { return background_; }
    QWidget* picker() const { return picker_; }
    bool isOpen() const { return open_; }

    // The resting frames for the view's current size.
    void layout();
    void open();
    void close();

private:
    class Dimmer;

    QPointer<QWidget> view_;
    QPointer<QWidget> background_;
    QPointer<QWidget> picker_;
    bool open_ = false;
};

}  // namespace mirvale
