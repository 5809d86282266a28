#pragma once

class QWidget;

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

// The two-step reset's first screen (number and code, "下一步") over a root screen.
ui::ViewController* makeGetVerifyCode();
// The reset laid out on a scroll view, presented in a stack of its own over
// a root screen, so a successful reset closes it.
ui::ViewController* makeRetrieve();

// The introduction pages view on three sample pages with backgrounds, titles
// and descriptions (swipe-to-exit on: swiping past the last ends it).
QWidget* makeIntroPages();
// The first-run introduction: three full-screen pictures.
ui::ViewController* makeIntroPageScreen();

}  // namespace screens
