#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "realtime/Client.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// One consultation of the history, from its conversation's attributes.
struct VARQConsultHistoryCellModel {
    realtime::ConversationPtr conversaiton;
    QString department;
    qint64 time = 0;
    QString content;
    QString status;

    static std::shared_ptr<VARQConsultHistoryCellModel> modelWithChatConversation(
        const realtime::ConversationPtr& conversation);
};

// A consultation card: department and time in the top strip with the
// status on the right, the last message under them. A new answer stands out in red.
class VARQConsultHistoryCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr QColor kBorderColor{204, 204, 204};
    static constexpr QColor kStatusColor{113, 208, 198};
    static constexpr QColor kNewReplyColor{255, 59, 48};
    static constexpr int kMargin = 10;
    static constexpr int kHeadHeight = 40;

    explicit VARQConsultHistoryCell(QWidget* parent = nullptr);
    ~VARQConsultHistoryCell() override;

    QWidget* bgView() const { return bgView_; }
    QWidget* headView() const { return headView_; }
    // Rich text: the bar between department and time is grey.
    QLabel* departmentLabel() const { return departmentLabel_; }
    ui::Label* contentLabel() const { return contentLabel_; }
    ui::Label* statusLabel() const { return statusLabel_; }

    std::shared_ptr<VARQConsultHistoryCellModel> model() const { return model_; }
    // The same model again leaves the cell as it is.
    void setModel(const std::shared_ptr<VARQConsultHistoryCellModel>& model);
    qreal statusBorderWidth() const { return statusBorder_; }
    // The status shown right after the row was opened: its text only.
    void showStatusText(const QString& text);

    static QString stringWithTime(qint64 milliseconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Card;
    void awakeFromNib();
    void setStatusBorder(qreal width);

    QPointer<QWidget> bgView_;
    QPointer<QWidget> headView_;
    QPointer<QLabel> departmentLabel_;
    QPointer<ui::Label> contentLabel_;
    QPointer<ui::Label> statusLabel_;
    // The status's outline, drawn behind the label.
    QPointer<QWidget> statusBox_;
    std::shared_ptr<VARQConsultHistoryCellModel> model_;
    qreal statusBorder_ = 1;
};

}  // namespace mirvale
