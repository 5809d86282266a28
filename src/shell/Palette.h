#pragma once

#include <QColor>

// The app's shared colours. A colour only one screen uses stays a
// static constexpr member of that screen's class.
namespace mirvale::palette {

inline constexpr QColor kBrandBlue{76, 155, 255};   // bars, filled buttons, the controls' tint
inline constexpr QColor kBackTint{255, 72, 0};      // the back arrow
inline constexpr QColor kScreenGrey{238, 238, 238}; // behind a screen's content
inline constexpr QColor kFormGrey{242, 242, 242};   // behind a form's rows
inline constexpr QColor kTextDark{51, 51, 51};      // titles and labels
inline constexpr QColor kTextGrey{136, 136, 136};   // secondary sentences

}  // namespace mirvale::palette
