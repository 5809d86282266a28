#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/ImageView.h"
#include "patientside/StatusBadgeLabel.h"
#include "ui/Label.h"

namespace mirvale {

// The top of an order's detail: its number, the status badge and the three
// status steps (committed, booked, visited) with their connectors, on a
// brand-blue band.
class VARQSubscribeDetailViewHeadView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;
    static constexpr int kBandTop = 50;
    static constexpr int kMarkSide = 20;

    explicit VARQSubscribeDetailViewHeadView(QWidget* parent = nullptr);
    ~VARQSubscribeDetailViewHeadView() override;

    ui::Label* orderNumber() const { return orderNumber_; }
    StatusBadgeLabel* status() const { return status_; }
    QWidget* progressImgView() const { return progressImgView_; }
    ui::Label* commitSubscribe() const { return commitSubscribe_; }
    ui::Label* successSubscribe() const { return successSubscribe_; }
    ui::Label* complete() const { return complete_; }
    ui::ImageView* commitImg() const { return commitImg_; }
    ui::ImageView* successImg() const { return successImg_; }
    ui::ImageView* completeImg() const { return completeImg_; }
    ui::ImageView* line_1() const { return line_1_; }
    ui::ImageView* line_2() const { return line_2_; }

    // The badge's text, fitted in width and kept at the right edge.
    void setStatusText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void placeSubviews();

    QPointer<ui::Label> orderNumber_;
    QPointer<StatusBadgeLabel> status_;
    QPointer<QWidget> progressImgView_;
    QPointer<ui::Label> commitSubscribe_;
    QPointer<ui::Label> successSubscribe_;
    QPointer<ui::Label> complete_;
    QPointer<ui::ImageView> commitImg_;
    QPointer<ui::ImageView> successImg_;
    QPointer<ui::ImageView> completeImg_;
    QPointer<ui::ImageView> line_1_;
    QPointer<ui::ImageView> line_2_;
};

}  // namespace mirvale
