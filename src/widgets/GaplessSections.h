#pragma once

namespace ui {
class TableView;
}

namespace mirvale {

// A grouped table whose sections follow each other with no gap: no section
// header or footer height, a table header of one point (the thinnest the
// toolkit lays out) and an empty footer, so no filler rows show below.
class GaplessSections {
public:
    static void apply(ui::TableView& table, int width);
};

}  // namespace mirvale
