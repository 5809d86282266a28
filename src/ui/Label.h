#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace ui {

// How a label draws its text: the pieces of "attributed text" the screens use.
struct TextAttributes {
    QFont font;
    QColor color = Qt::black;
    qreal lineSpacing = 0;  // extra pixels between lines
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A label whose text may carry line spacing, and that can measure how high a
// text is at a width (the same layout it paints with).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    void setAttributedText(const QString& text, const TextAttributes& attributes);
    TextAttributes attributes() const;

    void setTextColor(const QColor& color);
    QColor textColor() const;
    void setFontSize(int pixels);
    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal spacing);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);

    // The height of the text laid out at the width, wrapping at word breaks
    // (anywhere for long words and CJK text), with unlimited lines.
    static int textHeight(const QString& text, const QFont& font, int width, qreal lineSpacing = 0);
    // This label's text at the width, limited to its number of lines.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return lines_ != 1; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal lineSpacing_ = 0;
    int lines_ = 1;
};

}  // namespace ui
