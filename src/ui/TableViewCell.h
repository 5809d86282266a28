#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace ui {

class ImageView;

// One row of a TableView. The table recycles cells by reuse identifier: a cell
// scrolled out of view is kept and handed back by dequeueReusableCell, so
// prepareForReuse is where a subclass clears per-row state.
//
// Subclasses lay their parts out in resizeEvent. A reused cell keeps its size,
// so the cell also lays itself out again when it is shown and when a part of
// it asks for another size while shown (a label handed a new text): a part
// sized to its text always fits the text the row shows now.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default, Subtitle, Value1, Value2 };
    enum class Accessory { None, DisclosureIndicator, Checkmark };
    enum class SelectionStyle { None, Default };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                           QWidget* parent = nullptr);

    Style style() const { return style_; }
    const QString& reuseIdentifier() const { return reuseIdentifier_; }

    // Subviews go in contentView(); it is the cell less the accessory.
    QWidget* contentView() const { return content_; }
    QLabel* textLabel() const { return text_; }
    // Absent (null) in the Default style.
    QLabel* detailTextLabel() const { return detail_; }
    ImageView* imageView() const { return image_; }

    Accessory accessoryType() const { return accessory_; }
    void setAccessoryType(Accessory accessory);
    // A widget in place of the standard accessory; taken over.
    void setAccessoryView(QWidget* view);
    QWidget* accessoryView() const { return accessoryView_; }

    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted, bool animated = false);

    // Drawn at the bottom edge, from `inset` to the right edge; the table
    // decides whether a row shows one.
    void setSeparator(bool shown, int leftInset);

    virtual void prepareForReuse();

    // The height the cell needs at a width, for tables with automatic row
    // heights: a layout on the content view decides, else the labels.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // What a screen reader says for the row: its visible texts.
    QString accessibleText() const;

    static QColor selectedBackgroundColor();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void layoutSubviews();

private:
    void setShade(qreal shade, bool animated);
    void layOutForContent();

    Style style_;
    QString reuseIdentifier_;
    QWidget* content_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* detail_ = nullptr;
    ImageView* image_ = nullptr;
    QWidget* accessoryView_ = nullptr;
    Accessory accessory_ = Accessory::None;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    QColor background_ = Qt::white;
    bool selected_ = false;
    bool highlighted_ = false;
    bool separator_ = true;
    int separatorInset_ = 15;
    qreal shade_ = 0;  // 0 = normal background, 1 = selected background
    QVariantAnimation* fade_ = nullptr;

    friend class TableView;
};

}  // namespace ui
