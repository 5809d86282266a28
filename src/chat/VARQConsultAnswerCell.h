#pragma once

#include <QPointer>

#include <memory>

#include "chat/VARQConsultBubbleView.h"
#include "chat/VARQConsultDetailModel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// An answer of the expert group, on the left under its icon and name: a text
// in its bubble, or a picture.
class VARQConsultAnswerCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr QColor kTimeColor{157, 158, 160};
    static constexpr QColor kNicknameColor{93, 93, 93};
    static constexpr QColor kTextColor{17, 17, 17};

    explicit VARQConsultAnswerCell(QWidget* parent = nullptr);
    ~VARQConsultAnswerCell() override;

    bool shouldShowTime() const { return shouldShowTime_; }
    void setShouldShowTime(bool show);
    std::shared_ptr<VARQConsultDetailModel> model() const { return model_; }
    void setModel(const std::shared_ptr<VARQConsultDetailModel>& model);

    ui::Label* timeLabel() const { return timeLabel_; }
    ui::ImageView* iconView() const { return iconView_; }
    ui::Label* nicknameLabel() const { return nicknameLabel_; }
    VARQConsultBubbleView* chatBGView() const { return chatBGView_; }
    ui::Label* chatLabel() const { return chatLabel_; }

    static QString stringWithTime(qint64 milliseconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubviews();

    bool shouldShowTime_ = false;
    std::shared_ptr<VARQConsultDetailModel> model_;
    QPointer<ui::Label> timeLabel_;
    QPointer<ui::ImageView> iconView_;
    QPointer<ui::Label> nicknameLabel_;
    QPointer<VARQConsultBubbleView> chatBGView_;
    QPointer<ui::Label> chatLabel_;
    QString shownImage_;
};

}  // namespace mirvale
