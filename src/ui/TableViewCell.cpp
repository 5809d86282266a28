/*
 * A table row widget: a content child holds an image and one or two labels arranged by the cell's
 * style, and an accessory sits on the right, either drawn in paintEvent or given as a widget.
 * layoutSubviews places these parts from the cell's size. It runs on resize, on accessory changes,
 * and whenever cellAsksForLayout reports a layout request from the cell or its content. Selection
 * and highlight share one shade value from 0 to 1, which can be animated and is blended into the
 * background when painting. heightForWidth measures the content's layout when it has one and the
 * labels otherwise.
 */
#include "ui/TableViewCell.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "ui/Accessibility.h"
#include "ui/CellReuseBooks.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/Tint.h"

namespace ui {

namespace {
// Left inset, gap after the image, and right inset when there is no accessory; kAccessoryWidth is
// the room kept for a drawn accessory.
constexpr int kMargin = 15;
constexpr int kAccessoryWidth = 30;

// The size is applied as a pixel size. Labels let mouse events through so that presses reach the
// cell rather than the text.
QLabel* makeLabel(QWidget* parent, int pointSize, const QColor& color) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pointSize);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
}  // namespace

// Blended into the background in paintEvent in proportion to the shade.
QColor TableViewCell::selectedBackgroundColor() { return QColor(217, 217, 217); }

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), style_(style), reuseIdentifier_(reuseIdentifier) {
    // The content view's events are filtered so that layout requests inside it reach
    // layOutForContent.
    Accessibility::install();
    setAttribute(Qt::WA_OpaquePaintEvent);
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    content_->installEventFilter(this);
    image_ = new ImageView(content_);
    image_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    text_ = makeLabel(content_, 17, Qt::black);
    switch (style_) {
        case Style::Default: break;
        case Style::Subtitle: detail_ = makeLabel(content_, 12, QColor(128, 128, 128)); break;
        case Style::Value1:
            detail_ = makeLabel(content_, 17, QColor(142, 142, 147));
            detail_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Style::Value2:
            text_->setFont([&] { QFont f = text_->font(); f.setPixelSize(12); return f; }());
            text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            {
                QPalette pal = text_->palette();
                pal.setColor(QPalette::WindowText, Tint::defaultColor());
                text_->setPalette(pal);
            }
            detail_ = makeLabel(content_, 15, Qt::black);
            break;
    }
    // Gives the cell a usable size until a caller resizes it.
    resize(320, 44);
}

// The accessory changes the content width, so the parts are laid out again; update repaints the
// drawn accessory.
void TableViewCell::setAccessoryType(Accessory accessory) {
    accessory_ = accessory;
    layoutSubviews();
    update();
}

// Any previous accessory view is deleted. The new one becomes a child, so it is freed with the
// cell. Passing null removes it and gives the width back to the content.
void TableViewCell::setAccessoryView(QWidget* view) {
    delete accessoryView_;
    accessoryView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutSubviews();
}

void TableViewCell::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    // The shade stays at 1 while either flag is set, so clearing the highlight on a selected row
    // leaves it shaded.
    setShade(selected_ || highlighted_ ? 1.0 : 0.0, animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    setShade(selected_ || highlighted_ ? 1.0 : 0.0, animated);
}

void TableViewCell::setShade(qreal shade, bool animated) {
    // With SelectionStyle::None the cell never shades. A running fade is stopped so that a new
    // fade starts from the current value: deselecting at 0.4 fades from 0.4 to 0.
    if (selectionStyle_ == SelectionStyle::None) shade = 0;
    if (fade_) fade_->stop();
    // The change is immediate when not animated, when animations are off globally, or when the
    // shade is already there.
    if (!animated || !ScrollView::animationsEnabled() || shade == shade_) {
        shade_ = shade;
        update();
        return;
    }
    // The animation is made once and reused for each fade.
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shade_ = v.toReal();
            update();
        });
    }
    fade_->setDuration(300);
    fade_->setStartValue(shade_);
    fade_->setEndValue(shade);
    fade_->start();
}

void TableViewCell::setSeparator(bool shown, int leftInset) {
    // Skips the repaint when nothing changed.
    if (shown == separator_ && leftInset == separatorInset_) return;
    separator_ = shown;
    separatorInset_ = leftInset;
    update();
}

// Only the selection state is reset, without animation; text, image and accessory stay as they
// were.
void TableViewCell::prepareForReuse() {
    if (fade_) fade_->stop();
    selected_ = highlighted_ = false;
    shade_ = 0;
    update();
}

int TableViewCell::heightForWidth(int width) const {
    // The accessory room is taken off the same way as in layoutSubviews, so the measured width
    // matches the laid-out one.
    const int accessory = accessoryView_ ? accessoryView_->width() + kMargin
                          : accessory_ != Accessory::None ? kAccessoryWidth
                                                          : 0;
    const int contentWidth = std::max(0, width - accessory);
    // A custom layout decides the height on its own, with no 44-pixel minimum.
    if (QLayout* layout = content_->layout()) {
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(contentWidth)
                                           : layout->totalSizeHint().height();
    }
    // Example: width 320 with a drawn accessory gives 290 of content and 260 for text. A Subtitle
    // cell with font heights 20 and 15 needs 20 + 2 + 15 + 22 = 59, while a one-line Default cell
    // gives max(44, 42) = 44.
    const int textWidth = std::max(0, contentWidth - 2 * kMargin);
    auto labelHeight = [textWidth](const QLabel* label) {
        if (!label || label->text().isEmpty()) return 0;
        return label->wordWrap() ? label->heightForWidth(textWidth) : label->fontMetrics().height();
    };
    int needed = labelHeight(text_);
    if (style_ == Style::Subtitle) needed += 2 + labelHeight(detail_);
    else needed = std::max(needed, labelHeight(detail_));
    return std::max(44, needed + 2 * 11);
}

