#include "patientside/CalendarMonthCollectionViewLayout.h"

#include <algorithm>
#include <set>

#include "ui/CollectionView.h"
#include "ui/Window.h"

namespace mirvale {

CalendarMonthCollectionViewLayout::CalendarMonthCollectionViewLayout() {
    headerReferenceSize = QSize(ui::Screen::logicalSize().width(), kHeaderHeight);
    minimumLineSpacing = 0;
    minimumInteritemSpacing = 0;
    sectionInset = QMargins(0, 0, 0, 0);
}

bool CalendarMonthCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(QRect) const { return true; }

std::vector<ui::CollectionViewLayoutAttributes> CalendarMonthCollectionViewLayout::layoutAttributesForElementsInRect(
    QRect rect) const {
    using Kind = ui::CollectionViewLayoutAttributes::Kind;
    std::vector<ui::CollectionViewLayoutAttributes> answer = ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    const ui::CollectionView* view = collectionView();
    if (!view) return answer;

    // A month with a day in view gets its header even when the header itself
    // has scrolled out of the rectangle.
    std::set<int> missing;
    for (const auto& a : answer)
        if (a.kind == Kind::Cell) missing.insert(a.indexPath.section);
    for (const auto& a : answer)
        if (a.kind == Kind::SectionHeader) missing.erase(a.indexPath.section);
    for (int section : missing)
        if (auto header = layoutAttributesForSupplementaryView(Kind::SectionHeader, {section, 0}))
            answer.push_back(*header);

    const int top = int(view->contentOffset().y()) + view->contentInset().top();
    for (auto& a : answer) {
        if (a.kind != Kind::SectionHeader) continue;
        const int section = a.indexPath.section;
        const int count = view->numberOfItemsInSection(section);
        const int height = a.frame.height();
        // The header rides from just above its first day down to its last day's bottom.
        int from = 0;
        int to = 0;
        if (count > 0) {
            const auto first = layoutAttributesForItemAtIndexPath({section, 0});
            const auto last = layoutAttributesForItemAtIndexPath({section, count - 1});
            if (!first || !last) continue;
            from = first->frame.top() - height;
            to = last->frame.top() + last->frame.height() - height;
        } else {
            // A month without days has nothing to pin over: its header keeps
            // between its own place and its footer.
            const auto footer = layoutAttributesForSupplementaryView(Kind::SectionFooter, {section, 0});
            if (!footer) continue;
            from = a.frame.top();
            to = footer->frame.top() + footer->frame.height() - height;
        }
        a.frame.moveTop(std::min(std::max(top, from), to));
        a.zIndex = kPinnedZIndex;
    }
    return answer;
}

}  // namespace mirvale
