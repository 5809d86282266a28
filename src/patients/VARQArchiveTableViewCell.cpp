/*
 * Builds and measures the archive card cell. Each subview is made lazily by its accessor and
 * parented to the card. layout() places them once from fixed constants and font metrics.
 * setBeizhuContentString sizes the remark view and the card. heightForRemark gives the same height
 * statically, so the table can ask for a row's height before any cell exists. loadPhoto fetches
 * the photo asynchronously, keeps the full image, and shows the centred crop that cropRect
 * computes.
 */
#include "patients/VARQArchiveTableViewCell.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainterPath>

#include <cmath>

#include "patients/PatientsTexts.h"
#include "shell/Palette.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/RoundedPanel.h"
#include "ui/Window.h"

namespace mirvale {

// The white card with rounded corners that clip the photo on top of it.
class VARQArchiveTableViewCell::Card : public ui::RoundedPanel {
public:
    explicit Card(QWidget* parent) : ui::RoundedPanel(Qt::white, kCardRadius, parent) {}

protected:
    // The mask is rebuilt on every resize because setBeizhuContentString changes the card's
    // height. The clipping keeps the photo's square top corners inside the rounded edge.
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

VARQArchiveTableViewCell::VARQArchiveTableViewCell()
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier)) {
    setSelectionStyle(SelectionStyle::None);
    // Calling layout here creates every subview through its accessor, so later calls always find
    // them built.
    layout();
}

VARQArchiveTableViewCell::~VARQArchiveTableViewCell() = default;

