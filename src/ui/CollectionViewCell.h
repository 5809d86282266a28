#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// One item of a CollectionView; recycled by reuse identifier like table cells,
// and laid out again for new content as they are (see TableViewCell).
class CollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit CollectionViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    QWidget* contentView() const { return content_; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    void setBackgroundColor(const QColor& color);
    // Shown over the content while selected; invalid: no change.
    void setSelectedBackgroundColor(const QColor& color);

    virtual void prepareForReuse();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutForContent();

    QString reuseIdentifier_;
    QWidget* content_ = nullptr;
    QColor background_ = Qt::transparent;
    QColor selectedBackground_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
