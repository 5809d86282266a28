#pragma once

#include <QPointer>

#include "chat/VARQConsultMessageCell.h"
#include "ui/Label.h"

namespace mirvale {

// An answer of the expert group, on the left under its icon and name: a text
// in its bubble, or a picture.
class VARQConsultAnswerCell : public VARQConsultMessageCell {
    Q_OBJECT
public:
    static constexpr QColor kNicknameColor{93, 93, 93};

    explicit VARQConsultAnswerCell(QWidget* parent = nullptr);
    ~VARQConsultAnswerCell() override;

    ui::Label* nicknameLabel() const { return nicknameLabel_; }

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> nicknameLabel_;
};

}  // namespace mirvale
