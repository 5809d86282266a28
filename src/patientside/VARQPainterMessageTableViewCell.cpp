/*
 * Builds one row of the visit information: a fixed-width title beside a text field that takes the
 * rest of the width. The field's palette keeps a disabled field looking like an editable one, and
 * the return key only takes focus off the field. prepareForReuse drops the field's change handler
 * and its text, so a reused cell brings nothing from its previous row.
 */
#include "patientside/VARQPainterMessageTableViewCell.h"

#include <QHBoxLayout>

#include "shell/Palette.h"

namespace mirvale {

VARQPainterMessageTableViewCell::VARQPainterMessageTableViewCell(QWidget* parent)
    : ui::TableViewCell(Style::Default, QString::fromUtf8(kReuseIdentifier), parent) {
    setSelectionStyle(SelectionStyle::None);
    auto* row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);
    title_ = new ui::Label;
    title_->setFontSize(15);
    title_->setTextColor(palette::kTextDark);
    // Every row has the same title width (kTitleWidth, 80), so the fields start in one column.
    title_->setFixedWidth(kTitleWidth);
    row->addWidget(title_);
    textfield_ = new ui::TextField;
    textfield_->setFontSize(15);
    textfield_->setFrame(false);
    // A stored value reads as plainly while viewing as while editing.
    QPalette text = textfield_->palette();
    text.setColor(QPalette::Disabled, QPalette::Text, palette::kTextDark);
    // Base is set white for both the enabled and disabled states, so turning editing on or off
    // does not change the field's background.
    text.setColor(QPalette::Base, Qt::white);
    text.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    textfield_->setPalette(text);
    textfield_->setShouldReturnHandler([](ui::TextField& field) {
        field.resignFirstResponder();
        return true;
    });
    // A stretch factor of 1 gives the field all the width left after the margins, the spacing and
    // the title.
    row->addWidget(textfield_, 1);
}

VARQPainterMessageTableViewCell::~VARQPainterMessageTableViewCell() = default;

void VARQPainterMessageTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // The handler is removed before clear(), so clearing the text is not reported to whoever
    // filled the cell last.
    textfield_->setDidChangeHandler({});
    textfield_->clear();
}

}  // namespace mirvale
