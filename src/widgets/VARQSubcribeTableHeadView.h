#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace mirvale {

// The banner header of the booking form and the consultation menu: a picture
// with a banner line under it whose text and tap each user sets.
class VARQSubcribeTableHeadView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBannerHeight = 36;
    static constexpr char kHeaderImage[] = "subscribe_banner";

    explicit VARQSubcribeTableHeadView(QWidget* parent = nullptr);
    ~VARQSubcribeTableHeadView() override;

    std::function<void()> buttonCallBack() const { return buttonCallBack_; }
    void setButtonCallBack(std::function<void()> callBack) { buttonCallBack_ = std::move(callBack); }
    QString titleString() const { return titleString_; }
    void setTitleString(const QString& title);

    ui::Label* bannerLabel() const { return bannerLabel_; }
    ui::Button* bannerButton() const { return bannerButton_; }
    ui::ImageView* headerImageView() const { return headerImageView_; }

    // The banner button's action: runs the callback when one is set.
    void bannerButtonAction();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubviews();

    std::function<void()> buttonCallBack_;
    QString titleString_;
    QPointer<ui::Label> bannerLabel_;
    QPointer<ui::Button> bannerButton_;
    QPointer<ui::ImageView> headerImageView_;
    QPointer<ui::ImageView> indicator_;
};

}  // namespace mirvale
