#include "chat/VARQConsultHistoryCell.h"

#include <QPainter>
#include <QPainterPath>

#include "chat/ConsultTexts.h"
#include "chat/VARQConsultTimeText.h"
#include "chat/VARQMessageManager.h"
#include "realtime/Conversation.h"
#include "shell/Palette.h"

namespace mirvale {

// A white box with a rounded or square outline of the given width and colour.
class VARQConsultHistoryCell::Card : public QWidget {
public:
    Card(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}
    void setBorder(qreal width, const QColor& colour) {
        width_ = width;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(width_ / 2, width_ / 2, -width_ / 2, -width_ / 2);
        p.setPen(width_ > 0 ? QPen(colour_, width_) : Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(box, radius_, radius_);
    }

public:
    QColor fill_ = Qt::white;

private:
    qreal radius_;
    qreal width_ = 0;
    QColor colour_;
};

std::shared_ptr<VARQConsultHistoryCellModel> VARQConsultHistoryCellModel::modelWithChatConversation(
    const realtime::ConversationPtr& conversation) {
    auto model = std::make_shared<VARQConsultHistoryCellModel>();
    model->conversaiton = conversation;
    if (!conversation) return model;
    const QJsonObject attributes = conversation->attributes();
    model->content = attributes.value(QString::fromUtf8(consult::kLastMessageContent)).toString();
    model->time = qint64(attributes.value(QString::fromUtf8(consult::kLastMessageTime)).toDouble(0));
    model->department = attributes.value(QString::fromUtf8(consult::kDepartment)).toString();
    model->status = attributes.value(QString::fromUtf8(consult::kStatus)).toString();
    return model;
}

VARQConsultHistoryCell::VARQConsultHistoryCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(consulttexts::kHistoryCellIdentifier), parent) {
    setBackgroundColor(palette::kScreenGrey);
    bgView_ = new Card(5, contentView());
    headView_ = new Card(0, bgView_);
    static_cast<Card*>(headView_.data())->fill_ = QColor(250, 250, 250);

    departmentLabel_ = new QLabel(headView_);
    QFont font = departmentLabel_->font();
    font.setPixelSize(14);
    departmentLabel_->setFont(font);
    QPalette text = departmentLabel_->palette();
    text.setColor(QPalette::WindowText, palette::kTextDark);
    departmentLabel_->setPalette(text);
    departmentLabel_->setTextFormat(Qt::RichText);
    statusBox_ = new Card(3, headView_);
    statusLabel_ = new ui::Label(headView_);
    statusLabel_->setFontSize(12);
    statusLabel_->setAlignment(Qt::AlignCenter);
    contentLabel_ = new ui::Label(bgView_);
    contentLabel_->setFontSize(14);
    contentLabel_->setTextColor(palette::kTextGrey);
    contentLabel_->setNumberOfLines(2);
    contentLabel_->setWordWrap(true);
    contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    awakeFromNib();
}

VARQConsultHistoryCell::~VARQConsultHistoryCell() = default;

void VARQConsultHistoryCell::awakeFromNib() {
    setSelectionStyle(SelectionStyle::None);
    static_cast<Card*>(bgView_.data())->setBorder(0.5, kBorderColor);
    static_cast<Card*>(headView_.data())->setBorder(0.5, kBorderColor);
    setStatusBorder(1);
    statusLabel_->setTextColor(kStatusColor);
}

void VARQConsultHistoryCell::setStatusBorder(qreal width) {
    statusBorder_ = width;
    static_cast<Card*>(statusBox_.data())->setBorder(width, kStatusColor);
}

QString VARQConsultHistoryCell::stringWithTime(qint64 milliseconds) {
    return VARQConsultTimeText::stringWithTime(milliseconds);
}

void VARQConsultHistoryCell::setModel(const std::shared_ptr<VARQConsultHistoryCellModel>& model) {
    if (model == model_ || !model) return;
    model_ = model;
    const QString time = stringWithTime(model->time);
    // The first bar is grey; the rest keeps the label's own look.
    const QString department = QString::fromUtf8(consulttexts::kDepartmentTimeFormat)
                                   .arg(model->department.toHtmlEscaped(), time.toHtmlEscaped())
                                   .replace(QStringLiteral("|"),
                                            QStringLiteral("<span style=\"color:%1\">|</span>").arg(kBorderColor.name()));
    departmentLabel_->setText(QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(department));
    departmentLabel_->setAccessibleName(QString::fromUtf8(consulttexts::kDepartmentTimeFormat).arg(model->department, time));
    if (model->status == QString::fromUtf8(consult::kStatusNewReply)) {
        setStatusBorder(0);
        statusLabel_->setText(QString::fromUtf8(consulttexts::kNewReplyMark));
        statusLabel_->setTextColor(kNewReplyColor);
    } else {
        setStatusBorder(0.5);
        statusLabel_->setText(model->status);
        statusLabel_->setTextColor(kStatusColor);
    }
    statusLabel_->setAccessibleName(statusLabel_->text());
    contentLabel_->setText(model->content);
    contentLabel_->setAccessibleName(model->content);
    setAccessibleName(departmentLabel_->accessibleName());
    resizeEvent(nullptr);
}

void VARQConsultHistoryCell::showStatusText(const QString& text) {
    statusLabel_->setText(text);
    statusLabel_->setAccessibleName(text);
    resizeEvent(nullptr);
}

void VARQConsultHistoryCell::resizeEvent(QResizeEvent* event) {
    if (event) ui::TableViewCell::resizeEvent(event);
    const int w = contentView()->width(), h = contentView()->height();
    bgView_->setGeometry(kMargin, 0, std::max(0, w - 2 * kMargin), h);
    const int cardWidth = bgView_->width();
    headView_->setGeometry(0, 0, cardWidth, kHeadHeight);
    const int statusWidth = statusLabel_->sizeHint().width() + 12;
    statusLabel_->setGeometry(cardWidth - 10 - statusWidth, (kHeadHeight - 22) / 2, statusWidth, 22);
    statusBox_->setGeometry(statusLabel_->geometry());
    statusBox_->setVisible(!statusLabel_->text().isEmpty());
    departmentLabel_->setGeometry(10, 0, std::max(0, cardWidth - 30 - statusWidth), kHeadHeight);
    contentLabel_->setGeometry(10, kHeadHeight + 10, std::max(0, cardWidth - 20), std::max(0, h - kHeadHeight - 20));
}

}  // namespace mirvale
