#pragma once

#include <functional>

#include "widgets/TwoColumnDepartmentChooser.h"

namespace mirvale {

// The department of a new consultation in two columns: the service's
// bookable departments on the left, the chosen one's sub-departments on the
// right. A sub-department's name goes back through the block, and the screen
// goes back.
class VARQConsultChooseDepartmentViewController : public TwoColumnDepartmentChooser {
    Q_OBJECT
public:
    explicit VARQConsultChooseDepartmentViewController(QObject* parent = nullptr);
    ~VARQConsultChooseDepartmentViewController() override;

    std::function<void(const QString&)> block() const { return block_; }
    void setBlock(std::function<void(const QString&)> block) { block_ = std::move(block); }

    void getDepartmentData() override;

protected:
    void didChooseSubDepartment(int index) override;

private:
    std::function<void(const QString&)> block_;
};

}  // namespace mirvale
