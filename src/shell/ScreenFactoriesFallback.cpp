// The places whose own screens are not in the app yet.
#include "shell/ScreenFactories.h"

namespace mirvale {

std::unique_ptr<ui::ViewController> makePersonalCenterController() { return nullptr; }

}  // namespace mirvale
