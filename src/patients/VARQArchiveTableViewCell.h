#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>

#include "ui/TableViewCell.h"

class QLabel;

namespace ui {
class ImageView;
class Label;
}

namespace mirvale {

// One record of the patient's own archive: a white card with the photo on
// top, the record type and creation time under it, then the remark. The
// card's height follows the remark.
class VARQArchiveTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQArchiveTableViewCell";
    static constexpr int kCardInset = 10;
    static constexpr int kCardTop = 7;
    static constexpr int kCardRadius = 5;
    static constexpr int kPhotoHeight = 150;
    static constexpr int kTypeFont = 15;
    static constexpr int kDetailFont = 13;
    static constexpr int kTypeWidth = 100;
    static constexpr int kTimeWidth = 150;
    static constexpr int kTimeHeight = 15;
    // A text view keeps 8 points above and below its text and 5 on each side.
    static constexpr int kRemarkVerticalInset = 8;
    static constexpr int kRemarkHorizontalInset = 5;

    VARQArchiveTableViewCell();
    ~VARQArchiveTableViewCell() override;

    float autoCellHeight() const { return autoCellHeight_; }
    QString beizhuContentString() const { return beizhuContentString_; }
    // Shows the remark and measures the card.
    void setBeizhuContentString(const QString& remark);

    QWidget* bgView();
    ui::ImageView* archiveImageView();
    QLabel* bingliLabel();
    QLabel* timeLabel();
    QLabel* beizhuLabel();
    QLabel* beizhuContent();

    // The full photo as the loader delivered it (null until then, or when
    // none came).
    QImage innerImage() const { return innerImage_; }
    void setInnerImage(const QImage& image) { innerImage_ = image; }

    // Loads the photo at `url`: the placeholder until it comes, then the
    // centre of the delivered photo cut to the view's shape; nothing when no
    // photo comes.
    void loadPhoto(const QUrl& url);

    // The height of a card showing `remark`, as setBeizhuContentString
    // measures it.
    static float heightForRemark(const QString& remark);
    // The height of the remark's text view at `width`: its lines (one at
    // least) and its insets.
    static int remarkViewHeight(const QString& remark, int width);
    // The part of a delivered photo of size `image` that fills a view of size
    // `view`: the view's shape, centred, at the largest whole multiple of the
    // view's size that fits both ways (at least the view's size), kept inside
    // the photo.
    static QRect cropRect(QSize image, QSize view);

    void prepareForReuse() override;

private:
    class Card;

    void layout();
    static QFont fontOfSize(int pixels);
    static int typeLabelHeight();
    static QSize captionSize();
    static int cardWidth();

    QPointer<Card> bgView_;
    QPointer<ui::ImageView> archiveImageView_;
    QPointer<QLabel> bingliLabel_;
    QPointer<QLabel> timeLabel_;
    QPointer<QLabel> beizhuLabel_;
    QPointer<QLabel> beizhuContent_;
    QString beizhuContentString_;
    QImage innerImage_;
    float autoCellHeight_ = 0;
};

}  // namespace mirvale
