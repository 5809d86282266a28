#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/Timer.h"

class QLabel;
class QPainter;

namespace ui {

// The progress overlay: a dark rounded box in the middle of a view with a
// spinner, an image or text alone, a main label and a smaller details text
// that wraps. It covers the whole view and takes its pointer events until it
// starts to hide.
// Hiding runs the completion once and deletes the overlay.
class ProgressHud : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Indeterminate, CustomView, Text };
    static constexpr double kFadeSeconds = 0.2;

    // A new overlay on `view` (not yet shown).
    explicit ProgressHud(QWidget* view);
    ~ProgressHud() override;

    // A new overlay on `view`, shown. With `replaceExisting` the overlays
    // already on the view are hidden first, at once, so the view has one.
    static ProgressHud* showHudAddedTo(QWidget* view, bool animated, bool replaceExisting = false);
    // Hides every overlay on the view; returns how many.
    static int hideAllHudsForView(QWidget* view, bool animated);
    // Hides the newest overlay on the view; false when there is none.
    static bool hideHudForView(QWidget* view, bool animated);
    // The overlays on the view that are not hiding, oldest first.
    static QList<ProgressHud*> allHudsForView(QWidget* view);
    static ProgressHud* hudForView(QWidget* view);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    QString labelText() const;
    void setLabelText(const QString& text);
    QString detailsLabelText() const;
    void setDetailsLabelText(const QString& text);
    void setLabelFont(const QFont& font);
    void setDetailsLabelFont(const QFont& font);
    // Space between the box's edge and what it holds.
    void setMargin(int margin);
    // Where the box's centre sits from the view's centre (kept inside the view).
    void setOffset(const QPoint& offset);
    QPoint offset() const { return offset_; }
    // The overlay's own icons: "success" and "error" (".png" or not).
    static QImage bundleImage(const QString& name);
    // Switches to CustomView with the image.
    void setCustomImage(const QImage& image);
    // Switches to CustomView with the widget (taken over).
    void setCustomView(QWidget* view);
    QWidget* customView() const { return custom_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    void show(bool animated);
    // Hides now (fading when animated); the completion runs once hidden.
    void hide(bool animated);
    // Hides after `delaySeconds` on the current TimeSource.
    void hide(bool animated, double delaySeconds);
    bool isHiding() const { return hiding_; }
    // The box in the overlay's coordinates.
    QRect boxRect() const { return box_; }
    bool isSpinning() const { return spinTimer_.isValid(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The box and what it holds; it alone is drawn (and faded), so a fade
    // costs the box's area, not the whole view's.
    class Bezel;
    void paintBox(QPainter& painter) const;
    void relayout();
    void refreshAccessibility();
    void finishHiding();

    Mode mode_ = Mode::Indeterminate;
    QWidget* bezel_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* details_ = nullptr;
    QPointer<QWidget> custom_;
    int margin_ = 20;
    QPoint offset_;
    QRect box_;
    QRect spinner_;
    int spinStep_ = 0;
    Timer spinTimer_;
    Timer hideTimer_;
    bool hiding_ = false;
    bool finished_ = false;
    std::function<void()> completion_;
};

}  // namespace ui
