/*
 * Shows one chat message as a table cell: an optional time row, an avatar, a name line and a
 * bubble holding text or an image, mirrored to the right for outgoing messages. All placement
 * comes from the static geometry(), a pure function of the message, direction, time flag and
 * width. heightFor uses it to size rows without a cell, and place, heightForWidth and bubbleRect
 * use it on the stored fields, so measured and placed heights agree. configure stores those
 * fields, fills the widgets and places them, and every resize places them again.
 */
#include "chatkit/MessageCell.h"

#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include "chatkit/ChatKitStrings.h"
#include "chatkit/ChatKitTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace chatkit {

namespace {
constexpr int kMargin = 10;
constexpr int kTimeHeight = 24;
constexpr int kNameHeight = 16;
constexpr int kBubblePadding = 10;
constexpr int kTextSize = 15;
// Outgoing bubbles are green and incoming ones white.
const QColor kOutgoingColor(158, 234, 106);
const QColor kIncomingColor(255, 255, 255);

// The label and geometry() use this same font, so the measured text size matches the drawn one.
QFont textFont() {
    QFont font;
    font.setPixelSize(kTextSize);
    return font;
}

// The rounded bubble behind a text.
class BubbleBackground : public QWidget {
public:
    // Mouse events pass through the bubble to the cell behind it.
    explicit BubbleBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, color);
    }
};

// Only text-type messages go through this; a location message gets a localized prefix, and any
// other non-image type gets the localized "unsupported" text.
QString bubbleText(const realtime::Message& message) {
    switch (message.mediaType()) {
    case realtime::kMediaTypeText:
        return message.text();
    case kMediaTypeLocation:
        return localizedString(QString::fromUtf8(strings::kLocationPreview)) + QLatin1Char(' ') + message.text();
    default:
        return localizedString(QString::fromUtf8(strings::kUnsupported));
    }
}
}  // namespace

// The stock label and image view of the base cell are hidden; the cell draws its own parts.
MessageCell::MessageCell(QWidget* parent) : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(QColor(235, 235, 235));
    setSeparator(false, 0);
    textLabel()->hide();
    imageView()->hide();
    time_ = new QLabel(contentView());
    time_->setAlignment(Qt::AlignCenter);
    time_->setStyleSheet(QStringLiteral("color: #888; font-size: 11px;"));
    avatar_ = new ui::ImageView(contentView());
    avatar_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    avatar_->setCornerRadius(4);
    avatar_->setBackgroundColor(QColor(200, 200, 200));
    name_ = new QLabel(contentView());
    name_->setStyleSheet(QStringLiteral("color: #777; font-size: 11px;"));
    bubble_ = new BubbleBackground(contentView());
    text_ = new ui::Label(contentView());
    text_->setFont(textFont());
    text_->setNumberOfLines(0);
    text_->setWordWrap(true);
    image_ = new ui::ImageView(contentView());
    image_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    image_->setCornerRadius(6);
    image_->setBackgroundColor(QColor(210, 210, 210));
}

