#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// One item of a new consultation's question: a text or a photo kept in a file.
struct VARQConsultContentModel {
    bool isImage = false;
    QString content;
    QString imagePath;
    double imageWidth = 0;
    double imageHeight = 0;
    // Where a submission left the item: in the consultation already, or
    // refused at its last try (marked, and it may be taken out of the list).
    bool sent = false;
    bool sendFailed = false;
    // The id its message keeps from try to try, so that a send whose answer
    // was lost is stored once however often it is tried.
    QString messageId;
};

// An item of the question being written: its text, or its photo.
class VARQConsultContentCell : public ui::TableViewCell {
    Q_OBJECT
public:
    // The not-sent mark's left edge, from the row's right edge.
    static constexpr double kFailureMarkRight = 25;

    explicit VARQConsultContentCell(QWidget* parent = nullptr);
    ~VARQConsultContentCell() override;

    std::shared_ptr<VARQConsultContentModel> model() const { return model_; }
    void setModel(const std::shared_ptr<VARQConsultContentModel>& model);
    ui::Label* contentLabel() const { return contentLabel_; }
    ui::ImageView* contentImageView() const { return contentImageView_; }
    ui::Label* failureMark() const { return failureMark_; }

    // The text in the 15-point font with a line spacing of 1 within W − 30.
    static QSizeF contentLabelSize(const QString& text);
    // The row of an item on a screen `screenWidth` wide.
    static int rowHeight(const VARQConsultContentModel& model, int screenWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubviews();

    std::shared_ptr<VARQConsultContentModel> model_;
    QPointer<ui::Label> contentLabel_;
    QPointer<ui::ImageView> contentImageView_;
    QPointer<ui::Label> failureMark_;
    QString shownPath_;
};

}  // namespace mirvale
