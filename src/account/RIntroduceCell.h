#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"


namespace mirvale {

// The introduction row: a headline and a few lines on what the service
// offers a doctor, in white over the screen's gradient. Its texts are its
// own; the screen fills nothing.
class RIntroduceCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RIntroduceCellID";

    explicit RIntroduceCell(QWidget* parent = nullptr);
    ~RIntroduceCell() override;

    ui::Label* tipsLabel() const { return tipsLabel_; }
    ui::Label* describeLabel() const { return describeLabel_; }

private:
    static ui::Label* whiteLabel(const QString& text, int size, bool bold = false);

    void awakeFromNib();

    QPointer<ui::Label> tipsLabel_;
    QPointer<ui::Label> describeLabel_;
};

}  // namespace mirvale
