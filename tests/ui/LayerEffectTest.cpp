// A turned widget draws past its own rectangle: whatever it drew there on an
// earlier frame must go when it turns, moves or leaves, also over opaque
// widgets and where the window cuts it off.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "ui/Animation.h"
#include "ui/LayerEffect.h"
#include "ui/TimeSource.h"

namespace {

class FilledView : public QWidget {
public:
    FilledView(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// A phone-sized window: an opaque screen, and a white card above it with a
// button row of its own, parked above the window.
struct TurnedCardScene {
    QWidget window;
    FilledView screen{&window, Qt::darkGray};
    FilledView card{&window, Qt::white};
    FilledView buttons{&card, Qt::white};

    TurnedCardScene() {
        window.resize(375, 667);
        screen.setGeometry(window.rect());
        screen.setAttribute(Qt::WA_OpaquePaintEvent);
        card.setGeometry(30, -310, 315, 300);
        buttons.setGeometry(8, 255, 300, 38);
        window.show();
        paint();
    }
    static void paint() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void moveCardCentre(double y) {
        QRect frame = card.geometry();
        frame.moveTop(qRound(y - frame.height() / 2.0));
        card.setGeometry(frame);
    }
    // Pixels the window shows that a fresh drawing of it would not.
    int leftovers() {
        const QImage shown =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), fresh.size());
        int count = 0;
        for (int y = 0; y < std::min(shown.height(), fresh.height()); ++y)
            for (int x = 0; x < std::min(shown.width(), fresh.width()); ++x)
                count += shown.pixel(x, y) != fresh.pixel(x, y);
        return count;
    }
};

struct TurnCase {
    const char* name;
    std::function<void(TurnedCardScene&)> start;
};

void PrintTo(const TurnCase& turn, std::ostream* out) { *out << turn.name; }

class LayerEffectTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(LayerEffectTurn, LeavesNothingOfEarlierFramesOnTheWindow) {
    ui::ManualTimeSource time;
    TurnedCardScene scene;
    scene.card.show();
    scene.card.raise();
    GetParam().start(scene);
    scene.paint();
    bool drawnTurned = false;
    for (int frame = 0; frame < 200; ++frame) {
        time.advance(ui::Duration(16667));
        scene.paint();
        drawnTurned = drawnTurned || !qFuzzyIsNull(ui::Animation::rotation(&scene.card));
    }
    ASSERT_TRUE(drawnTurned);
    EXPECT_EQ(ui::Animation::rotation(&scene.card), 0.0);
    EXPECT_EQ(scene.leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerEffectTurn,
    ::testing::Values(
        // Standing still in the middle, only its turn changes.
        TurnCase{"TurningBackInPlace",
                 [](TurnedCardScene& s) {
                     s.moveCardCentre(333.5);
                     ui::Animation::setRotation(&s.card, -45);
                     TurnedCardScene::paint();
                     ui::Animation::animateRotation(&s.card, 0, ui::seconds(0.3));
                 }},
        // Dropping in on a bouncy spring, it swings past the window's bottom
        // edge while still turned, then settles in the middle.
        TurnCase{"DroppingInPastTheBottomEdge",
                 [](TurnedCardScene& s) {
                     const double from = -667, to = 333.5;
                     s.moveCardCentre(from);
                     ui::Animation::runSpring(&s.card, QStringLiteral("position"), {20, 10},
                                              [&s, from, to](double p) { s.moveCardCentre(from + (to - from) * p); });
                     ui::LayerEffect::Shadow shadow;
                     shadow.opacity = 0.8;
                     shadow.radius = 10;
                     ui::LayerEffect::of(&s.card)->setShadow(shadow);
                     ui::Animation::setOpacity(&s.card, 0.5);
                     ui::Animation::animateOpacity(&s.card, 1.0, ui::seconds(0.25));
                     ui::Animation::setRotation(&s.card, -45);
                     ui::Animation::animateRotation(&s.card, 0, ui::seconds(0.3));
                 }}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return uitest::caseName(info.param.name); });

TEST(LayerEffect, AShadowFallsAroundTheShapeAndTurnsAndFadesWithIt) {
    QWidget screen;
    screen.resize(200, 200);
    FilledView ground(&screen, Qt::white);
    ground.setGeometry(screen.rect());
    FilledView card(&screen, Qt::white);
    card.setGeometry(50, 50, 100, 100);
    ui::LayerEffect::Shadow shadow;
    shadow.opacity = 0.8;
    shadow.radius = 10;
    ui::LayerEffect::of(&card)->setShadow(shadow);
    const auto greyAt = [&](int x, int y) { return qGray(screen.grab().toImage().pixel(x, y)); };
    const QPoint above(100, 48), below(100, 151), left(48, 100), far(100, 20), inside(100, 100);

    // Cast 3 points up unless told otherwise: darker above than below, the
    // card itself and what lies far off untouched.
    EXPECT_EQ(greyAt(inside.x(), inside.y()), 255);
    EXPECT_EQ(greyAt(far.x(), far.y()), 255);
    EXPECT_LT(greyAt(left.x(), left.y()), 255);
    const int aboveGrey = greyAt(above.x(), above.y());
    EXPECT_LT(aboveGrey, greyAt(below.x(), below.y()));

    // Turned upside down, the shadow falls below.
    ui::Animation::setRotation(&card, 180);
    EXPECT_GT(greyAt(above.x(), above.y()), greyAt(below.x(), below.y()));
    EXPECT_EQ(greyAt(inside.x(), inside.y()), 255);

    // Half see-through, so is its shadow; without its opacity there is none.
    ui::Animation::setRotation(&card, 0);
    ui::Animation::setOpacity(&card, 0.5);
    EXPECT_GT(greyAt(above.x(), above.y()), aboveGrey);
    EXPECT_LT(greyAt(above.x(), above.y()), 255);
    ui::Animation::setOpacity(&card, 1.0);
    shadow.opacity = 0;
    ui::LayerEffect::of(&card)->setShadow(shadow);
    EXPECT_EQ(greyAt(above.x(), above.y()), 255);
    EXPECT_FALSE(card.graphicsEffect()->isEnabled());
}

}  // namespace
