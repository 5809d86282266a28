#pragma once

#include <functional>

class QWidget;

namespace ui {

// A custom way for a presented screen to come in and go out. The presented
// view is already a child of `container` (the window), above `coveredView`;
// the transition sets its frame and runs `done` once it has finished.
class ModalTransition {
public:
    virtual ~ModalTransition() = default;
    virtual void animatePresentation(QWidget* container, QWidget* presentedView,
                                     QWidget* coveredView, bool animated,
                                     std::function<void()> done) = 0;
    virtual void animateDismissal(QWidget* container, QWidget* presentedView,
                                  QWidget* coveredView, bool animated,
                                  std::function<void()> done) = 0;
};

}  // namespace ui
