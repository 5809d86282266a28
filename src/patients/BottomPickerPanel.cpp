/*
 * Slides a picker up from the bottom of a view over a dimmer that covers the view and closes the
 * picker when tapped. open shows the dimmer and animates the picker up to its open frame; close
 * hides the dimmer at once and animates the picker to just below the view's bottom. layout sets
 * the resting frames for the view's current size and leaves the picker alone while a frame
 * animation is running. The widgets are held in QPointers, so every call returns early once any of
 * them is gone.
 */
#include "patients/BottomPickerPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/Animation.h"

namespace mirvale {

// The dimmed background: takes every touch, and a tap closes the picker.
class BottomPickerPanel::Dimmer : public QWidget {
public:
    Dimmer(BottomPickerPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        setAccessibleName(QStringLiteral("关闭"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(255 * kDimAlpha)));
    }
    // Accepting the press keeps it from reaching widgets under the dimmer.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Only a release inside the dimmer closes the picker, so dragging off first cancels the
        // tap.
        if (panel_ && rect().contains(event->position().toPoint())) panel_->close();
    }

private:
    QPointer<BottomPickerPanel> panel_;
};

BottomPickerPanel::BottomPickerPanel(QWidget* view, QWidget* picker, QObject* parent)
    : QObject(parent), view_(view), picker_(picker) {
    // The dimmer is a child of the view and starts hidden; the panel is closed at first.
    background_ = new Dimmer(this, view);
    background_->hide();
    picker->setParent(view);
    picker->setAutoFillBackground(true);
    QPalette white = picker->palette();
    white.setColor(QPalette::Window, Qt::white);
    picker->setPalette(white);
    // Raising the dimmer, then the picker, keeps the picker above the dimmer and both above the
    // view's other children.
    background_->raise();
    picker->raise();
    picker->show();
    layout();
}

BottomPickerPanel::~BottomPickerPanel() = default;

void BottomPickerPanel::layout() {
    if (!view_ || !picker_ || !background_) return;
    background_->setGeometry(0, 0, view_->width(), view_->height());
    // For a 600-pixel view the open picker's top is 600 - 50 - 200 = 350; closed, it sits at 600,
    // just out of sight.
    const int top = open_ ? view_->height() - kLift - kPickerHeight : view_->height();
    // While a frame animation runs, the picker keeps its moving frame instead of jumping to the
    // resting one.
    if (!ui::Animation::find(picker_, QStringLiteral("frame"))) picker_->setGeometry(0, top, view_->width(), kPickerHeight);
    background_->raise();
    picker_->raise();
}

void BottomPickerPanel::open() {
    if (!view_ || !picker_ || !background_) return;
    open_ = true;
    background_->setGeometry(0, 0, view_->width(), view_->height());
    background_->show();
    background_->raise();
    picker_->raise();
    ui::Animation::animateFrame(picker_, QRect(0, view_->height() - kLift - kPickerHeight, view_->width(), kPickerHeight),
                                ui::seconds(kSeconds));
}

void BottomPickerPanel::close() {
    if (!view_ || !picker_ || !background_) return;
    open_ = false;
    background_->hide();
    // The dimmer disappears at once while the picker slides down over kSeconds.
    ui::Animation::animateFrame(picker_, QRect(0, view_->height(), view_->width(), kPickerHeight), ui::seconds(kSeconds));
}

}  // namespace mirvale
