#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The toolkit on its own, in the app's colours: two tabs, the first a
// navigation stack whose screen is a long table.
ui::ViewController* makeToolkitSample();

}  // namespace screens
