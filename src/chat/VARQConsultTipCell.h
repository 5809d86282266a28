#pragma once

#include <QFont>
#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The hint a new consultation shows while its question is still empty.
class VARQConsultTipCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kFontSize = 15;

    explicit VARQConsultTipCell(QWidget* parent = nullptr);
    ~VARQConsultTipCell() override;

    ui::Label* tipLabel() const { return tipLabel_; }

    // The height of `text` in `labelWidth` with `font` and the spacing between lines; not rounded.
    static double tableviewRowHeightWithLineSpacing(double lineSpacing, double labelWidth, const QFont& font,
                                                    const QString& text);
    static QFont tipFont();

private:
    QPointer<ui::Label> tipLabel_;
};

}  // namespace mirvale
