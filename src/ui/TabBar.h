#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace ui {

class TabBarItem;
class TabBarButton;

// The bar of tabs at the bottom: one button per item, the selected one in the
// tint colour, the others grey, each with its badge.
class TabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 49;

    explicit TabBar(QWidget* parent = nullptr);

    void setItems(const QList<TabBarItem*>& items);
    QList<TabBarItem*> items() const;
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);

    void setTintColor(const QColor& color);
    QColor tintColor() const { return tint_; }
    QColor unselectedColor() const { return unselected_; }
    void setBarTintColor(const QColor& color);
    // Stretched over the bar; null: none.
    void setBackgroundImage(const QImage& image);

    // The button widget of a tab (for tests and accessibility).
    QWidget* buttonAt(int index) const;

signals:
    // The user tapped a tab.
    void tabTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    QList<TabBarButton*> buttons_;
    int selected_ = -1;
    QColor tint_{0, 122, 255};
    QColor unselected_{146, 146, 146};
    QColor barTint_{248, 248, 248};
    QImage background_;
};

// One tab's button: image above title, badge at the image's top right.
class TabBarButton : public QWidget {
    Q_OBJECT
public:
    TabBarButton(TabBarItem* item, TabBar* bar);
    TabBarItem* item() const;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void click();
    void refreshAccessibility();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<TabBarItem> item_;
    TabBar* bar_;
    bool selected_ = false;
};

}  // namespace ui
