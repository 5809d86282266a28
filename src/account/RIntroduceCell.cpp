#include "account/RIntroduceCell.h"

#include <QVBoxLayout>

#include "ui/Label.h"
#include "ui/Window.h"

namespace mirvale {

ui::Label* RIntroduceCell::whiteLabel(const QString& text, int size, bool bold) {
    auto* label = new ui::Label(text);
    label->setTextColor(Qt::white);
    label->setFontSize(size);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setNumberOfLines(0);
    label->setWordWrap(true);
    return label;
}

RIntroduceCell::RIntroduceCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    auto* column = new QVBoxLayout(contentView());
    column->setContentsMargins(15, 24, 15, 12);
    column->setSpacing(14);

    tipsLabel_ = whiteLabel(QStringLiteral("沐澜 · 医生端"), 24, true);
    column->addWidget(tipsLabel_);
    describeLabel_ = whiteLabel(
        QStringLiteral("沐澜是连接医生与患者的在线健康服务平台。进驻后，您可以在手机上随时回复"
                       "患者的咨询，管理自己的患者与健康档案，并与同科室的医生交流。"),
        15);
    describeLabel_->setLineSpacing(5);
    column->addWidget(describeLabel_);

    const QString points[] = {
        QStringLiteral("· 图文会诊：患者的问题第一时间送达"),
        QStringLiteral("· 患者管理：病历与档案一目了然"),
        QStringLiteral("· 科室群聊：与同行分享诊疗经验"),
        QStringLiteral("· 个人主页：展示擅长领域与学术成果"),
    };
    for (const QString& point : points) column->addWidget(whiteLabel(point, 15));
    column->addStretch(1);

    awakeFromNib();
}

RIntroduceCell::~RIntroduceCell() = default;

void RIntroduceCell::awakeFromNib() {
    // Clear, so the screen's gradient shows through; the text wraps within the screen.
    setBackgroundColor(Qt::transparent);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    describeLabel_->setMaximumWidth(ui::Screen::logicalSize().width() - 30);
}

}  // namespace mirvale
