#pragma once

#include <functional>
#include <memory>

#include "widgets/TwoColumnDepartmentChooser.h"

namespace mirvale {

// "选择科室": the bookable departments of one hospital on the left, the
// sub-departments of the selected one on the right; a tap on a
// sub-department hands the department and the sub-department's position
// back through `ministrativeOffice` and closes the chooser.
class VARQChooseMinistrativeOfficeViewController : public TwoColumnDepartmentChooser {
    Q_OBJECT
public:
    using OfficeBlock = std::function<void(const std::shared_ptr<VARQSubscribeDepartmentModel>& model, int index)>;

    explicit VARQChooseMinistrativeOfficeViewController(QObject* parent = nullptr);
    ~VARQChooseMinistrativeOfficeViewController() override;

    void setMinistrativeOffice(OfficeBlock block) { ministrativeOffice_ = std::move(block); }
    void setHospitalModel(const std::shared_ptr<VARQSubscribeHospitalsModel>& model) { hospitalModel_ = model; }

    void getDepartmentData() override;

protected:
    void didChooseSubDepartment(int index) override;

private:
    OfficeBlock ministrativeOffice_;
    std::shared_ptr<VARQSubscribeHospitalsModel> hospitalModel_;
};

}  // namespace mirvale