// Sizes are in pixels, which keeps the measured metrics equal to what the labels draw.
QFont VARQArchiveTableViewCell::fontOfSize(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

int VARQArchiveTableViewCell::typeLabelHeight() { return QFontMetrics(fontOfSize(kTypeFont)).height(); }

QSize VARQArchiveTableViewCell::captionSize() {
    const QFontMetrics metrics(fontOfSize(kDetailFont));
    return {metrics.horizontalAdvance(QString::fromUtf8(patients::kArchiveRemarkCaption)), metrics.height()};
}

// The width comes from the screen, not the cell, so the static height can be computed before a
// cell has any size. On a 375-wide screen it is 355.
int VARQArchiveTableViewCell::cardWidth() { return ui::Screen::logicalSize().width() - 2 * kCardInset; }

void VARQArchiveTableViewCell::layout() {
    setBackgroundColor(palette::kFormGrey);
    contentView()->setAutoFillBackground(false);
    const int width = cardWidth();
    // A height of 10 only holds the card until setBeizhuContentString sets its real height.
    bgView()->setGeometry(kCardInset, kCardTop, width, 10);
    archiveImageView()->setGeometry(0, 0, width, kPhotoHeight);
    const QRect photo = archiveImageView()->geometry();
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the photo. The
    // type line therefore starts at 150 + 8 = 158.
    bingliLabel()->setGeometry(photo.left() + 10, photo.bottom() + 1 + 8, kTypeWidth, typeLabelHeight());
    const QRect type = bingliLabel()->geometry();
    // Its right edge 10 short of the photo's, centred on the type's line.
    timeLabel()->setGeometry(photo.right() + 1 - 10 - kTimeWidth, type.top() + (type.height() - kTimeHeight) / 2,
                             kTimeWidth, kTimeHeight);
    const QSize caption = captionSize();
    beizhuLabel()->setGeometry(type.left(), type.bottom() + 1 + 3, caption.width(), caption.height());
    const QRect label = beizhuLabel()->geometry();
    // The remark view starts just right of the caption and 7 above it, so its 8-point top inset
    // brings its first line roughly level with the caption. It runs to the card's right edge.
    beizhuContent()->setGeometry(label.right() + 1, label.top() - 7, width - (label.right() + 1), 10);
}

QWidget* VARQArchiveTableViewCell::bgView() {
    // Every other subview is parented to this card, so each one moves and clips with it.
    if (!bgView_) bgView_ = new Card(contentView());
    return bgView_;
}

ui::ImageView* VARQArchiveTableViewCell::archiveImageView() {
    if (!archiveImageView_) {
        archiveImageView_ = new ui::ImageView(ui::Image::named(QString::fromUtf8(patients::kArchivePhotoPlaceholder)), bgView());
        archiveImageView_->setAccessibleName(QString::fromUtf8(patients::kPhoto));
    }
    return archiveImageView_;
}

QLabel* VARQArchiveTableViewCell::bingliLabel() {
    if (!bingliLabel_) {
        bingliLabel_ = new QLabel(QString::fromUtf8(patients::kArchiveCardTypeSample), bgView());
        bingliLabel_->setFont(fontOfSize(kTypeFont));
        bingliLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return bingliLabel_;
}

QLabel* VARQArchiveTableViewCell::timeLabel() {
    if (!timeLabel_) {
        timeLabel_ = new QLabel(QString::fromUtf8(patients::kArchiveCardTimeSample), bgView());
        timeLabel_->setFont(fontOfSize(kDetailFont));
        timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette pal = timeLabel_->palette();
        pal.setColor(QPalette::WindowText, palette::kHintGrey);
        timeLabel_->setPalette(pal);
        // Inside a list a label would take the list's text role, not its own colour.
        timeLabel_->setForegroundRole(QPalette::WindowText);
    }
    return timeLabel_;
}

QLabel* VARQArchiveTableViewCell::beizhuLabel() {
    if (!beizhuLabel_) {
        const QString caption = QString::fromUtf8(patients::kArchiveRemarkCaption);
        beizhuLabel_ = new QLabel(caption, bgView());
        beizhuLabel_->setFont(fontOfSize(kDetailFont));
        beizhuLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        beizhuLabel_->setAccessibleName(caption);
        QPalette pal = beizhuLabel_->palette();
        pal.setColor(QPalette::WindowText, palette::kHintGrey);
        beizhuLabel_->setPalette(pal);
        beizhuLabel_->setForegroundRole(QPalette::WindowText);
    }
    return beizhuLabel_;
}

QLabel* VARQArchiveTableViewCell::beizhuContent() {
    if (!beizhuContent_) {
        // Shown as a read-only text view: its insets, every line, no scrolling.
        beizhuContent_ = new QLabel(bgView());
        beizhuContent_->setFont(fontOfSize(kDetailFont));
        beizhuContent_->setWordWrap(true);
        beizhuContent_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        beizhuContent_->setContentsMargins(kRemarkHorizontalInset, kRemarkVerticalInset, kRemarkHorizontalInset,
                                           kRemarkVerticalInset);
        QPalette pal = beizhuContent_->palette();
        pal.setColor(QPalette::WindowText, palette::kHintGrey);
        beizhuContent_->setPalette(pal);
        beizhuContent_->setForegroundRole(QPalette::WindowText);
    }
    return beizhuContent_;
}

int VARQArchiveTableViewCell::remarkViewHeight(const QString& remark, int width) {
    const QFontMetrics metrics(fontOfSize(kDetailFont));
    // At least 1, so a very narrow width still gives a valid rect. The 1 << 20 height leaves the
    // wrapped text free to grow.
    const int textWidth = std::max(1, width - 2 * kRemarkHorizontalInset);
    const int lines = remark.isEmpty()
                          ? metrics.height()
                          : metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, remark).height();
    // An empty remark counts as one line. With a 16-pixel line, a one-line remark gives 16 + 2 * 8
    // = 32.
    return std::max(lines, metrics.height()) + 2 * kRemarkVerticalInset;
}

float VARQArchiveTableViewCell::heightForRemark(const QString& remark) {
    // This equals the width setBeizhuContentString uses. The caption starts 10 in from the card's
    // left edge, the same value as kCardInset, so the remark view gets cardWidth minus 10 and the
    // caption's width.
    const int width = cardWidth() - (kCardInset + captionSize().width());
    // Example: a 32-high remark view and an 18-high type line give 32 + 150 + 18 + 10 + 3 = 213.
    return float(remarkViewHeight(remark, width)) + kPhotoHeight + float(typeLabelHeight()) + 10 + 3;
}

void VARQArchiveTableViewCell::setBeizhuContentString(const QString& remark) {
    beizhuContentString_ = remark;
    beizhuContent()->setText(remark);
    beizhuContent()->setAccessibleName(remark);
    const QRect label = beizhuLabel()->geometry();
    // bgView's width was set to cardWidth by layout, so this matches heightForRemark's width.
    const int width = bgView()->width() - (label.right() + 1);
    beizhuContent()->setGeometry(label.right() + 1, label.top() - 7, width, remarkViewHeight(remark, width));
    autoCellHeight_ = heightForRemark(remark);
    // The card starts kCardTop down, so taking kCardTop off the rounded cell height makes the card
    // end at the cell's bottom edge.
    bgView()->resize(bgView()->width(), int(std::ceil(autoCellHeight_)) - kCardTop);
}

// Example: a 1000x600 photo in a 355x150 view gives a = 2, b = 4, k = 2, so the cut is 710x300 at
// (145, 150). A 200x100 photo gives k = 1 and a 355x150 cut at (-77, -25), which the intersection
// trims to the whole 200x100 photo.
QRect VARQArchiveTableViewCell::cropRect(QSize image, QSize view) {
    // An empty size returns a null rect before the divisions, so a zero view width never divides.
    if (image.isEmpty() || view.isEmpty()) return {};
    const int a = std::max(1, image.width() / view.width());
    const int b = std::max(1, image.height() / view.height());
    const int k = std::min(a, b);
    const QRect cut((image.width() - k * view.width()) / 2, (image.height() - k * view.height()) / 2,
                    k * view.width(), k * view.height());
    // A photo smaller than the view: only the part that exists.
    return cut.intersected(QRect(QPoint(0, 0), image));
}

void VARQArchiveTableViewCell::loadPhoto(const QUrl& url) {
    // Cleared before the fetch, so the viewer cannot pick up the photo of the record this cell
    // showed before.
    innerImage_ = QImage();
    // The guarded pointer turns a callback that arrives after the cell is gone into a no-op.
    QPointer<VARQArchiveTableViewCell> self(this);
    archiveImageView()->setImageWithURL(
        url, ui::Image::named(QString::fromUtf8(patients::kArchivePhotoPlaceholder)),
        [self](const QImage& image, const QString&, const QUrl& loaded) {
            // A reused cell may have asked for another photo since.
            if (!self || loaded != self->archiveImageView()->imageURL()) return;
            self->innerImage_ = image;
            // No photo came: the thumbnail stays empty rather than pretending.
            if (image.isNull()) {
                self->archiveImageView()->setImage(QImage());
                return;
            }
            // A cell with no width yet keeps the full photo in innerImage_ but sets no crop.
            if (self->width() == 0) return;
            // Only the cropped copy is shown. The full photo stays in innerImage_ for the viewer.
            self->archiveImageView()->setImage(image.copy(cropRect(image.size(), self->archiveImageView()->size())));
        });
}

void VARQArchiveTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A reused cell drops its old photo here, before the data source configures it for another
    // record.
    innerImage_ = QImage();
}

}  // namespace mirvale
