// Where sub-panels and notifications open next to a button of the bar.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"

namespace toolbar_test {
namespace {

class ToolBarPlacementTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        ToolBarTest::SetUp();
        services->target = Rect(100, 50, 1600, 900);
        services->mode = 1;
        makeBar();
    }
    void use(std::int32_t direction, std::int32_t mode)
    {
        services->direction = direction;
        services->mode = mode;
    }
};

TEST_F(ToolBarPlacementTest, SubPanelsOpenBesideTheButtonAndAreKeptInsideTheTarget)
{
    const Size panel(300, 200);
    const struct {
        const char* name;
        std::int32_t direction;
        std::int32_t mode;
        Rect control;
        Size panel;
        Point expected;
    } cases[] = {
        // A vertical bar opens to the left, tops aligned.
        {"vertical", 1, 1, Rect(800, 500, 40, 40), panel, Point(500, 340)},
        // At the left edge it opens to the right.
        {"vertical at the left edge", 1, 1, Rect(100, 500, 40, 40), panel, Point(140, 340)},
        // Too wide for either side: it ends at the right edge of the target.
        {"vertical too wide", 1, 1, Rect(300, 500, 40, 40), Size(1500, 200), Point(200, 340)},
        // Pulled down below the top edge of the target.
        {"vertical near the top", 1, 1, Rect(800, 930, 40, 40), panel, Point(500, 750)},
        // A horizontal bar opens above the button, left edges aligned.
        {"horizontal", 0, 1, Rect(800, 60, 40, 40), panel, Point(800, 100)},
        // At the top edge it opens below.
        {"horizontal at the top", 0, 1, Rect(800, 900, 40, 40), panel, Point(800, 700)},
        {"horizontal at the right", 0, 1, Rect(1650, 60, 40, 40), panel, Point(1400, 100)},
        // Whiteboard window: exactly beside the button, even off the target.
        {"window mode vertical", 1, 2, Rect(100, 500, 40, 40), panel, Point(-200, 340)},
        {"window mode horizontal", 0, 2, Rect(800, 900, 40, 40), panel, Point(800, 940)},
        {"window mode low", 0, 2, Rect(1650, -300, 40, 40), panel, Point(1650, -260)},
    };
    for (const auto& test : cases) {
        use(test.direction, test.mode);
        EXPECT_EQ(bar->frameOriginForSubPanel(test.panel, test.control), test.expected) << test.name;
    }
}

TEST_F(ToolBarPlacementTest, NotificationsNeverStartLeftOfOrBelowTheTargetOutsideWindowMode)
{
    const Size note(300, 80);
    const struct {
        const char* name;
        std::int32_t direction;
        std::int32_t mode;
        Rect control;
        Point expected;
    } cases[] = {
        {"vertical", 1, 1, Rect(800, 500, 40, 40), Point(480, 480)},
        {"vertical at the left edge, low", 1, 1, Rect(100, 40, 40, 40), Point(160, 50)},
        {"horizontal", 0, 1, Rect(800, 60, 40, 40), Point(670, 120)},
        {"horizontal at the left", 0, 1, Rect(100, 60, 40, 40), Point(100, 120)},
        {"horizontal at the top", 0, 1, Rect(800, 900, 40, 40), Point(670, 800)},
        {"horizontal at the right", 0, 3, Rect(1680, 60, 40, 40), Point(1400, 120)},
        {"window mode", 0, 2, Rect(100, 930, 40, 40), Point(-30, 990)},
    };
    for (const auto& test : cases) {
        use(test.direction, test.mode);
        const Point origin = bar->notificationOrigin(note, test.control);
        EXPECT_EQ(origin, test.expected) << test.name;
        if (test.mode != 2) {
            EXPECT_GE(origin.x, services->target.minX()) << test.name;
            EXPECT_GE(origin.y, services->target.minY()) << test.name;
        }
    }
}

TEST_F(ToolBarPlacementTest, ModeNotificationsShowTheirTextBesideTheModeButton)
{
    services->target = Rect(0, 0, 1920, 1080);
    use(0, 0);
    bar->setAnnotationModeAppearance();
    bar->annotationModeButtonsPosition();
    bar->windowObject().setFrameOrigin(Point(400, 10));
    bar->showAnnotationNotification();
    ASSERT_TRUE(noticeShown());
    EXPECT_EQ(notice().message(), "L:STR_MODE_ANNOTATION");
    const Rect mode = bar->screenFrameOfControl(kModeButton);
    const Rect window = notice().window().frame();
    EXPECT_EQ(window.origin, Point(mode.midX() - window.width() / 2, mode.maxY() + 20));
    // Closing every sub-panel closes the notice too.
    bar->closeSubPanel();
    EXPECT_FALSE(noticeShown());
    // The capture notice stands over a band across the whole bar height.
    bar->showCaptureNotification();
    EXPECT_EQ(notice().message(), "L:STR_NOTIFICATION_CAPTURE_COMPLETE");
    EXPECT_EQ(notice().window().frame().minY(), 10 + 50 + 20);
}

} // namespace
} // namespace toolbar_test
