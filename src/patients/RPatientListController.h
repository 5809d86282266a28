#pragma once

#include "backend/Value.h"
#include "shell/VARQBaseViewController.h"

namespace mirvale {

// The patients tab: titled "患者", the personal-centre button on the right,
// and the signed-in doctor's patient group loaded on its own.
class RPatientListController : public VARQBaseViewController {
    Q_OBJECT
public:
    explicit RPatientListController(QObject* parent = nullptr);
    ~RPatientListController() override;

    // The doctor's ChatGroup once loaded (null before, or when the doctor
    // has none or the load failed).
    backend::ObjectPtr chatGroup() const { return chatGroup_; }

    void navigationRightButtonAction(QObject* sender) override;

signals:
    void chatGroupLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void loadChatGroup();

    backend::ObjectPtr chatGroup_;
};

}  // namespace mirvale
