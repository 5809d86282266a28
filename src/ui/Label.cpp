/*
 * Lays out plain text with extra line spacing and wrapping at words or anywhere, and uses that one
 * routine both to measure heights and to paint. layOut splits the text at newlines and gives each
 * paragraph its own QTextLayout. It stacks all lines on one running y and stops at the line limit.
 * measure and paintEvent both take the bottom of the last line as the text's height.
 */
#include "ui/Label.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

struct Laid {
    // Held through a pointer so that moving a Laid into the vector keeps its layout intact.
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// One paragraph after another; lines wrap at words, or anywhere in a word
// that does not fit (CJK text has no spaces).
std::vector<Laid> layOut(const QString& text, const QFont& font, qreal width, qreal spacing, int maxLines,
                         Qt::Alignment align) {
    std::vector<Laid> paragraphs;
    int lines = 0;
    qreal y = 0;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        // The limit counts lines over all paragraphs; once it is reached, later paragraphs are not
        // laid out at all.
        if (maxLines > 0 && lines >= maxLines) break;
        Laid laid;
        laid.layout = std::make_unique<QTextLayout>(para, font);
        // Only the horizontal bits go to the layout; vertical alignment is applied later by
        // paintEvent as an offset.
        QTextOption option(align & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        laid.layout->setTextOption(option);
        laid.layout->beginLayout();
        const qreal top = y;
        while (true) {
            if (maxLines > 0 && lines >= maxLines) break;
            QTextLine line = laid.layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (lines > 0) y += spacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        laid.layout->endLayout();
        laid.height = y - top;
        paragraphs.push_back(std::move(laid));
    }
    return paragraphs;
}

qreal measure(const QString& text, const QFont& font, qreal width, qreal spacing, int maxLines) {
    if (text.isEmpty()) return 0;
    // Alignment does not change line heights, so a fixed left alignment is enough for measuring.
    const auto paragraphs = layOut(text, font, width, spacing, maxLines, Qt::AlignLeft);
    // Lines are positioned across paragraphs, so the last one ends the text.
    qreal height = 0;
    if (!paragraphs.empty()) {
        const QTextLayout& last = *paragraphs.back().layout;
        if (last.lineCount() > 0) {
            const QTextLine line = last.lineAt(last.lineCount() - 1);
            height = line.y() + line.height();
        }
    }
    return height;
}

}  // namespace

Label::Label(QWidget* parent) : QLabel(parent) {}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void Label::setAttributedText(const QString& text, const TextAttributes& attributes) {
    setFont(attributes.font);
    setTextColor(attributes.color);
    setAlignment(attributes.alignment);
    lineSpacing_ = attributes.lineSpacing;
    setText(text);
    updateGeometry();
    update();
}

TextAttributes Label::attributes() const {
    return {font(), textColor(), lineSpacing_, alignment()};
}

void Label::setTextColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QColor Label::textColor() const { return palette().color(QPalette::WindowText); }

void Label::setFontSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void Label::setLineSpacing(qreal spacing) {
    lineSpacing_ = spacing;
    updateGeometry();
    update();
}

void Label::setNumberOfLines(int lines) {
    lines_ = lines;
    // Only a one-line label stops wrapping; any other count, 0 included, wraps.
    setWordWrap(lines != 1);
    updateGeometry();
    update();
}

int Label::textHeight(const QString& text, const QFont& font, int width, qreal lineSpacing) {
    // A line limit of 0 means no limit; the height rounds up, so 44.3 pixels reports 45.
    return int(std::ceil(measure(text, font, width, lineSpacing, 0)));
}

int Label::heightForWidth(int width) const {
    return int(std::ceil(measure(text(), font(), width, lineSpacing_, lines_)));
}

QSize Label::sizeHint() const {
    // A single line takes its natural width and one line's height; nothing wraps.
    if (lines_ == 1) {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()), fm.height()};
    }
    // Before the label has a width, 300 pixels is used for measuring.
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(textColor());
    const QRectF area = contentsRect();
    auto paragraphs = layOut(text(), font(), area.width(), lineSpacing_, lines_, alignment());
    qreal height = 0;
    if (!paragraphs.empty() && paragraphs.back().layout->lineCount() > 0) {
        const QTextLine last = paragraphs.back().layout->lineAt(paragraphs.back().layout->lineCount() - 1);
        height = last.y() + last.height();
    }
    qreal top = area.top();
    // With top alignment, or with no vertical alignment, the text stays at the top of the contents
    // rectangle.
    if (alignment() & Qt::AlignVCenter) top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom) top += area.height() - height;
    // Single-line labels that do not fit end in an ellipsis, as the phone's do.
    if (lines_ == 1 && paragraphs.size() == 1 && QFontMetricsF(font()).horizontalAdvance(text()) > area.width()) {
        // The elided string is drawn directly, and the paragraph layouts are not used.
        const QString elided = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width());
        p.drawText(area, int(alignment()), elided);
        return;
    }
    for (const Laid& laid : paragraphs) laid.layout->draw(&p, QPointF(area.left(), top));
}

}  // namespace ui
