/*
 * Builds the row with a portrait, a title, a description and a red dot. The constructor creates
 * the child widgets inside the content view, and awakeFromNib then gives the portrait its corner
 * radius and the dot its round red style. resizeEvent places every child by hand from the current
 * size each time the cell resizes. The separator is a child of the cell itself, not of the content
 * view, and it paints a half-point line at its bottom edge. prepareForReuse clears the texts and
 * hides both the dot and the separator, so a recycled cell starts blank.
 */
#include "patients/RHotChatGroupCell.h"

#include <QPainter>
#include <QResizeEvent>

#include "patients/PatientsTexts.h"
#include "shell/Palette.h"

namespace mirvale {

// Half a point high, which a widget's whole-pixel frame cannot be.
class RHotChatGroupCell::SeparatorLine : public QWidget {
public:
    // Ignores the mouse, so taps pass through to the cell underneath.
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The widget is 1 pixel tall, but only its lower half is filled.
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), palette::kLineGrey);
    }
};

RHotChatGroupCell::RHotChatGroupCell(const QString& reuseIdentifier, QWidget* parent)
    : ui::TableViewCell(Style::Default, reuseIdentifier, parent) {
    setBackgroundColor(Qt::white);
    QWidget* content = contentView();

    portraitImageView_ = new ui::ImageView(content);
    portraitImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);

    titleLabel_ = new ui::Label(content);
    titleLabel_->setFontSize(15);
    titleLabel_->setTextColor(palette::kTextDark);

    descriptionLabel_ = new ui::Label(content);
    descriptionLabel_->setFontSize(13);
    descriptionLabel_->setTextColor(palette::kTextGrey);

    redDot_ = new QWidget(content);
    redDot_->setAccessibleName(QString::fromUtf8(patients::kNewRecordDotName));
    redDot_->hide();

    // Parented to the cell rather than the content view, so resizeEvent places it with the cell's
    // own width and height.
    separator_ = new SeparatorLine(this);
    separator_->hide();

    awakeFromNib();
}

RHotChatGroupCell::~RHotChatGroupCell() = default;

void RHotChatGroupCell::awakeFromNib() {
    portraitImageView_->setCornerRadius(kPortraitRadius);
    redDot_->setAttribute(Qt::WA_StyledBackground);
    redDot_->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                               .arg(kRedDotColor.name())
                               .arg(kRedDotRadius));
}

void RHotChatGroupCell::setShowsSeparator(bool shown) {
    separator_->setVisible(shown);
    // Raised so it paints above its siblings, including the content view, when it is shown.
    if (shown) separator_->raise();
}

// Uses isHidden rather than isVisible, so this reports the setting even while the cell itself is
// off screen.
bool RHotChatGroupCell::showsSeparator() const { return !separator_->isHidden(); }

void RHotChatGroupCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    titleLabel_->clear();
    descriptionLabel_->clear();
    redDot_->hide();
    setShowsSeparator(false);
}

void RHotChatGroupCell::resizeEvent(QResizeEvent* event) {
    ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int h = contentView()->height();
    const int margin = 15;
    // Centred vertically: with h 70 the portrait spans y 10 to 60.
    portraitImageView_->setGeometry(margin, (h - kPortraitSize) / 2, kPortraitSize, kPortraitSize);
    const int textX = margin + kPortraitSize + 10;
    // Clamped at zero for narrow cells. With w 375: textX is 15+50+10 = 75, and textWidth is
    // 375-75-15-16-10 = 259.
    const int textWidth = std::max(0, w - textX - margin - kRedDotSize - 10);
    // The title sits above the middle and the description just below it: with h 70 they span y 11
    // to 33 and y 37 to 57.
    titleLabel_->setGeometry(textX, h / 2 - 24, textWidth, 22);
    descriptionLabel_->setGeometry(textX, h / 2 + 2, textWidth, 20);
    redDot_->setGeometry(w - margin - kRedDotSize, (h - kRedDotSize) / 2, kRedDotSize, kRedDotSize);
    // One pixel high at the cell's bottom edge, starting 15 from the left.
    separator_->setGeometry(kSeparatorInset, height() - 1, std::max(0, width() - kSeparatorInset), 1);
}

}  // namespace mirvale
