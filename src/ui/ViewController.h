#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace ui {

class ModalTransition;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class Window;

// One screen. Its view is made on first use (loadView, then viewDidLoad);
// containers and presentation call the appearance hooks in pairs: will/did
// appear, will/did disappear, never twice in a row for the same state.
//
// Ownership: a screen belongs to its container (navigation stack, tab bar),
// its presenter or its window, which delete it when they let it go.
class ViewController : public QObject {
    Q_OBJECT
public:
    enum class ModalPresentationStyle {
        FullScreen,      // the screen below disappears
        OverFullScreen,  // the screen below stays on show (alerts, sheets)
    };
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the view before it is loaded (for screens built around a
    // widget of their own).
    void setView(QWidget* view);

    QString title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(const QString& title);
    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();

    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // Containment.
    ViewController* parentViewController() const { return parent_; }
    const QList<ViewController*>& childViewControllers() const { return children_; }
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    // The nearest navigation stack / tab bar controller above this screen
    // (for a presented screen: none unless it is inside one).
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    // Modal presentation over the window. The presented screen is owned by
    // this one until dismissed. Presenting from a screen that already
    // presents one presents from the top of that chain.
    void presentViewController(ViewController* controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or, when it presents nothing,
    // this screen itself from its presenter.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    void setModalTransition(std::shared_ptr<ModalTransition> transition);
    std::shared_ptr<ModalTransition> modalTransition() const { return transition_; }
    // Seconds of the default slide-up.
    static constexpr double kPresentSeconds = 0.35;

    AppearanceState appearanceState() const { return appearance_; }
    bool isAppeared() const { return appearance_ == AppearanceState::Appeared; }
    // For containers: start and end an appearance change of this screen and
    // of the children it shows.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The window this screen is shown in, if any.
    Window* window() const;
    // The root of the containment tree this screen sits in.
    ViewController* rootAncestor();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Around each change of the view's size, and once before it first
    // appears: where a screen sets the frames of what it holds.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The children that appear and disappear with this screen (a stack's top
    // screen, a tab bar's selected tab).
    virtual QList<ViewController*> appearanceChildren() const { return {}; }

signals:
    void titleChanged(const QString& title);

private:
    void presentFromHere(ViewController* controller, bool animated, std::function<void()> completion);
    void finishDismissal(std::function<void()> completion);

    QPointer<QWidget> view_;
    QString title_;
    NavigationItem* navigationItem_ = nullptr;
    TabBarItem* tabBarItem_ = nullptr;
    bool hidesBottomBarWhenPushed_ = false;
    QPointer<ViewController> parent_;
    QList<ViewController*> children_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    std::shared_ptr<ModalTransition> transition_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool lastAnimated_ = false;
    bool laidOut_ = false;
    bool dismissing_ = false;
};

}  // namespace ui
