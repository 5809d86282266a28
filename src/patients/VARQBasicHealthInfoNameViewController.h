#pragma once

#include <QPointer>
#include <QString>

#include "shell/VARQBaseViewController.h"
#include "ui/TextField.h"

namespace mirvale {

// Who hears about a name changed in the editor.
class VARQBasicHealthInfoNameViewControllerDelegate {
public:
    virtual ~VARQBasicHealthInfoNameViewControllerDelegate() = default;
    virtual void didFinishEditWhitNickname(const QString& nickname) = 0;
};

// The name editor of the basic health information: one field with the
// current name; "提交" reports a changed name and goes back, an unchanged
// one keeps the editor open.
class VARQBasicHealthInfoNameViewController : public VARQBaseViewController {
    Q_OBJECT
public:
    explicit VARQBasicHealthInfoNameViewController(QObject* parent = nullptr);
    ~VARQBasicHealthInfoNameViewController() override;

    QString value() const { return value_; }
    void setValue(const QString& value) { value_ = value; }
    // Not owned; the caller outlives the editor or unsets itself.
    void setDelegate(VARQBasicHealthInfoNameViewControllerDelegate* delegate) { delegate_ = delegate; }

    QWidget* bgView();
    ui::TextField* nicknameTextView();

    void navigationRightButtonAction(QObject* sender) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

private:
    QString value_;
    VARQBasicHealthInfoNameViewControllerDelegate* delegate_ = nullptr;
    QPointer<QWidget> bgView_;
    QPointer<ui::TextField> nicknameTextView_;
    bool filled_ = false;
};

}  // namespace mirvale
