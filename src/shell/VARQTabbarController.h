#pragma once

#include "ui/TabBarController.h"

namespace mirvale {

class VARQNavigationController;

// The two tabs of the app: consultations and patients, each in a stack of
// its own, under a brand-tinted white tab bar.
class VARQTabbarController : public ui::TabBarController {
    Q_OBJECT
public:
    explicit VARQTabbarController(QObject* parent = nullptr);
    ~VARQTabbarController() override;

    // A stack with `root`, its tab item titled `title` with `imageName` as
    // both images.
    static VARQNavigationController* makeTab(ui::ViewController* root, const QString& title,
                                             const QString& imageName);
};

}  // namespace mirvale
