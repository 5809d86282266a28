#pragma once

#include <QList>

#include "ui/ViewController.h"

namespace ui {

class ContainerView;
class TabBar;

// Tabs of screens (usually navigation stacks) over a tab bar. The bar hides,
// sliding, while the selected stack shows a pushed screen that asks for it.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kBarSeconds = 0.3;

    explicit TabBarController(QObject* parent = nullptr);

    // Replaces every tab at once; screens not in the new list are deleted.
    // The selected index is kept when it is still valid, else 0.
    void setViewControllers(const QList<ViewController*>& controllers);
    const QList<ViewController*>& viewControllers() const { return tabs_; }

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;

    TabBar* tabBar();
    bool isTabBarHidden() const { return barHidden_; }
    void setTabBarHidden(bool hidden, bool animated);
    // Hides or shows the bar for what the selected tab shows now.
    void updateTabBarVisibility(bool animated);

signals:
    void didSelectViewController(ui::ViewController* controller);

protected:
    void loadView() override;
    QList<ViewController*> appearanceChildren() const override;

private:
    void layout();
    void showSelected();
    bool wantsBarHidden() const;

    QList<ViewController*> tabs_;
    int selected_ = -1;
    ContainerView* root_ = nullptr;
    ContainerView* content_ = nullptr;
    TabBar* bar_ = nullptr;
    bool barHidden_ = false;
    double barOffset_ = 0;  // 0 shown, 1 hidden
};

}  // namespace ui