QString MessageCell::timeText(qint64 milliseconds) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(milliseconds);
    // A message from today shows only the time, an older one the full date as well, both in local
    // time.
    if (when.date() == QDate::currentDate()) return when.toString(QStringLiteral("HH:mm"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QSize MessageCell::imageBubbleSize(const realtime::Message& message) {
    const double w = message.width();
    const double h = message.height();
    // An image with no known size gets the full 150x150 square.
    if (w <= 0 || h <= 0) return {kMaxImageSide, kMaxImageSide};
    // Images only shrink: 600x300 scales by 0.25 to 150x75, while 100x50 keeps its size; the
    // 40-pixel floor makes 1000x100 come out 150x40 rather than 150x15.
    const double scale = std::min(1.0, kMaxImageSide / std::max(w, h));
    return {std::max(40, int(w * scale)), std::max(40, int(h * scale))};
}

void MessageCell::configure(const realtime::Message& message, const ParticipantPtr& sender, bool outgoing,
                            bool showTime) {
    message_ = message;
    outgoing_ = outgoing;
    showTime_ = showTime;
    // With showTime false the label is hidden and also cleared.
    time_->setVisible(showTime);
    time_->setText(showTime ? timeText(message.sendTimestamp()) : QString());
    name_->setText(displayName(sender, message.clientId()));
    name_->setAlignment(outgoing ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // The sender may be null; then the avatar is cleared, and the name falls back to the client
    // id.
    const QUrl avatar = sender ? sender->avatarURL() : QUrl();
    if (avatar.isValid() && !avatar.isEmpty())
        avatar_->setImageWithURL(avatar);
    else
        avatar_->setImage(QImage());
    const bool isImage = message.mediaType() == realtime::kMediaTypeImage;
    text_->setVisible(!isImage);
    bubble_->setVisible(!isImage);
    // The cast holds because the constructor always creates bubble_ as a BubbleBackground.
    static_cast<BubbleBackground*>(bubble_)->color = outgoing ? kOutgoingColor : kIncomingColor;
    image_->setVisible(isImage);
    if (isImage) {
        const QString file = message.fileUrl();
        // A remote URL wins over the local file; with neither, the image view is left as it was,
        // which after prepareForReuse is empty.
        if (!file.isEmpty())
            image_->setImageWithURL(QUrl(file));
        else if (!message.localFilePath().isEmpty())
            image_->setImageWithURL(QUrl::fromLocalFile(message.localFilePath()));
        image_->setAccessibleName(localizedString(QString::fromUtf8(strings::kImagePreview)));
        // The hidden label is cleared so its old text does not end up in accessible names.
        text_->clear();
    } else {
        text_->setText(bubbleText(message));
        text_->setAccessibleName(text_->text());
    }
    setAccessibleName(name_->text() + QLatin1Char(' ') +
                      (isImage ? localizedString(QString::fromUtf8(strings::kImagePreview)) : text_->text()));
    // place reads the fields stored above, so they must be set before it runs.
    place();
    update();
}

void MessageCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // Clearing the message and images keeps a reused cell from showing the previous row's picture
    // until its new one loads.
    message_ = realtime::Message();
    image_->setImage(QImage());
    avatar_->setImage(QImage());
}

int MessageCell::heightFor(const realtime::Message& message, bool showTime, int width) {
    // Direction only changes x positions, never sizes, so measuring as incoming gives the same
    // height for either side.
    return geometry(message, false, showTime, width).height;
}

MessageCell::Geometry MessageCell::geometry(const realtime::Message& message_, bool outgoing_, bool showTime_,
                                            int width) {
    Geometry g;
    // Half a margin above the content, and another half under it at the end.
    int y = kMargin / 2;
    if (showTime_) {
        g.time = QRect(0, y, width, kTimeHeight);
        y += kTimeHeight;
    }
    const int avatarX = outgoing_ ? width - kMargin - kAvatarSize : kMargin;
    g.avatar = QRect(avatarX, y, kAvatarSize, kAvatarSize);
    // The bubble may use the width left after an avatar column on each side: at width 375 that is
    // 375 - 2 * 60 = 255.
    const int maxBubble = width - 2 * (kMargin + kAvatarSize + kMargin) ;
    // Both branches give x 60; only the alignment set in configure moves an outgoing name to the
    // right.
    const int nameX = outgoing_ ? kMargin + kAvatarSize + kMargin : avatarX + kAvatarSize + kMargin;
    g.name = QRect(nameX, y, std::max(0, maxBubble), kNameHeight);
    y += kNameHeight;
    QSize content;
    if (message_.mediaType() == realtime::kMediaTypeImage) {
        content = imageBubbleSize(message_);
        g.content = QRect(QPoint(0, 0), content);
        g.bubble = g.content;
    } else {
        const QString text = bubbleText(message_);
        const QFont font = textFont();
        // At width 375 the text may be 255 - 20 = 235 pixels wide, but never less than 20.
        const int maxText = std::max(20, maxBubble - 2 * kBubblePadding);
        const int oneLine = QFontMetrics(font).horizontalAdvance(text);
        // Short texts (the usual case) need no layout pass.
        const bool fits = oneLine <= maxText && !text.contains(QLatin1Char('\n'));
        // A single line gets its measured advance plus one pixel; anything longer or containing a
        // line break takes the full width.
        const int textWidth = fits ? oneLine + 1 : maxText;
        const int textHeight = fits ? QFontMetrics(font).height() : ui::Label::textHeight(text, font, maxText);
        content = QSize(textWidth, textHeight);
        g.bubble = QRect(0, 0, textWidth + 2 * kBubblePadding, textHeight + 2 * kBubblePadding);
        g.content = QRect(QPoint(kBubblePadding, kBubblePadding), content);
    }
    // An outgoing bubble ends one margin left of the right avatar, so it grows leftwards.
    const int bubbleX = outgoing_ ? width - kMargin - kAvatarSize - kMargin - g.bubble.width()
                                  : kMargin + kAvatarSize + kMargin;
    g.bubble.moveTo(bubbleX, y);
    g.content.translate(bubbleX, y);
    // For a row with no time whose single text line is 18 pixels high: the bubble spans 21 to 58
    // and the avatar 5 to 44, so the height is 59 + 5 = 64.
    g.height = std::max(g.bubble.bottom() + 1, g.avatar.bottom() + 1) + kMargin / 2;
    return g;
}

int MessageCell::heightForWidth(int width) const { return geometryFor(width).height; }

QRect MessageCell::bubbleRect() const { return geometryFor(width()).bubble; }

void MessageCell::place() {
    // Before the content view has a width, the cell's own width is used.
    const Geometry g = geometryFor(contentView()->width() > 0 ? contentView()->width() : width());
    time_->setGeometry(g.time);
    avatar_->setGeometry(g.avatar);
    name_->setGeometry(g.name);
    text_->setGeometry(g.content);
    // Text and image share the content rectangle; configure keeps only one of them visible.
    image_->setGeometry(g.content);
    bubble_->setGeometry(g.bubble);
}

void MessageCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    place();
}

}  // namespace chatkit
