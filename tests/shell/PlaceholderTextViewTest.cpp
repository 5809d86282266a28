// The remark field's placeholder: shown only while the view is empty and has
// a placeholder, in the view's font unless given its own.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "shell/PlaceholderTextView.h"

using mirvale::PlaceholderTextView;

TEST(PlaceholderTextViewTest, ShowsOnlyWhileEmptyWithAPlaceholder) {
    PlaceholderTextView view;
    view.resize(300, 100);
    view.show();
    EXPECT_FALSE(view.isPlaceholderShown());
    view.setPlaceholder(QStringLiteral("如有，请填写备注"));
    EXPECT_TRUE(view.isPlaceholderShown());

    // Typed text hides it, deleting it all brings it back.
    view.setFocus();
    QTest::keyClicks(&view, QStringLiteral("ab"));
    EXPECT_EQ(view.text(), "ab");
    EXPECT_FALSE(view.isPlaceholderShown());
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.isPlaceholderShown());

    // Text set by the program counts too; an empty placeholder never shows.
    view.setText(QStringLiteral("x"));
    EXPECT_FALSE(view.isPlaceholderShown());
    view.setText(QString());
    EXPECT_TRUE(view.isPlaceholderShown());
    view.setPlaceholder(QString());
    EXPECT_FALSE(view.isPlaceholderShown());
}

TEST(PlaceholderTextViewTest, TakesTheViewsFontUntilGivenItsOwn) {
    PlaceholderTextView view;
    view.setPlaceholder(QStringLiteral("请输入"));
    auto* label = view.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->accessibleName(), "请输入");
    QFont big = view.font();
    big.setPixelSize(21);
    view.setFont(big);
    EXPECT_EQ(label->font().pixelSize(), 21);
    QFont own = view.font();
    own.setPixelSize(11);
    view.setPlaceholderFont(own);
    big.setPixelSize(25);
    view.setFont(big);
    EXPECT_EQ(label->font().pixelSize(), 11);
    view.setPlaceholderColor(Qt::red);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    // And it is drawn in that colour: some pixel of the hint is red.
    label->resize(label->sizeHint());
    const QImage drawn = label->grab().toImage();
    bool red = false;
    for (int y = 0; y < drawn.height() && !red; ++y)
        for (int x = 0; x < drawn.width() && !red; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(red);
}
