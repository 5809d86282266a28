#pragma once

#include <QPointer>

#include <memory>

#include "chat/VARQConsultBubbleView.h"
#include "chat/VARQConsultDetailModel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The patient's own message, on the right under the user's avatar: a text in
// its bubble or the picture itself; one that was not sent carries a red mark.
class VARQMyConsultCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr QColor kTimeColor{157, 158, 160};
    static constexpr QColor kTextColor{17, 17, 17};
    static constexpr QColor kFailureColor{255, 59, 48};

    explicit VARQMyConsultCell(QWidget* parent = nullptr);
    ~VARQMyConsultCell() override;

    bool shouldShowTime() const { return shouldShowTime_; }
    void setShouldShowTime(bool show);
    std::shared_ptr<VARQConsultDetailModel> model() const { return model_; }
    void setModel(const std::shared_ptr<VARQConsultDetailModel>& model);

    ui::Label* timeLabel() const { return timeLabel_; }
    ui::ImageView* iconView() const { return iconView_; }
    VARQConsultBubbleView* chatBGView() const { return chatBGView_; }
    ui::Label* chatLabel() const { return chatLabel_; }
    ui::Label* failureMark() const { return failureMark_; }

    static QString stringWithTime(qint64 milliseconds);
    // A tap on a picture: logged only.
    void tapImageView();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubviews();

    bool shouldShowTime_ = false;
    std::shared_ptr<VARQConsultDetailModel> model_;
    QPointer<ui::Label> timeLabel_;
    QPointer<ui::ImageView> iconView_;
    QPointer<VARQConsultBubbleView> chatBGView_;
    QPointer<ui::Label> chatLabel_;
    QPointer<ui::Label> failureMark_;
    // What the picture view was last loaded with, so a relayout does not reload it.
    QString shownImage_;
};

}  // namespace mirvale
