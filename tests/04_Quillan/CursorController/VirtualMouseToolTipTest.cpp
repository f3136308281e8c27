// Tool tips of a virtual mouse on the virtual clock: when they open, where they stand, how their
// text is laid out, and when they close.

#include "VirtualMouseTestSupport.h"

#include <QFontMetricsF>

using namespace mouse_test;

namespace {

// One window fills the screen and its two views meet at x 960, so a horizontal move is enough to
// change the target and with it the tip's text.
class VirtualMouseToolTipTest : public VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        window = shownWindow({"ZAMWindow"}, Rect(0, 0, 1920, 1080));
        left = &viewIn(*window, "left", Rect(0, 0, 960, 1080));
        right = &viewIn(*window, "right", Rect(960, 0, 960, 1080));
        left->tooltip = "Pen";
        right->tooltip = "Eraser";
        mouse = &pen();
    }

    // Moves the pen to a screen point.
    void hover(Point screen) { mouse->move(display(screen), 0); }

    // Asks the mouse anew on each call, since the tip's window comes and goes between the checks.
    const platform::Window* tip() const { return mouse->toolTipWindow() ? &mouse->toolTipWindow()->window() : nullptr; }

    std::shared_ptr<platform::Window> window;
    FakeView* left = nullptr;
    FakeView* right = nullptr;
    ZAMVirtualHIDMouse* mouse = nullptr;
};

} // namespace

TEST_F(VirtualMouseToolTipTest, TipOpensHalfASecondAfterHoverAndATenthWhileAnotherIsOpen)
{
    hover(Point(400, 500));
    advance(499ms);
    EXPECT_EQ(tip(), nullptr);
    advance(1ms);
    ASSERT_NE(tip(), nullptr);
    EXPECT_TRUE(tip()->isVisible());
    EXPECT_EQ(mouse->toolTipWindow()->text(), "Pen");
    // Moving over the same view with the same tip keeps it.
    hover(Point(410, 500));
    EXPECT_NE(tip(), nullptr);

    // Changing the view closes the open tip at once. Because one was open, the next needs 100 ms
    // and not 500.
    hover(Point(1400, 500));
    EXPECT_EQ(tip(), nullptr);
    advance(99ms);
    EXPECT_EQ(tip(), nullptr);
    advance(1ms);
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(mouse->toolTipWindow()->text(), "Eraser");

    // Any delivery closes it.
    mouse->leftDown(display(Point(1400, 500)), 0);
    EXPECT_EQ(tip(), nullptr);
}

// The tip's left edge is at the pen and its top 20 points below it. At x 1915 it would cross the
// right edge and is moved left to end at 1920. At y 10 there is no room below, so it stands above
// the pen with its bottom at 30.
TEST_F(VirtualMouseToolTipTest, TipStandsBelowRightOfThePenAndStaysOnTheScreen)
{
    struct Case {
        Point pen;
        bool nearRightEdge;
        bool nearBottom;
    };
    for (const Case c : {Case {Point(400, 500), false, false}, Case {Point(1915, 500), true, false},
             Case {Point(400, 10), false, true}, Case {Point(1915, 5), true, true}}) {
        mouse->hideToolTip();
        // Enters one point higher first. The expected frame is worked out from the second
        // position, so the tip has to follow the pen and not the point where the hover began.
        hover(Point(c.pen.x, c.pen.y + 1));
        hover(c.pen);
        advance(600ms);
        ASSERT_NE(tip(), nullptr) << describe(c.pen);
        const Rect frame = tip()->frame();
        EXPECT_EQ(frame.minX(), c.nearRightEdge ? 1920 - frame.width() : c.pen.x) << describe(c.pen);
        EXPECT_EQ(frame.minY(), c.nearBottom ? c.pen.y + 20 : c.pen.y - 20 - frame.height()) << describe(c.pen);
        EXPECT_EQ(tip()->level(), window->level() + 1);
    }
}

