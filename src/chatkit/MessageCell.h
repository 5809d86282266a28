#pragma once

#include <QDateTime>
#include <QString>

#include "chatkit/Participant.h"
#include "realtime/Message.h"
#include "ui/TableViewCell.h"

class QLabel;

namespace ui {
class ImageView;
class Label;
}

namespace chatkit {

// One message of a conversation: avatar, sender's name, and a bubble with the
// text or the image, own messages on the right; a time stamp above when the
// message opens a new stretch of the talk.
class MessageCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "chatkit.message";
    static constexpr int kAvatarSize = 40;
    static constexpr int kMaxImageSide = 150;

    explicit MessageCell(QWidget* parent = nullptr);

    void configure(const realtime::Message& message, const ParticipantPtr& sender, bool outgoing, bool showTime);
    const realtime::Message& message() const { return message_; }
    bool isOutgoing() const { return outgoing_; }
    // The bubble, in the cell's coordinates (where a long press counts).
    QRect bubbleRect() const;
    ui::ImageView* imageBubble() const { return image_; }
    ui::Label* textBubble() const { return text_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* timeLabel() const { return time_; }
    ui::ImageView* avatarView() const { return avatar_; }

    void prepareForReuse() override;
    int heightForWidth(int width) const override;

    // How an image message's bubble is sized: its picture fitted into a square.
    static QSize imageBubbleSize(const realtime::Message& message);
    static QString timeText(qint64 milliseconds);
    // The row height of a message at a table width, without making a cell.
    static int heightFor(const realtime::Message& message, bool showTime, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRect time, avatar, name, bubble, content;
        int height = 0;
    };
    static Geometry geometry(const realtime::Message& message, bool outgoing, bool showTime, int width);
    Geometry geometryFor(int width) const { return geometry(message_, outgoing_, showTime_, width); }
    void place();

    realtime::Message message_;
    bool outgoing_ = false;
    bool showTime_ = false;
    QLabel* time_ = nullptr;
    ui::ImageView* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    ui::Label* text_ = nullptr;
    ui::ImageView* image_ = nullptr;
    QWidget* bubble_ = nullptr;
};

}  // namespace chatkit
