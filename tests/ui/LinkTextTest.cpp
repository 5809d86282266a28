/*
 * Checks how the application hands links to its delegate: arguments reach a delegate that
 * overrides openURLText exactly as written, and a delegate that overrides only openURL still
 * receives the link as a URL.
 */
#include <gtest/gtest.h>

#include "ui/Application.h"

namespace {

struct TextDelegate : ui::ApplicationDelegate {
    QStringList texts;
    bool openURLText(ui::Application&, const QString& link) override {
        texts << link;
        return link.startsWith("mirvale");
    }
};

struct UrlDelegate : ui::ApplicationDelegate {
    QStringList urls;
    bool openURL(ui::Application&, const QUrl& url) override {
        urls << url.toString();
        return true;
    }
};

}  // namespace

// A link reaches the delegate as it was written: QUrl would fold the host to
// lower case and refuse an escaped "?" there.
TEST(LinkText, ArgumentsArriveUnparsed) {
    auto owned = std::make_unique<TextDelegate>();
    TextDelegate* d = owned.get();
    // The application takes the delegate; d stays a raw pointer into it so the test can read what
    // it recorded.
    ui::Application app(std::move(owned));
    const QStringList links{"mirvale://webView", "mirvale://webView%3Fa%3D1", "mirvale://a+b%2Bc"};
    // Four arguments but a count of three: --x is not one of the links, and each link reaches the
    // delegate unchanged and in order.
    EXPECT_EQ(app.openURLsFromArguments(QStringList{"--x"} + links), 3);
    EXPECT_EQ(d->texts, links);
    EXPECT_FALSE(app.openURLText("other://x"));
    EXPECT_FALSE(app.openURLText(""));
}

TEST(LinkText, DelegatesWithoutTheTextFormStillGetTheUrl) {
    auto owned = std::make_unique<UrlDelegate>();
    UrlDelegate* d = owned.get();
    ui::Application app(std::move(owned));
    EXPECT_TRUE(app.openURLText("mirvale://previous"));
    EXPECT_EQ(d->urls, QStringList{"mirvale://previous"});
}
