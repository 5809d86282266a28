#pragma once

#include <QString>
#include <functional>

#include "ui/TabBarController.h"

namespace mirvale {

class VARQNavigationController;

// The two tabs of the app: consultations and patients, each in a stack of
// its own, under a brand-tinted white tab bar. The tab list is made here
// and nowhere else.
class VARQTabbarController : public ui::TabBarController {
    Q_OBJECT
public:
    enum class Tab { Consult, Patients };

    // Starts without tabs: whoever shows the tab bar gives it its tabs
    // (setMainTabs, setTabRoots or renewConsultTab), so none are built only
    // to be replaced.
    explicit VARQTabbarController(QObject* parent = nullptr);
    ~VARQTabbarController() override;

    // The tab's title, which is also its image's name: "会诊" or "患者".
    static QString titleOf(Tab tab);
    // A stack with `root`, its item titled and pictured as `tab`.
    static VARQNavigationController* makeTab(Tab tab, ui::ViewController* root);

    // Both tabs with a new root each, made by `makeRoot`.
    void setTabRoots(const std::function<ui::ViewController*(Tab)>& makeRoot);
    // The main tabs: a new conversation list and a new patient list.
    void setMainTabs();
    // A new conversation list in the first tab; the patients tab is kept, or
    // made (a new patient list) when the tab bar has none yet.
    void renewConsultTab();
};

}  // namespace mirvale
