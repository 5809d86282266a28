/*
 * Drives single controls through real Qt input and checks what they report. It covers the text
 * view's edit filter with typing, backspace, paste and input-method composition; label heights
 * with line spacing and line limits; button titles per state, image insets and a secure number
 * field; segmented, picker and date picker selection; image content modes; and scroll view paging
 * and its indicator. Tests that need offsets to settle at once turn ScrollView animations off and
 * back on at the end, since that setting is static and shared. LimitedTextView wraps a TextView
 * whose filter records each edit it is asked about.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "support/Wait.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace {

// A text view limited to `limit` characters the way the app's input screens
// limit theirs: below the limit anything goes, at the limit only deletions.
struct LimitedTextView {
    ui::TextView view;
    // The length checked by the filter, measured before the edit.
    int limit;
    // Each edit the filter was asked about: the replaced range and the new text.
    std::vector<std::pair<ui::TextView::Range, QString>> asked;
    // Counts only edits that were let through.
    int changes = 0;

    explicit LimitedTextView(int limit) : limit(limit) {
        view.setShouldChangeHandler([this](ui::TextView& v, ui::TextView::Range range, const QString& text) {
            asked.emplace_back(range, text);
            // Checks the length before the edit, so any insert is allowed while below the limit,
            // even one that goes past it; at the limit only deletions, which have empty text,
            // pass.
            return v.text().size() < this->limit || text.isEmpty();
        });
        view.setDidChangeHandler([this](ui::TextView&) { ++changes; });
    }
};

TEST(TextView, FilterSeesEachEditWithItsRangeAndCanRefuseIt) {
    LimitedTextView t(3);
    t.view.show();
    // a, b and c pass at lengths 0, 1 and 2; d is asked about at length 3 and refused, giving four
    // asks and three changes.
    QTest::keyClicks(&t.view, "abcd");
    EXPECT_EQ(t.view.text(), "abc");
    ASSERT_EQ(t.asked.size(), 4u);
    EXPECT_EQ(t.asked[2].first.location, 2);
    EXPECT_EQ(t.asked[2].second, "c");
    EXPECT_EQ(t.changes, 3);

    // Backspace is asked about as range (2, 1) with empty text, a deletion, so it passes.
    QTest::keyClick(&t.view, Qt::Key_Backspace);
    EXPECT_EQ(t.view.text(), "ab");
    EXPECT_EQ(t.asked.back().first.location, 2);
    EXPECT_EQ(t.asked.back().first.length, 1);
    EXPECT_TRUE(t.asked.back().second.isEmpty());

    // A paste is one edit with the whole pasted text.
    QApplication::clipboard()->setText("XYZ");
    // At length 2, below the limit 3, the whole three-letter paste is let in, giving 5 characters.
    t.view.paste();
    EXPECT_EQ(t.asked.back().second, "XYZ");
    EXPECT_EQ(t.view.text(), "abXYZ");  // allowed: below the limit when asked

    // Programmatic text is neither filtered nor notified.
    const size_t asked = t.asked.size();
    const int changes = t.changes;
    t.view.setText("hello");
    EXPECT_EQ(t.asked.size(), asked);
    EXPECT_EQ(t.changes, changes);
}

TEST(TextView, CompositionIsNotFilteredUntilCommitted) {
    // The limit is 2, so the commit below passes at length 1 and the later one is refused at
    // length 3.
    LimitedTextView t(2);
    t.view.show();
    t.view.setFocus();
    QTest::keyClicks(&t.view, "a");
    const size_t before = t.asked.size();

    // Preedit text shows as marked text and is not asked about.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QApplication::sendEvent(&t.view, &compose);
    EXPECT_TRUE(t.view.hasMarkedText());
    EXPECT_EQ(t.view.markedText(), "ni");
    QInputMethodEvent compose2(QStringLiteral("nihao"), {});
    QApplication::sendEvent(&t.view, &compose2);
    EXPECT_EQ(t.asked.size(), before);  // still composing: not asked
    EXPECT_EQ(t.view.text(), "a");

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你好"));
    // The commit is asked about once, at location 1 after "a", and passes because the length is
    // then 1.
    QApplication::sendEvent(&t.view, &commit);
    ASSERT_EQ(t.asked.size(), before + 1);
    EXPECT_EQ(t.asked.back().second, QStringLiteral("你好"));
    EXPECT_EQ(t.asked.back().first.location, 1);
    EXPECT_EQ(t.view.text(), QStringLiteral("a你好"));
    EXPECT_FALSE(t.view.hasMarkedText());

    // Now at the limit: a commit is refused and the composition ends cleanly.
    QInputMethodEvent compose3(QStringLiteral("ma"), {});
    // Length 3 is at the limit and the commit is not empty, so it is refused and the marked text
    // still ends.
    QApplication::sendEvent(&t.view, &compose3);
    QInputMethodEvent commit2;
    commit2.setCommitString(QStringLiteral("吗"));
    QApplication::sendEvent(&t.view, &commit2);
    EXPECT_EQ(t.view.text(), QStringLiteral("a你好"));
    EXPECT_FALSE(t.view.hasMarkedText());
}

TEST(Label, MeasuresWrappedTextWithLineSpacing) {
    QFont font;
    font.setPixelSize(15);
    const int lineHeight = QFontMetrics(font).height();
    // Empty text measures 0 and one short line one line height.
    EXPECT_EQ(ui::Label::textHeight(QString(), font, 200), 0);
    EXPECT_EQ(ui::Label::textHeight("short", font, 200), lineHeight);
    const QString longText = QString(QStringLiteral("请输入病情描述")).repeated(10);
    const int oneLine = ui::Label::textHeight(longText, font, 100000);
    const int wrapped = ui::Label::textHeight(longText, font, 100);
    EXPECT_EQ(oneLine, lineHeight);
    const int lines = wrapped / lineHeight;
    EXPECT_GT(lines, 5);
    // Spacing goes only between lines: lines - 1 gaps of 4.
    EXPECT_EQ(ui::Label::textHeight(longText, font, 100, 4), wrapped + 4 * (lines - 1));
    // "a\nb" is two lines with one gap of 2.
    EXPECT_EQ(ui::Label::textHeight("a\nb", font, 200, 2), 2 * lineHeight + 2);

    ui::Label label;
    label.setNumberOfLines(0);
    label.setAttributedText(longText, {font, Qt::gray, 4, Qt::AlignLeft | Qt::AlignTop});
    // Line count 0 means no limit, so the label measures like textHeight; with two lines it is two
    // line heights and one gap.
    EXPECT_EQ(label.heightForWidth(100), ui::Label::textHeight(longText, font, 100, 4));
    label.setNumberOfLines(2);
    EXPECT_EQ(label.heightForWidth(100), 2 * lineHeight + 4);
    EXPECT_EQ(label.textColor(), QColor(Qt::gray));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    // The label's full text is its accessible name.
    EXPECT_EQ(iface->text(QAccessible::Name), longText);
}

TEST(Button, TitlesPerStateFallBackToNormalAndNameTheButton) {
    ui::Button button(ui::Button::Type::Custom);
    button.setTitle("Save");
    // Only Normal and Selected have titles; other states fall back to Normal's.
    button.setTitle("Saved", ui::Button::State::Selected);
    button.setBackgroundColor(QColor(76, 155, 255));
    button.resize(100, 40);
    button.show();
    struct Case {
        bool enabled, down, selected;
        ui::Button::State state;
        QString title;
    };
    // Down and selected reports Highlighted but keeps the Selected title; disabled and selected
    // reports Disabled with the Normal title, since Disabled has none.
    const Case cases[] = {
        {true, false, false, ui::Button::State::Normal, "Save"},
        {true, true, false, ui::Button::State::Highlighted, "Save"},
        {true, false, true, ui::Button::State::Selected, "Saved"},
        {true, true, true, ui::Button::State::Highlighted, "Saved"},
        {false, false, true, ui::Button::State::Disabled, "Save"},
    };
    for (const Case& c : cases) {
        button.setEnabled(c.enabled);
        button.setDown(c.down);
        button.setSelected(c.selected);
        EXPECT_EQ(button.currentState(), c.state);
        EXPECT_EQ(button.currentTitle(), c.title);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), c.title);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->role(), QAccessible::Button);
    button.setEnabled(true);
    button.setDown(false);
    button.setSelected(false);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    const QImage shot = button.grab().toImage();
    // Pixel (3, 20) near the left edge shows the background colour.
    EXPECT_EQ(shot.pixelColor(3, 20), QColor(76, 155, 255));
}

TEST(Button, AnImagePushedPastAnEdgeByItsInsetsStaysWhole) {
    // The bar's personal-centre button: its image is moved 20 points left.
    ui::Button button(ui::Button::Type::Custom);
    button.setFixedSize(50, 45);
    QImage red(26, 26, QImage::Format_ARGB32);
    red.fill(Qt::red);
    button.setImage(red);
    // The -20 left inset would push the 26-wide image off the left edge of the 50-wide button; the
    // test expects all 26 red columns on row 22, the first at x 0.
    button.setImageEdgeInsets(QMargins(-20, 0, 20, 0));
    const QImage shot = button.grab().toImage();
    int columns = 0;
    for (int x = 0; x < shot.width(); ++x) columns += shot.pixelColor(x, 22) == QColor(Qt::red);
    EXPECT_EQ(columns, 26);
    EXPECT_EQ(shot.pixelColor(0, 22), QColor(Qt::red));  // as far left as it can go
}

TEST(TextField, ReturnSecureEntryAndNumberPadHint) {
    ui::TextField field;
    int returns = 0;
    field.setShouldReturnHandler([&](ui::TextField& f) {
        ++returns;
        // The handler ends editing and returns true; the text stays "1234".
        f.resignFirstResponder();
        return true;
    });
    field.setSecureTextEntry(true);
    field.setKeyboardType(ui::TextField::KeyboardType::NumberPad);
    field.show();
    QTest::keyClicks(&field, "1234");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(field.text(), "1234");
    EXPECT_TRUE(field.isSecureTextEntry());
    // The number-pad and secure settings become Qt input-method hints.
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhDigitsOnly);
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_NE(field.displayText(), "1234");  // not shown in clear
}

TEST(SegmentedControl, TapPicksASegmentAndNamesIt) {
    ui::SegmentedControl control({"One", "Two", "Three"});
    control.resize(300, 29);
    control.show();
    int changes = 0;
    control.setValueChangedHandler([&](ui::SegmentedControl&) { ++changes; });
    // A selection made by program does not call the handler.
    control.setSelectedSegmentIndex(0);
    EXPECT_EQ(changes, 0);
    // x 250 lies in the third third of 300, so segment 2 is picked; tapping it again changes
    // nothing.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(250, 10));
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(250, 10));
    EXPECT_EQ(changes, 1);  // same segment: no change
    // The selected segment's title is the accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&control)->text(QAccessible::Name), "Three");
}

struct Options : ui::PickerViewDataSource, ui::PickerViewDelegate {
    // Four rows, the first an empty title.
    QStringList rows{"", "Father", "Mother", "Child"};
    std::vector<std::pair<int, int>> picked;
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView&, int) override { return int(rows.size()); }
    QString titleForRow(ui::PickerView&, int row, int) override { return rows[row]; }
    void didSelectRow(ui::PickerView&, int row, int component) override { picked.emplace_back(row, component); }
};

TEST(PickerView, DragAndWheelSelectRowsAndTellTheDelegate) {
    ui::ScrollView::setAnimationsEnabled(false);
    Options options;
    ui::PickerView picker;
    picker.setDataSource(&options);
    picker.setDelegate(&options);
    picker.resize(320, 216);
    picker.show();
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);
    // With animation off, a program selection is at once and is not reported.
    picker.selectRow(2, 0, false);
    EXPECT_EQ(picker.selectedRowInComponent(0), 2);
    EXPECT_TRUE(options.picked.empty());  // a program's pick is not reported

    // Drag up by two rows.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(160, 150));
    // Dragging up two rows from row 2 would reach row 4, so it is clamped to row 3, the last, and
    // reported once.
    QTest::mouseMove(&picker, QPoint(160, 150 - ui::PickerView::kRowHeight));
    QTest::mouseMove(&picker, QPoint(160, 150 - 2 * ui::PickerView::kRowHeight));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(160, 150 - 2 * ui::PickerView::kRowHeight));
    EXPECT_EQ(picker.selectedRowInComponent(0), 3);  // clamped to the last row
    ASSERT_EQ(options.picked.size(), 1u);
    EXPECT_EQ(options.picked.back(), std::make_pair(3, 0));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&picker)->text(QAccessible::Name), "Child");

    // With two rows, the selection is clamped to row 1, the last.
    options.rows = {"A", "B"};
    picker.reloadAllComponents();
    EXPECT_EQ(picker.selectedRowInComponent(0), 1);
    ui::ScrollView::setAnimationsEnabled(true);
}

TEST(DatePicker, KeepsDaysValidAndWithinBounds) {
    ui::ScrollView::setAnimationsEnabled(false);
    ui::DatePicker picker;
    picker.setMinimumDate(QDate(1990, 1, 1));
    picker.setMaximumDate(QDate(2020, 12, 31));
    picker.setDate(QDate(2019, 1, 31));
    EXPECT_EQ(picker.date(), QDate(2019, 1, 31));
    int changes = 0;
    picker.setDateChangedHandler([&](ui::DatePicker&) { ++changes; });
    picker.resize(320, 216);
    picker.show();
    // Turn the month wheel one row down: 31 January becomes 28 February.
    QWheelEvent down(QPointF(160, 100), QPointF(160, 100), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(picker.pickerView(), &down);
    EXPECT_EQ(picker.date(), QDate(2019, 2, 28));
    // Component 2 holds the days, and February 2019 has 28, so the 31st becomes the 28th.
    EXPECT_EQ(picker.pickerView()->numberOfRowsInComponent(2), 28);
    EXPECT_EQ(changes, 1);
    // Dates outside the bounds are clamped to the nearer bound.
    picker.setDate(QDate(2030, 5, 5));
    EXPECT_EQ(picker.date(), QDate(2020, 12, 31));
    picker.setDate(QDate(1980, 5, 5));
    EXPECT_EQ(picker.date(), QDate(1990, 1, 1));
    ui::ScrollView::setAnimationsEnabled(true);
}

TEST(ImageView, ContentModesPlaceTheImage) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    ui::ImageView view(image);
    view.resize(100, 100);
    struct Case {
        ui::ImageView::ContentMode mode;
        QRectF rect;
    };
    // For the 200 × 100 image in a 100 × 100 view: fit scales by 0.5 to 100 × 50 at y 25; fill
    // scales by 1 to 200 × 100 at x -50; Center keeps it unscaled, also at x -50.
    const Case cases[] = {
        {ui::ImageView::ContentMode::ScaleToFill, QRectF(0, 0, 100, 100)},
        {ui::ImageView::ContentMode::ScaleAspectFit, QRectF(0, 25, 100, 50)},
        {ui::ImageView::ContentMode::ScaleAspectFill, QRectF(-50, 0, 200, 100)},
        {ui::ImageView::ContentMode::Center, QRectF(-50, 0, 200, 100)},
    };
    for (const Case& c : cases) {
        view.setContentMode(c.mode);
        EXPECT_EQ(view.imageRect(), c.rect) << int(c.mode);
    }
    view.setContentMode(ui::ImageView::ContentMode::ScaleToFill);
    // A radius of 50 on a 100 square rounds it to a circle, so the corner pixel (1, 1) is not red.
    view.setCornerRadius(50);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(1, 1), QColor(Qt::red));  // rounded away
}

TEST(ScrollView, PagingSettlesOnWholePages) {
    ui::ScrollView::setAnimationsEnabled(false);
    ui::ScrollView scroll;
    scroll.resize(300, 200);
    // 900 across by a 300 page makes three pages, numbered 0 to 2.
    scroll.setContentSize(QSize(900, 200));
    scroll.setPagingEnabled(true);
    scroll.show();
    QWidget* vp = scroll.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(250, 100));
    for (int x = 240; x >= 60; x -= 20) QTest::mouseMove(vp, QPoint(x, 100), 20);
    QTest::qWait(100);
    // A 190-point drag left with a pause before release settles on page 1 at offset 300.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(60, 100));
    EXPECT_EQ(scroll.contentOffset(), QPointF(300, 0));
    EXPECT_EQ(scroll.currentPage(), 1);
    // A short drag falls back to the page it started on.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(250, 100));
    for (int x = 240; x >= 200; x -= 20) QTest::mouseMove(vp, QPoint(x, 100), 20);
    QTest::qWait(100);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(scroll.currentPage(), 1);
    // Page 5 is past the end and is clamped to page 2, the last.
    scroll.scrollToPage(5, false);
    EXPECT_EQ(scroll.currentPage(), 2);  // the last page
    ui::ScrollView::setAnimationsEnabled(true);
}

}  // namespace

namespace {

TEST(ScrollView, IndicatorShowsWhileTheUserScrollsUnlessSwitchedOff) {
    ui::ScrollView scroll;
    scroll.resize(300, 200);
    scroll.setContentSize(QSize(300, 800));
    scroll.show();
    // The indicator exists only while the user scrolls, so none shows before the wheel event.
    EXPECT_EQ(scroll.verticalScrollIndicator(), nullptr);
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll.viewport(), &wheel);
    QWidget* bar = scroll.verticalScrollIndicator();
    ASSERT_NE(bar, nullptr);
    // In view are 200 of 800 points: 200 × 200 / 800 = 50, less 3, gives a bar 47 high.
    EXPECT_EQ(bar->height() + 3, 200 * 200 / 800);  // a quarter of the content is in view
    // The wheel scrolled down, so the bar has moved below its 3-point top margin.
    EXPECT_GT(bar->y(), 3);
    // It fades after a pause.
    ASSERT_TRUE(testsupport::waitUntil([&] { return scroll.verticalScrollIndicator() == nullptr; }));

    // Once switched off, the same wheel event makes no indicator.
    scroll.setShowsVerticalScrollIndicator(false);
    QApplication::sendEvent(scroll.viewport(), &wheel);
    EXPECT_EQ(scroll.verticalScrollIndicator(), nullptr);
}

}  // namespace
