#pragma once

#include <QPointer>

#include "chat/VARQConsultMessageCell.h"
#include "ui/Label.h"

namespace mirvale {

// The patient's own message, on the right under the user's avatar: a text in
// its bubble or the picture itself; one that was not sent carries a red mark.
class VARQMyConsultCell : public VARQConsultMessageCell {
    Q_OBJECT
public:
    static constexpr QColor kFailureColor{255, 59, 48};

    explicit VARQMyConsultCell(QWidget* parent = nullptr);
    ~VARQMyConsultCell() override;

    ui::Label* failureMark() const { return failureMark_; }

    // A tap on a picture: logged only.
    void tapImageView();

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> failureMark_;
};

}  // namespace mirvale
