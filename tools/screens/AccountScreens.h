#pragma once

namespace ui {
class ViewController;
}

namespace screens {

// The doctor's articles over the personal centre, as "我的文章" opens them
// (the signed-in doctor's; empty without one).
ui::ViewController* makeArticles();
// The first demo article's page over that list, titled "文章".
ui::ViewController* makeNewsDetail();
// The personal information editor over the personal centre, as its head row
// opens it (the signed-in doctor's values; empty rows without one).
ui::ViewController* makePersonalInformation();

}  // namespace screens