QString TableViewCell::accessibleText() const {
    QStringList parts;
    if (!text_->text().isEmpty()) parts << text_->text();
    if (detail_ && !detail_->text().isEmpty()) parts << detail_->text();
    // Other labels are read only when both standard labels are empty.
    if (parts.isEmpty()) {
        // Custom cells: whatever labels they placed in the content view.
        for (QLabel* label : content_->findChildren<QLabel*>())
            if (label != text_ && label != detail_ && !label->text().isEmpty()) parts << label->text();
    }
    return parts.join(QStringLiteral(", "));
}

void TableViewCell::resizeEvent(QResizeEvent*) { layoutSubviews(); }

bool TableViewCell::event(QEvent* event) {
    // Qt handles the event first; the relayout follows it.
    const bool handled = QWidget::event(event);
    if (cellAsksForLayout(*this, this, *event)) layOutForContent();
    return handled;
}

bool TableViewCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && cellAsksForLayout(*this, watched, *event)) layOutForContent();
    return QWidget::eventFilter(watched, event);
}

void TableViewCell::layOutForContent() {
    // The cells lay their parts out in resizeEvent: run it for the size the cell has.
    QResizeEvent same(size(), size());
    resizeEvent(&same);
}

void TableViewCell::layoutSubviews() {
    const int accessory = accessoryView_ ? accessoryView_->width() + kMargin
                          : accessory_ != Accessory::None ? kAccessoryWidth
                                                          : 0;
    content_->setGeometry(0, 0, width() - accessory, height());
    if (accessoryView_)
        accessoryView_->move(width() - kMargin - accessoryView_->width(), (height() - accessoryView_->height()) / 2);

    const int w = content_->width();
    const int h = height();
    int x = kMargin;
    const bool hasImage = !image_->image().isNull();
    image_->setVisible(hasImage);
    if (hasImage) {
        // The image fits a square 8 pixels smaller than the height, keeping its aspect: at height
        // 44 a 72x36 image becomes 36x18, and the text then starts at 15 + 36 + 15 = 66.
        const QSizeF size = image_->image().deviceIndependentSize().scaled(QSizeF(h - 8, h - 8), Qt::KeepAspectRatio);
        image_->setGeometry(x, (h - int(size.height())) / 2, int(size.width()), int(size.height()));
        x += int(size.width()) + kMargin;
    }
    // Beside an accessory only 6 pixels of padding remain, since the accessory width already
    // includes its spacing.
    const int right = accessory ? 6 : kMargin;
    const int avail = std::max(0, w - x - right);
    switch (style_) {
        case Style::Default: text_->setGeometry(x, 0, avail, h); break;
        case Style::Subtitle: {
            const int th = text_->fontMetrics().height(), dh = detail_->fontMetrics().height();
            // Title and subtitle are centered together as one block with a 2-pixel gap.
            const int top = (h - th - dh - 2) / 2;
            text_->setGeometry(x, top, avail, th);
            detail_->setGeometry(x, top + th + 2, avail, dh);
            break;
        }
        case Style::Value1: {
            // The title takes its natural width; the right-aligned detail fills what remains after
            // an 8-pixel gap.
            const int textW = std::min(avail, text_->sizeHint().width());
            text_->setGeometry(x, 0, textW, h);
            detail_->setGeometry(x + textW + 8, 0, std::max(0, avail - textW - 8), h);
            break;
        }
        case Style::Value2: {
            // The title is a fixed column of at most 80 pixels.
            const int labelW = std::min(avail, 80);
            text_->setGeometry(x, 0, labelW, h);
            detail_->setGeometry(x + labelW + 6, 0, std::max(0, avail - labelW - 6), h);
            break;
        }
    }
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill = background_;
    if (shade_ > 0) {
        const QColor sel = selectedBackgroundColor();
        // Linear blend per channel: white at shade 0.5 becomes about (236, 236, 236).
        fill = QColor::fromRgbF(fill.redF() + (sel.redF() - fill.redF()) * shade_,
                                fill.greenF() + (sel.greenF() - fill.greenF()) * shade_,
                                fill.blueF() + (sel.blueF() - fill.blueF()) * shade_);
    }
    p.fillRect(rect(), fill);
    if (accessory_ != Accessory::None && !accessoryView_) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() - kMargin - 4, height() / 2.0);
        // Any accessory other than the disclosure chevron is drawn as a tinted checkmark.
        if (accessory_ == Accessory::DisclosureIndicator) {
            p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF pts[] = {c + QPointF(-4, -6), c + QPointF(2, 0), c + QPointF(-4, 6)};
            p.drawPolyline(pts, 3);
        } else {
            p.setPen(QPen(Tint::defaultColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF pts[] = {c + QPointF(-9, 0), c + QPointF(-4, 5), c + QPointF(4, -6)};
            p.drawPolyline(pts, 3);
        }
    }
    // A 1-pixel line along the bottom edge, from the inset to the right edge.
    if (separator_) p.fillRect(QRect(separatorInset_, height() - 1, width() - separatorInset_, 1), QColor(200, 199, 204));
}

}  // namespace ui
