#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace ui {

class NavigationItem;

// The bar at the top of a navigation stack: the status-bar strip, then the
// top screen's title in the middle, its left and right items, and a back
// button when there is a screen to go back to and the left place is free.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusBarHeight = 20;
    static constexpr int kContentHeight = 44;
    static constexpr int kHeight = kStatusBarHeight + kContentHeight;

    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    // Background colour, drawn under the background image.
    void setBarTintColor(const QColor& color);
    QColor barTintColor() const { return barTint_; }
    // Stretched over the whole bar; a null image removes it.
    void setBackgroundImage(const QImage& image);
    QImage backgroundImage() const { return background_; }
    // Colour of the bar's buttons.
    void setTintColor(const QColor& color);
    QColor tintColor() const { return tint_; }
    void setTitleTextColor(const QColor& color);
    QColor titleTextColor() const { return titleColor_; }

    // Shows `item`; `backItem` is the item of the screen below (null: none).
    void setItems(NavigationItem* item, NavigationItem* backItem);
    NavigationItem* topItem() const;

    QLabel* titleLabel() const { return title_; }
    // The default back button (shown while there is a screen to go back to
    // and no left item); made when first needed.
    QToolButton* backButton();

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutItems();
    void release(QPointer<QWidget>& slot);
    void applyPalette();

    QColor barTint_{247, 247, 247};
    QImage background_;
    QColor tint_{0, 122, 255};
    QColor titleColor_{Qt::black};
    QPointer<NavigationItem> item_;
    QPointer<NavigationItem> backItem_;
    QLabel* title_ = nullptr;
    QToolButton* back_ = nullptr;
    QPointer<QWidget> left_;
    QPointer<QWidget> right_;
    QPointer<QWidget> titleView_;
};

}  // namespace ui
