#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace mirvale {

// A row of the visit information: its title and the value's field; the
// return key puts the keyboard away.
class VARQPainterMessageTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQPainterMessageTableViewCellId";

    explicit VARQPainterMessageTableViewCell(QWidget* parent = nullptr);
    ~VARQPainterMessageTableViewCell() override;

    ui::Label* title() const { return title_; }
    ui::TextField* textfield() const { return textfield_; }

    void prepareForReuse() override;

private:
    static constexpr int kTitleWidth = 80;

    QPointer<ui::Label> title_;
    QPointer<ui::TextField> textfield_;
};

}  // namespace mirvale
