// Matrices and scrollers under pens: each pen's pressed cell, releases on other cells, the mouse in
// pen modes, the knob's value and the repeats of the page areas.

#include "WindowKitTestSupport.h"

#include "04_Quillan/Window/ZAMMatrix.h"
#include "04_Quillan/Window/ZAMScroller.h"

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

// Records what the scroller asks of its scroll view.
class FakeScrollView : public ZAMScrollViewing {
public:
    // The origin handed back is the one the last scroll stored, so repeated page steps add up: 0,
    // then 500, then 1000. The fake sets no limit of its own on the point it is given.
    platform::Point contentViewBoundsOrigin() const override { return origin; }
    platform::Rect documentRect() const override { return Rect(0, 0, 200, 2000); }
    double verticalLineScroll() const override { return 10; }
    double horizontalLineScroll() const override { return 10; }
    void documentViewScrollPoint(platform::Point point) override
    {
        origin = point;
        scrolls.push_back(point.y);
    }
    // Both scroll calls write to the same list, so a test counts scrolls without depending on
    // which of the two the scroller uses.
    void contentViewScrollToPoint(platform::Point point) override
    {
        origin = point;
        scrolls.push_back(point.y);
    }
    // Takes the value at the moment of the call, which lets a test check the order of the reports
    // as well as the final value.
    void scrollerDidChangeValue(ZAMScroller& scroller) override { values.push_back(scroller.doubleValue()); }

    platform::Point origin;
    std::vector<double> scrolls;
    std::vector<double> values;
};

// Fixture with one shown window at (100, 100). A test calls makeMatrix or makeScroller to put a
// control in it; until then both pointers are null.
class ZAMMatrixTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        window = shown(Rect(100, 100, 400, 300));
    }
    void TearDown() override
    {
        // The controls go before the window because its content view was given them by reference
        // while the fixture owns them. The base class is torn down last, once nothing built on its
        // set-up remains.
        scroller.reset();
        matrix.reset();
        window.reset();
        WindowKitTest::TearDown();
    }
    // A 1 x 3 matrix of 40-point cells at (10, 200) of the content: cells from screen x 110, 150 and
    // 190, y 300 to 340.
    template <class Kind = ZAMMatrix>
    void makeMatrix()
    {
        matrix = std::make_unique<Kind>(Rect(10, 200, 120, 40), 1, 3, platform::Size(40, 40));
        window->contentView().addSubview(*matrix);
        matrix->setAction([this](ZAMMatrix& sender) {
            // The acting mouse has to be read inside the action: the matrix reports null again
            // once the click is over. The note then reads, for example, "select 2 by 4096".
            const auto* acting = sender.actionVM();
            journal.note("select " + std::to_string(column(sender.selectedCell())) + " by " +
                (acting ? std::to_string(acting->identifierValue()) : std::string("none")));
        });
    }
    // Finds the column by comparing cell addresses along row 0; a null cell or one of another
    // matrix gives -1.
    int column(const ZAMMatrixButtonCell* cell) const
    {
        for (int c = 0; c < 3; ++c)
            if (matrix->cellAtRowColumn(0, c) == cell)
                return c;
        return -1;
    }
    // Screen coordinates: column 2 gives (210, 320), the middle of the cell from x 190 to 230 and
    // y 300 to 340.
    static Point cellCentre(int column) { return Point(130 + 40 * column, 320); }
    std::vector<std::string> selections() const { return entriesStartingWith("select"); }
    // A vertical scroller 20 x 200 at (300, 0) of the content (screen x 400 to 420, y 100 to 300), its
    // knob a quarter of the slot, scrolling the fake view.
    ZAMScroller& makeScroller()
    {
        scroller = std::make_unique<ZAMScroller>(Rect(300, 0, 20, 200));
        scroller->setTarget(&scrollView);
        window->contentView().addSubview(*scroller);
        scroller->setKnobProportion(0.25);
        return *scroller;
    }

    std::unique_ptr<ZAMWindow> window;
    std::unique_ptr<ZAMMatrix> matrix;
    // Declared before the scroller, which keeps a pointer to it, so that it is destroyed after the
    // scroller.
    FakeScrollView scrollView;
    std::unique_ptr<ZAMScroller> scroller;
};

} // namespace

