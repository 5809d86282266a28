#pragma once

#include <QColor>

// The app's shared colours. A colour only one screen uses stays a
// static constexpr member of that screen's class.
namespace mirvale::palette {

inline constexpr QColor kBrandBlue{76, 155, 255};   // bars, filled buttons, the controls' tint
inline constexpr QColor kBackTint{255, 72, 0};      // the back arrow
inline constexpr QColor kScreenGrey{238, 238, 238}; // behind a screen's content
inline constexpr QColor kFormGrey{242, 242, 242};   // behind a form's rows, lists and input bars
inline constexpr QColor kLineGrey{176, 176, 176};   // separator lines and field borders
inline constexpr QColor kTextDark{51, 51, 51};      // titles and labels
inline constexpr QColor kTextSlate{56, 58, 69};     // list and consultation texts
inline constexpr QColor kTextGrey{136, 136, 136};   // secondary sentences
inline constexpr QColor kHintGrey{157, 158, 160};   // hints, times and values beside a label

}  // namespace mirvale::palette