// The expected size is measured with the tip's own font, so the test does not depend on the fonts
// installed. The tolerance of 1/32 is two of Qt's layout steps.
TEST_F(VirtualMouseToolTipTest, ShortWordGivesAWindowEightWiderAndFourHigherThanItsLine)
{
    hover(Point(400, 500));
    advance(500ms);
    ASSERT_NE(tip(), nullptr);
    const QFontMetricsF metrics(ZAMToolTipWindow::toolTipFont());
    const double lineWidth = metrics.horizontalAdvance(QStringLiteral("Pen"));
    const double lineHeight = metrics.height() + ZAMToolTipWindow::kLineSpacing;
    // Qt lays text out in 1/64 points.
    EXPECT_NEAR(tip()->frame().width(), lineWidth + 8, 1.0 / 32);
    EXPECT_NEAR(tip()->frame().height(), lineHeight + 4, 1.0 / 32);
    EXPECT_TRUE(tip()->ignoresMouseEvents());
    EXPECT_DOUBLE_EQ(tip()->alphaValue(), 0.92);
    // Grey behind the text.
    const QImage picture = mouse->toolTipWindow()->picture();
    const QColor grey = ZAMToolTipWindow::lightGrayColor().toQColor();
    EXPECT_NEAR(picture.pixelColor(1, 1).red(), grey.red(), 1);
    EXPECT_NEAR(picture.pixelColor(1, 1).blue(), grey.blue(), 1);
}

TEST_F(VirtualMouseToolTipTest, LongTipWrapsAt200Points)
{
    const std::string text = "Draws a free-hand line with the pen's width and colour; press twice to open the "
                             "pen settings of this pen\nSecond paragraph";
    platform::Size size;
    const auto lines = ZAMToolTipWindow::linesFromText(text, size);
    // At least two lines from the wrapped first paragraph plus the second one, which a line break
    // in the text keeps on its own line.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Second paragraph");
    const QFontMetricsF metrics(ZAMToolTipWindow::toolTipFont());
    for (const std::string& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), 200.0) << line;
    EXPECT_LE(size.width, 200.0);
    // Shows that lines are filled close to the limit before they break.
    EXPECT_GT(size.width, 150.0);
    // Rounding can add up per line, so the tolerance grows with their number: 4 lines allow 0.125.
    EXPECT_NEAR(size.height, lines.size() * (metrics.height() + 5), lines.size() / 32.0);

    left->tooltip = text;
    hover(Point(400, 500));
    advance(500ms);
    ASSERT_NE(tip(), nullptr);
    const std::string shown = mouse->toolTipWindow()->text();
    // The shown text has the wrapping written into it as line breaks, one fewer than there are
    // lines, and not just the single break of the source text.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), static_cast<long>(lines.size() - 1));
    EXPECT_DOUBLE_EQ(tip()->frame().width(), size.width + 8);
}

TEST_F(VirtualMouseToolTipTest, ClosingTheOwnerWindowClosesTheTip)
{
    hover(Point(400, 500));
    advance(500ms);
    ASSERT_NE(tip(), nullptr);
    window->close();
    EXPECT_EQ(mouse->toolTipWindow(), nullptr);
    // A tip whose window was hidden before it fired opens nothing.
    window->orderFront();
    // Moves to the other view so that a new tip is pending when the window is hidden; the 600 ms
    // then cover either opening delay.
    hover(Point(1400, 500));
    window->orderOut();
    advance(600ms);
    EXPECT_EQ(mouse->toolTipWindow(), nullptr);
}

TEST_F(VirtualMouseToolTipTest, EmptyTipOpensNoWindow)
{
    left->tooltip = "";
    hover(Point(400, 500));
    // Twice the usual delay, so a tip that was merely late would be noticed too.
    advance(1s);
    EXPECT_EQ(tip(), nullptr);
}

TEST_F(VirtualMouseToolTipTest, TargetDestroyedBeforeTheTipFiresOpensNothing)
{
    hover(Point(400, 500));
    // Destroys the view while its tip is pending; when the delay ends, the mouse must not ask it
    // for its text.
    views.clear();
    advance(1s);
    EXPECT_EQ(tip(), nullptr);
}

// These calls take screen points, which the mouse stores flipped: 1080 - 200 = 880. Leaving a view
// closes the tip only if the tip belongs to that view, so the exit from right changes nothing, and
// a move over no view starts no new tip.
TEST_F(VirtualMouseToolTipTest, SystemMouseHoverShowsAndHidesTheTip)
{
    mouse->systemMouseEntered(left, Point(300, 200));
    EXPECT_EQ(mouse->penLocation(), Point(300, 880));
    advance(500ms);
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(mouse->toolTipWindow()->text(), "Pen");
    mouse->systemMouseExited(right, Point(1000, 200));
    EXPECT_NE(tip(), nullptr);
    mouse->systemMouseExited(left, Point(300, 200));
    EXPECT_EQ(tip(), nullptr);
    mouse->systemMouseMoved(nullptr, Point(300, 200));
    advance(1s);
    EXPECT_EQ(tip(), nullptr);
}