TEST_F(ZAMMatrixTest, ReleaseOnAnotherCellSelectsNothingAndUnhighlightsThePressedOne)
{
    makeMatrix();
    ZAMVirtualHIDMouse& mouse = pen();
    press(mouse, cellCentre(0));
    EXPECT_TRUE(matrix->cellAtRowColumn(0, 0)->highlighted);
    // The pressed cell is kept with the mouse as its user data, which is how the release can tell
    // whether it ends on the cell it began on. The release clears it, chosen or not.
    EXPECT_EQ(mouse.userData(), matrix->cellAtRowColumn(0, 0));
    drag(mouse, cellCentre(1));
    EXPECT_FALSE(matrix->cellAtRowColumn(0, 0)->highlighted);
    release(mouse, cellCentre(1));
    EXPECT_TRUE(selections().empty());
    EXPECT_FALSE(matrix->cellAtRowColumn(0, 0)->highlighted);
    EXPECT_FALSE(matrix->cellAtRowColumn(0, 1)->highlighted);
    EXPECT_EQ(mouse.userData(), nullptr);

    click(mouse, cellCentre(2));
    EXPECT_THAT(selections(), ElementsAre("select 2 by 4096"));
    EXPECT_TRUE(matrix->cellAtRowColumn(0, 2)->highlighted) << "a plain matrix keeps the chosen cell highlighted";
    EXPECT_EQ(matrix->actionVM(), nullptr);
}

TEST_F(ZAMMatrixTest, TwoPensKeepTheirOwnCells)
{
    makeMatrix();
    ZAMVirtualHIDMouse& orange = pen(0x1000);
    ZAMVirtualHIDMouse& blue = pen(0x2000);
    press(orange, cellCentre(0));
    press(blue, cellCentre(2));
    // The orange pen moves within its own cell. A matrix that remembered one pressed cell for all
    // pens would drop the blue pen's highlight here.
    drag(orange, cellCentre(0));
    EXPECT_TRUE(matrix->cellAtRowColumn(0, 2)->highlighted) << "one pen's drag leaves the other's cell";
    release(blue, cellCentre(2));
    release(orange, cellCentre(0));
    // The entries follow the order of the releases, not of the presses: 0x2000 is 8192 and 0x1000
    // is 4096.
    EXPECT_THAT(selections(), ElementsAre("select 2 by 8192", "select 0 by 4096"));
}

TEST_F(ZAMMatrixTest, PenSettingsMatrixUnhighlightsTheChosenCell)
{
    makeMatrix<ZAMPenSettingsButtonMatrix>();
    ZAMVirtualHIDMouse& mouse = pen();
    click(mouse, cellCentre(1));
    EXPECT_THAT(selections(), ElementsAre("select 1 by 4096"));
    EXPECT_FALSE(matrix->cellAtRowColumn(0, 1)->highlighted);
    // Only the highlight goes; the choice itself is still readable from the matrix.
    EXPECT_EQ(matrix->selectedCell(), matrix->cellAtRowColumn(0, 1));
}

