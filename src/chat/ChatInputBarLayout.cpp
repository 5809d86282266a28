/*
 * Supplies the app's layout step for every chat input bar: install registers layout with the bar
 * class. layout then drops the voice and emoji buttons, places the background, the more button,
 * the text view and the voice-record button in one row, and fills the more panel. Positions derive
 * from the bar's width and fixed height, using right()+1 and bottom()+1 because QRect's right and
 * bottom edges are inclusive.
 */
#include "chat/ChatInputBarLayout.h"

#include "chat/ChatTexts.h"
#include "chatkit/InputBar.h"
#include "chatkit/MorePanel.h"
#include "ui/Button.h"
#include "ui/TextView.h"

namespace mirvale {

void ChatInputBarLayout::install() { chatkit::InputBar::setLayoutStep(&ChatInputBarLayout::layout); }

void ChatInputBarLayout::layout(chatkit::InputBar& bar) {
    bar.removeVoiceButton();
    bar.removeEmojiButton();

    // The bar's row: the more panel, when shown, lies below it.
    const QRect background(0, 0, bar.width(), chatkit::InputBar::kBarHeight);
    bar.backgroundView()->setGeometry(background);

    // A square button pinned to the row's bottom-left. With a bar height H, its top is H - 8 - 34
    // and its left edge is 5.
    const QRect more(background.left() + kMoreLeft, background.bottom() + 1 - kMoreBottom - kMoreSide, kMoreSide,
                     kMoreSide);
    bar.moreButton()->setGeometry(more);

    // The text view starts 5 px right of the button's outer edge, which is 5 + 34 + 5 = 44 from
    // the bar's left.
    const int textLeft = more.right() + 1 + kTextGap;
    const int textRight = background.right() + 1 - kTextRight;
    const int textTop = background.top() + kTextTop;
    const int textBottom = background.bottom() + 1 - kTextBottom;
    // The width is clamped at 0 for very narrow bars, and the height stays at least 37 even when
    // the row leaves less room.
    const QRect text(textLeft, textTop, std::max(0, textRight - textLeft),
                     std::max(kTextMinHeight, textBottom - textTop));
    bar.textView()->setGeometry(text);
    // The record button covers the text view's area, 5 px larger on every side.
    bar.voiceRecordButton()->setGeometry(text.adjusted(-kRecordOutset, -kRecordOutset, kRecordOutset, kRecordOutset));

    const QStringList titles{QString::fromUtf8(chattexts::kMoreCameraTitle),
                             QString::fromUtf8(chattexts::kMorePhotoTitle)};
    const QStringList images{QString::fromUtf8(chattexts::kMoreCameraImage),
                             QString::fromUtf8(chattexts::kMorePhotoImage)};
    chatkit::MorePanel* panel = bar.morePanel();
    // Items are set only when they differ, so repeated layout passes leave an unchanged panel
    // alone.
    if (panel->titles() != titles || panel->imageNames() != images) panel->setItems(titles, images);
}

}  // namespace mirvale
