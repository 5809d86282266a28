#pragma once

#include <QWidget>

#include <functional>

namespace ui {

class LoadingArc;
class ScrollView;

// The footer below a list's content that loads more when the user reaches it.
class InfiniteScrollingView : public QWidget {
    Q_OBJECT
public:
    enum class State { Stopped, Loading };
    static constexpr int kHeight = 60;

    InfiniteScrollingView(ScrollView* scrollView, std::function<void()> handler);

    State state() const { return state_; }
    void startAnimating();
    void stopAnimating();
    // Off: hidden, and reaching the end does nothing.
    bool isActive() const { return active_; }
    void setActive(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScrollView* scrollView_;
    std::function<void()> handler_;
    State state_ = State::Stopped;
    bool active_ = true;
    LoadingArc* spin_ = nullptr;
};

}  // namespace ui
