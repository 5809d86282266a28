#pragma once

namespace chatkit {
class InputBar;
}

namespace mirvale {

// The app's arrangement of the chat input bar: no voice and no emoji
// button, the more button at the left and the text view beside it, and the
// more panel's two items (camera, photos).
class ChatInputBarLayout {
public:
    static constexpr int kMoreLeft = 5;
    static constexpr int kMoreBottom = 8;
    // The more button's own height (the bar's button size); it is square.
    static constexpr int kMoreSide = 34;
    static constexpr int kTextGap = 5;
    static constexpr int kTextRight = 5;
    static constexpr int kTextTop = 6;
    static constexpr int kTextBottom = 6;
    static constexpr int kTextMinHeight = 37;
    static constexpr int kRecordOutset = 5;

    // Makes it the layout of every input bar.
    static void install();
    static void layout(chatkit::InputBar& bar);
};

}  // namespace mirvale
