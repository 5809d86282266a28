#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// An introduction row of a doctor's page: a short heading over a text that wraps.
class RDoctorDetailCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kMargin = 10;
    static constexpr int kTipHeight = 20;
    static constexpr int kDescribeFontSize = 14;

    explicit RDoctorDetailCell(QWidget* parent = nullptr);
    ~RDoctorDetailCell() override;

    ui::Label* tipLabel() const { return tipLabel_; }
    ui::Label* describeLabel() const { return describeLabel_; }

    // The row that fits `text` on a screen `screenWidth` wide.
    static int rowHeight(const QString& text, int screenWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    static QFont describeFont();

    QPointer<ui::Label> tipLabel_;
    QPointer<ui::Label> describeLabel_;
};

}  // namespace mirvale
