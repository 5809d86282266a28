#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"


namespace mirvale {

// The placeholder a screen shows while it has nothing to list: a picture,
// one or two hint lines and a rounded button for the obvious next step.
// Laid out for the full screen: the picture in the upper third, the lines
// under it and the button under them, all centred. It covers the view it is
// put in and follows that view's size: a screen's view is sized only once the
// screen is shown, after the screen has made its empty view.
class VARQEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit VARQEmptyView(QWidget* parent = nullptr);
    ~VARQEmptyView() override;

    // Without a second text (nullopt) the second line hides and the button
    // moves up to 15 points under the first line; an empty text keeps the
    // line (empty) and the button in place. A null button title leaves the
    // button without one.
    void setLabel1Text(const QString& label1Text, const std::optional<QString>& label2Text,
                       const QString& buttonTitle, const QString& imageName,
                       std::function<void()> buttonBlock);
    void hintButtonAction();

    ui::ImageView* imageView() const { return imageView_; }
    ui::Label* hintLabel1() const { return hintLabel1_; }
    ui::Label* hintLabel2() const { return hintLabel2_; }
    ui::Button* hintButton() const { return hintButton_; }
    const std::function<void()>& block() const { return block_; }
    void setBlock(std::function<void()> block) { block_ = std::move(block); }

    static constexpr int kImageTop = 130;
    static constexpr int kImageSize = 90;
    static constexpr int kLabel1Top = 240;
    static constexpr int kLabelHeight = 24;
    static constexpr int kLabel2Top = 272;
    static constexpr int kLabel2Height = 44;
    // Narrow enough that a long sentence breaks into even lines rather than
    // leaving its last word alone.
    static constexpr int kLabel2Width = 260;
    static constexpr int kButtonTop = 336;
    static constexpr int kButtonWidth = 180;
    static constexpr int kButtonHeight = 40;
    static constexpr int kLiftedGap = 15;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutSubviews();

    QPointer<ui::ImageView> imageView_;
    QPointer<ui::Label> hintLabel1_;
    QPointer<ui::Label> hintLabel2_;
    QPointer<ui::Button> hintButton_;
    std::function<void()> block_;
    int buttonTop_ = kButtonTop;
};

}  // namespace mirvale
