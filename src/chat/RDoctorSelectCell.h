#pragma once

#include <QPointer>

#include "chat/DoctorSummaryCell.h"

namespace mirvale {

// A doctor of a department: picture, name, department, title, hospital and
// the one-line introduction, which wraps.
class RDoctorSelectCell : public DoctorSummaryCell {
    Q_OBJECT
public:
    static constexpr int kPortraitSize = 60;
    static constexpr int kTextLeft = 85;
    static constexpr int kRightMargin = 15;
    static constexpr int kDescribeTop = 62;
    static constexpr int kDescribeFontSize = 13;

    explicit RDoctorSelectCell(QWidget* parent = nullptr);
    ~RDoctorSelectCell() override;

    ui::Label* describeLabel() const { return describeLabel_; }

    // The description's wrapping width: W − 85 − 15.
    static int describeWidth(int screenWidth);
    // The row that fits `description` on a screen `screenWidth` wide.
    static int rowHeight(const QString& description, int screenWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    static QFont describeFont();

    QPointer<ui::Label> describeLabel_;
};

}  // namespace mirvale
