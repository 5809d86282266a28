#pragma once

#include <QPointer>

#include "account/IntroPagesView.h"
#include "shell/VARQBaseViewController.h"

namespace mirvale {

// Three full-screen introduction pictures; when the introduction ends (the
// start area on the last picture, or the skip area) it notes that the
// introduction was seen and opens the tab-bar state.
class VARQIntroPageViewController : public VARQBaseViewController, public IntroPagesViewDelegate {
    Q_OBJECT
public:
    explicit VARQIntroPageViewController(QObject* parent = nullptr);
    ~VARQIntroPageViewController() override;

    IntroPagesView* introView() const { return introView_; }

    void showStartupPage();
    void introDidFinish() override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QPointer<IntroPagesView> introView_;
};

}  // namespace mirvale
