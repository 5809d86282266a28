#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

namespace ui {

class LoadingArc;
class ScrollView;

// The header above a list's content that the user pulls to refresh. It shows
// a turning indicator of its own unless a custom view is given for a state
// (the list screens host their own turning image there).
class PullToRefreshView : public QWidget {
    Q_OBJECT
public:
    enum class State { Stopped, Triggered, Loading };
    static constexpr int kHeight = 60;

    PullToRefreshView(ScrollView* scrollView, std::function<void()> handler);

    State state() const { return state_; }
    // Loading: the list keeps the header in view and the handler is not run
    // again; stopping gives the room back.
    void startAnimating();
    void stopAnimating();

    // Shown in place of the default indicator while in the given state; the
    // view is taken over. One view may serve several states.
    void setCustomView(QWidget* view, State state);
    QWidget* customView(State state) const;
    void setStateChangedHandler(std::function<void(State)> handler) { stateChanged_ = std::move(handler); }

    // The scroll view reports how far the header is pulled into view.
    void pulled(qreal distance, bool dragging);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(State state);
    void showCustomViews();

    ScrollView* scrollView_;
    std::function<void()> handler_;
    std::function<void(State)> stateChanged_;
    State state_ = State::Stopped;
    std::array<QPointer<QWidget>, 3> custom_{};
    LoadingArc* spin_ = nullptr;
    qreal pulled_ = 0;
};

}  // namespace ui
