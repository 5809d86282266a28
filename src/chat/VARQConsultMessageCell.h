#pragma once

#include <QPointer>

#include <memory>

#include "chat/VARQConsultBubbleView.h"
#include "chat/VARQConsultDetailModel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// What a message of a consultation's chat shows on either side: the time
// above it when due, the sender's icon, and a text in its bubble or a
// picture. Each side lays these out in its own layoutSubviews, which runs
// again whenever the model, the time's showing or the size changes.
class VARQConsultMessageCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr QColor kTextColor{17, 17, 17};

    ~VARQConsultMessageCell() override;

    bool shouldShowTime() const { return shouldShowTime_; }
    void setShouldShowTime(bool show);
    std::shared_ptr<VARQConsultDetailModel> model() const { return model_; }
    void setModel(const std::shared_ptr<VARQConsultDetailModel>& model);

    ui::Label* timeLabel() const { return timeLabel_; }
    ui::ImageView* iconView() const { return iconView_; }
    VARQConsultBubbleView* chatBGView() const { return chatBGView_; }
    ui::Label* chatLabel() const { return chatLabel_; }

    static QString stringWithTime(qint64 milliseconds);

protected:
    VARQConsultMessageCell(const QString& reuseIdentifier, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    virtual void layoutSubviews() = 0;
    // Puts the time in `frame`, or hides it where it is not due.
    void layoutTime(const QRectF& frame);

    bool shouldShowTime_ = false;
    std::shared_ptr<VARQConsultDetailModel> model_;
    QPointer<ui::Label> timeLabel_;
    QPointer<ui::ImageView> iconView_;
    QPointer<VARQConsultBubbleView> chatBGView_;
    QPointer<ui::Label> chatLabel_;
    // What the picture view was last loaded with, so a relayout does not reload it.
    QString shownImage_;
};

}  // namespace mirvale