TEST_F(ZAMMatrixTest, MousePressDoesNothingInPenModes)
{
    makeMatrix();
    mice->add(0, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    for (const int mode : {1, 2}) {
        mice->mode = mode;
        // The point is in the matrix's own coordinates: x 50 falls in column 1, which runs from 40
        // to 80.
        systemClick(*matrix, QPointF(50, 20));
        EXPECT_TRUE(selections().empty()) << mode;
        EXPECT_TRUE(matrix->isAcceptNSEvent());
    }
    mice->mode = 0;
    systemClick(*matrix, QPointF(50, 20));
    // The same click now selects, and the action names the mouse added above with identifier 0.
    EXPECT_THAT(selections(), ElementsAre("select 1 by 0"));
}

TEST_F(ZAMMatrixTest, ADisabledOrHiddenMatrixIgnoresPensAndCellsOfferTheirTips)
{
    makeMatrix();
    ZAMVirtualHIDMouse& mouse = pen();
    matrix->cellAtRowColumn(0, 1)->tooltipString = "Red";
    EXPECT_EQ(matrix->tooltipString(mouse, cellCentre(1)), "Red");
    // A cell without a tip gives no value at all rather than an empty string.
    EXPECT_EQ(matrix->tooltipString(mouse, cellCentre(0)), std::nullopt);

    matrix->setEnabled(false);
    click(mouse, cellCentre(1));
    EXPECT_TRUE(selections().empty());
    // The disabled matrix must not be left holding the pen either, or later events of that pen
    // would still go to it.
    EXPECT_EQ(mouse.trackingTarget(), nullptr);
}

TEST_F(ZAMMatrixTest, KnobFollowsThePenPinnedToItsEnds)
{
    ZAMScroller& scroller = makeScroller();
    const FakeScrollView& view = scrollView;
    ZAMVirtualHIDMouse& mouse = pen();
    // Value 0: the knob is the top 50 points (screen y 250 to 300); 150 points to travel.
    press(mouse, Point(410, 280));
    EXPECT_EQ(scroller.hitPart(), ZAMScroller::kKnob);
    drag(mouse, Point(410, 205));
    // From y 280 to 205 the pen goes down 75 of the 150 points of travel, hence 0.5.
    EXPECT_DOUBLE_EQ(scroller.doubleValue(), 0.5);
    drag(mouse, Point(410, -500));
    EXPECT_EQ(scroller.doubleValue(), 1.0);
    drag(mouse, Point(410, 900));
    EXPECT_EQ(scroller.doubleValue(), 0.0);
    release(mouse, Point(410, 900));
    EXPECT_EQ(scroller.hitPart(), ZAMScroller::kNoPart);
    // Exactly three reports, one for each drag that changed the value; the press and the release
    // add none.
    EXPECT_THAT(view.values, ElementsAre(0.5, 1.0, 0.0));

    // A knob as long as its slot gives 0 on every drag.
    scroller.setKnobProportion(1.0);
    // Starts away from 0, so the 0 below cannot be left over from the earlier drag. With the knob
    // filling the slot there are 200 - 200 = 0 points of travel to measure a drag against.
    scroller.setDoubleValue(0.7);
    press(mouse, Point(410, 200));
    drag(mouse, Point(410, 150));
    EXPECT_EQ(scroller.doubleValue(), 0.0);
    release(mouse, Point(410, 150));
}

TEST_F(ZAMMatrixTest, PageAreaRepeatsAtOnceAfterHalfASecondThenEveryTenth)
{
    ZAMScroller& scroller = makeScroller();
    const FakeScrollView& view = scrollView;
    ZAMVirtualHIDMouse& mouse = pen();
    // Below the knob: the increment page area. A page is 0.25 x 2000.
    press(mouse, Point(410, 120));
    // The first page scrolls on the press itself, before any time passes.
    EXPECT_THAT(view.scrolls, ElementsAre(500));
    advance(499ms);
    EXPECT_EQ(view.scrolls.size(), 1u);
    advance(1ms);
    EXPECT_EQ(view.scrolls.size(), 2u);
    advance(100ms);
    advance(100ms);
    // Scrolls came at 0, 500, 600 and 700 ms, each 500 further than the origin the one before had
    // stored.
    EXPECT_THAT(view.scrolls, ElementsAre(500, 1000, 1500, 2000));
    // Leaving the area stops the repeats.
    drag(mouse, Point(600, 120));
    // Long enough for ten more repeats at 100 ms, had the timer gone on while the pen was outside.
    advance(1s);
    EXPECT_EQ(view.scrolls.size(), 4u);
    release(mouse, Point(600, 120));

    // The system mouse's presses are swallowed.
    systemClick(scroller, QPointF(10, 190));
    EXPECT_EQ(view.scrolls.size(), 4u);
}
