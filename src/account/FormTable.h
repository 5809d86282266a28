#pragma once

#include <QColor>

#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "ui/ContainerView.h"

namespace mirvale {

// The sign-in screens' form table: grouped, over the whole screen below the
// bar, without section headers or footers, with an empty footer and a plain
// header (the thinnest the toolkit lays out unless given a height), the
// screen its data source and delegate. The screen parents it.
class FormTable {
public:
    static constexpr int kThinHeader = 1;

    template <class Owner>
    static ui::TableView* make(Owner* owner, const QColor& background = palette::kFormGrey,
                               int headerHeight = kThinHeader) {
        auto* table = TableScreen::make(owner, ui::TableView::Style::Grouped, nullptr);
        style(table, background, headerHeight);
        return table;
    }

    // A section footer of the screen's width on its own colour.
    static ui::ContainerView* footer(const QColor& background, int height);

private:
    static void style(ui::TableView* table, const QColor& background, int headerHeight);
};

}  // namespace mirvale
