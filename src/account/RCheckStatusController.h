#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "shell/VARQBaseViewController.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

// Tells a doctor who is not approved yet where the application stands, by
// status: "待审核", "审核未通过", or none right after the application was
// submitted. The texts are chosen once, when the view loads.
class RCheckStatusController : public VARQBaseViewController {
    Q_OBJECT
public:
    explicit RCheckStatusController(QObject* parent = nullptr);
    ~RCheckStatusController() override;

    const std::optional<QString>& status() const { return status_; }
    // Set before the view loads.
    void setStatus(const std::optional<QString>& status) { status_ = status; }

    VARQEmptyView* emptyView() const { return emptyView_; }
    void setEmptyView(VARQEmptyView* emptyView) { emptyView_ = emptyView; }

    void navigationRightButtonAction(QObject* sender) override;

    struct Texts {
        QString headline;
        QString sentence;
        QString imageName;
    };
    static Texts textsForStatus(const std::optional<QString>& status);

protected:
    void viewDidLoad() override;

private:
    void hintButtonTapped();

    std::optional<QString> status_;
    QPointer<VARQEmptyView> emptyView_;
};

}  // namespace mirvale
