#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "realtime/Client.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A consultation with a new answer, as "我的信息" lists it.
struct VARQNotificationMessageModel {
    qint64 time = 0;
    QString question;
    QString answer;

    static std::shared_ptr<VARQNotificationMessageModel> modelWithConversation(
        const realtime::ConversationPtr& conversation);
};

// The expert group's answer with its time, over the question in a grey box.
class VARQNotificationCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kIconSize = 40;
    static constexpr int kContentLeft = 65;
    static constexpr int kQuestionHeight = 40;

    explicit VARQNotificationCell(QWidget* parent = nullptr);
    ~VARQNotificationCell() override;

    std::shared_ptr<VARQNotificationMessageModel> model() const { return model_; }
    void setModel(const std::shared_ptr<VARQNotificationMessageModel>& model);

    ui::ImageView* iconView() const { return iconView_; }
    ui::Label* nicknameLabel() const { return nicknameLabel_; }
    ui::Label* timeLabel() const { return timeLabel_; }
    ui::Label* contentLabel() const { return contentLabel_; }
    QWidget* myConsultBGView() const { return myConsultBGView_; }
    ui::Label* myConsultLabel() const { return myConsultLabel_; }

    // The answer in the 15-point font with a line spacing of 1 within W − 100; unrounded.
    static QSizeF contentLabelSize(const QString& text);
    static QString stringWithTime(qint64 milliseconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void layoutSubviews();

    std::shared_ptr<VARQNotificationMessageModel> model_;
    QPointer<ui::ImageView> iconView_;
    QPointer<ui::Label> nicknameLabel_;
    QPointer<ui::Label> timeLabel_;
    QPointer<ui::Label> contentLabel_;
    QPointer<QWidget> myConsultBGView_;
    QPointer<ui::Label> myConsultLabel_;
};

}  // namespace mirvale
