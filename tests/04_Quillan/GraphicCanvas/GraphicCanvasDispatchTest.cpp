// The pen dispatch: the Control-key press, forced releases, the magnifier area, loupe-forwarded
// events, the drag gate, and releases while the canvas window ignores the mouse.

#include "CanvasTestSupport.h"

#include "04_Quillan/Graphic/ZAMRectanglePath.h"

#include <QImage>
#include <QPainter>

namespace canvas_test {
namespace {

class DispatchTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        registerBuiltInGraphicClasses();
    }
    // Puts a rectangle on the page directly, without a pen or an undo step. The caller shares the
    // object with the page and can watch what the canvas does to it.
    std::shared_ptr<ZAMGraphic> rectangleAt(const Rect& bounds)
    {
        auto rectangle = ZAMGraphicClassRegistry::makeGraphic("ZAMRectanglePath");
        rectangle->setStrokeWidth(2.0);
        // Opaque black, so that the repaint tests find ink on the outline by its alpha.
        rectangle->setStrokeColor(platform::Color::colorWithDeviceWhite(0.0, 1.0));
        rectangle->setBounds(bounds);
        pageGraphics().push_back(rectangle);
        return rectangle;
    }
};

TEST_F(DispatchTest, AControlPressRunsTheRightClickBehaviourOnly)
{
    ZAMVirtualHIDMouse& cursor = penWithTool(0x1000, "ZAMBezierPath");
    struct Case {
        int value;
        std::vector<std::string> entries;
    };
    // Values 1 to 3 must leave no canvas entry in this test. The effect of value 1 shows in the
    // pen's class after the loop instead.
    const std::vector<Case> cases {
        {0, {"canvas.quickToolBar 1000 300,500", "canvas.lastUser 1000"}},
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {"canvas.deleteButton"}},
    };
    for (const Case& test : cases) {
        // Cleared in every round, so the entries compared below come from one value alone.
        journal.clear();
        services->rightClick = test.value;
        // No release follows. The checks below demand that the page can change and the pen does
        // not count as down, so the press must not leave anything open.
        down(cursor, Point(200, 200), GraphicCanvasView::kControlKeyMask);
        EXPECT_EQ(entriesStartingWith("canvas."), test.entries) << test.value;
        EXPECT_TRUE(canvas->canChangePage());
        EXPECT_FALSE(canvas->isPenDown(cursor.identifierValue()));
        EXPECT_EQ(cursor.trackingTarget(), nullptr);
    }
    // Value 1 toggled the eraser on and nothing else turned it back.
    EXPECT_EQ(cursor.penClass(), ZAMEraser::className);
    // The pen started with a drawing tool, yet none of the presses may have created an object.
    EXPECT_TRUE(pageGraphics().empty());
}

TEST_F(DispatchTest, MouseModeFromTheRightClickOnlyInAnnotationMode)
{
    ZAMVirtualHIDMouse& cursor = penWithTool(0x1000, "");
    services->rightClick = 2;
    // The right-click value stays 2 and the mode alone varies: mode 1 must give no button entry,
    // mode 0 exactly one.
    for (const std::int32_t mode : {1, 0}) {
        journal.clear();
        services->mode = mode;
        // Called directly instead of through a Control press, so the result depends on this method
        // and not on the dispatch before it.
        canvas->rightClickBehavior(cursor, screen(Point(10, 10)));
        EXPECT_EQ(entriesStartingWith("canvas.mouseModeButton").size(), mode == 0 ? 1u : 0u) << mode;
    }
}

TEST_F(DispatchTest, FinishingLiftsEveryPenOutsideModeTwoAndMarksNoLoupe)
{
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMRectanglePath");
    ZAMVirtualHIDMouse& marker = penWithTool(0x2000, "");
    // Both the canvas and the pen are made ready to mark a loupe area, so an ordinary release of
    // this pen could open the loupe.
    canvas->setCanMagnifier(true);
    marker.setExecMagnifier(true);
    // Two presses are open at once when the canvas is told to finish: a half-drawn rectangle and a
    // loupe mark.
    down(drawer, Point(50, 50));
    dragTo(drawer, Point(150, 120));
    down(marker, Point(300, 300));

    services->mode = 2;
    canvas->finishCanvasOperating();
    // In mode 2 the call leaves the open presses alone, so the page still cannot change.
    EXPECT_FALSE(canvas->canChangePage());

    services->mode = 1;
    canvas->finishCanvasOperating();
    EXPECT_TRUE(canvas->canChangePage());
    EXPECT_FALSE(canvas->isPenDown(drawer.identifierValue()));
    EXPECT_FALSE(canvas->isPenDown(marker.identifierValue()));
    // The forced release completes the rectangle drawn so far, from (50, 50) to (150, 120), rather
    // than discarding it.
    EXPECT_EQ(pageGraphics().size(), 1u);
    // The marker's release opens no loupe, though the pen's loupe flag is cleared just as after a
    // real mark.
    EXPECT_EQ(controller.loupeShown, 0);
    EXPECT_FALSE(marker.execMagnifier());
}

TEST_F(DispatchTest, TheMagnifierAreaKeepsItsLimits)
{
    struct Case {
        Point from;
        Point to;
        Rect expected;
    };
    // Both cases fall below the smallest size: the tap has no extent and the second drag covers 10
    // x 10, so each becomes 70 x 70. In the second, 780 - 70 gives the left edge 710.
    const std::vector<Case> cases {
        // A tap gives 70 x 70 at the tap point.
        {Point(100, 100), Point(100, 100), Rect(100, 100, 70, 70)},
        // At the right edge the area moves 70 to the left.
        {Point(780, 100), Point(790, 110), Rect(710, 100, 70, 70)},
    };
    for (const Case& test : cases) {
        canvas->setMagnifierBounds(test.from, test.to);
        EXPECT_EQ(canvas->magnifierBounds(), test.expected) << mouse_test::describe(test.from);
    }
    // Beyond 85 % of the screen it shrinks about its centre.
    canvas->setFrame(Rect(0, 0, 1920, 1080));
    // The limits are 1632 x 918, and the drag of 1800 x 1000 exceeds both.
    canvas->setMagnifierBounds(Point(0, 0), Point(1800, 1000));
    const double width = 1920 * 0.85;
    const double height = 1080 * 0.85;
    EXPECT_DOUBLE_EQ(canvas->magnifierBounds().width(), width);
    EXPECT_DOUBLE_EQ(canvas->magnifierBounds().height(), height);
    // The centre of the drag, (900, 500), is kept: 900 - 816 gives 84 for the left edge and 500 -
    // 459 gives 41 for the other axis.
    EXPECT_DOUBLE_EQ(canvas->magnifierBounds().minX(), (1800 - width) / 2);
    EXPECT_DOUBLE_EQ(canvas->magnifierBounds().minY(), (1000 - height) / 2);
}

TEST_F(DispatchTest, AMarkedMagnifierAreaOpensTheLoupe)
{
    ZAMVirtualHIDMouse& marker = penWithTool(0x2000, "");
    canvas->setCanMagnifier(true);
    marker.setExecMagnifier(true);
    stroke(marker, {Point(100, 100), Point(250, 260)});
    // The drag covers 150 x 160, which lies between the limits, so the area is exactly the dragged
    // rectangle.
    EXPECT_EQ(canvas->magnifierBounds(), Rect(100, 100, 150, 160));
    EXPECT_EQ(controller.loupeShown, 1);
    // Both switches go off after one mark; another loupe area needs them to be set again.
    EXPECT_FALSE(marker.execMagnifier());
    EXPECT_FALSE(canvas->canMagnifier());
}

TEST_F(DispatchTest, LoupeForwardedEventsCreateAndEraseButNeverSelect)
{
    // The later strokes press at (300, 350), on the left edge of this rectangle, so the selector
    // and the eraser meet the same object with different results.
    const auto target = rectangleAt(Rect(300, 300, 100, 100));
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMRectanglePath");
    stroke(drawer, {Point(50, 50), Point(120, 90)}, ZAMPenModifierFromLoupe);
    EXPECT_EQ(pageGraphics().size(), 2u);

    ZAMVirtualHIDMouse& selector = penWithTool(0x2000, "");
    stroke(selector, {Point(300, 350), Point(300, 350)}, ZAMPenModifierFromLoupe);
    EXPECT_FALSE(target->isSelected());

    ZAMVirtualHIDMouse& texter = penWithTool(0x3000, "ZAMText");
    stroke(texter, {Point(500, 50), Point(500, 50)}, ZAMPenModifierFromLoupe);
    // The count stays at the target and the drawn rectangle: a forwarded press with the text tool
    // starts no text object.
    EXPECT_EQ(pageGraphics().size(), 2u);
    EXPECT_FALSE(canvas->isCreatingText());

    ZAMVirtualHIDMouse& eraser = penWithTool(0x4000, ZAMEraser::className, 35.0);
    stroke(eraser, {Point(300, 350), Point(300, 350)}, ZAMPenModifierFromLoupe);
    // The eraser touches the target and not the rectangle near (50, 50), so one object is left.
    EXPECT_EQ(pageGraphics().size(), 1u);
    EXPECT_TRUE(canvas->canChangePage());
}

TEST_F(DispatchTest, AMoveFollowsOnlyPastTheDragThreshold)
{
    struct Case {
        double distance;
        double movedBy;
    };
    // A drag of exactly 20 does not move the object, but 20.5 does. The object then moves by the
    // full 20.5, not by the 0.5 beyond the threshold.
    for (const Case& test : {Case {20.0, 0.0}, Case {20.5, 20.5}}) {
        pageGraphics().clear();
        const auto target = rectangleAt(Rect(300, 300, 100, 100));
        target->setSelected(true);
        // The distance also sets the identifier, 0x2000 plus 200 or 205, so the second case starts
        // with a fresh pen.
        ZAMVirtualHIDMouse& selector = penWithTool(0x2000 + static_cast<std::uint64_t>(test.distance * 10), "");
        down(selector, Point(300, 330));
        dragTo(selector, Point(300 + test.distance, 330));
        EXPECT_DOUBLE_EQ(target->bounds().minX(), 300 + test.movedBy) << test.distance;
        // The release returns to the press point. A move that has begun keeps following the pen
        // inside the threshold, so the object goes back to 300.
        up(selector, Point(300, 330));
        EXPECT_DOUBLE_EQ(target->bounds().minX(), 300) << test.distance;
        EXPECT_TRUE(canvas->canChangePage());
    }
}

TEST_F(DispatchTest, AReleaseAfterTheWindowBeganIgnoringTheMouseStillClosesThePress)
{
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMRectanglePath");
    down(drawer, Point(50, 50));
    dragTo(drawer, Point(150, 120));
    // The window stops taking the mouse in the middle of the drag, so the release arrives in a
    // state in which a new press would be ignored.
    canvasWindow->setIgnoresMouseEvents(true);
    up(drawer, Point(150, 120));
    EXPECT_TRUE(canvas->canChangePage());
    EXPECT_FALSE(canvas->isPenDown(drawer.identifierValue()));
    // The unfinished rectangle is discarded, unlike the forced release of finishCanvasOperating,
    // which keeps it.
    EXPECT_TRUE(pageGraphics().empty());
    // A press now is ignored and leaves nothing open.
    down(drawer, Point(50, 50));
    EXPECT_TRUE(canvas->canChangePage());
}

TEST_F(DispatchTest, TheClickedNotificationTellsTheKindOfPressAndThePensIdentifier)
{
    std::vector<std::int64_t> types;
    std::vector<std::int64_t> pens;
    // The callback holds references to the two local vectors, so the observer is removed before
    // the test ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        GraphicCanvasClickedNotification, [&](const platform::Notification& notification) {
            types.push_back(notification.userInfo.at("Type").integerValue());
            pens.push_back(notification.userInfo.at(kGraphicCanvasClickedPenKey).integerValue());
        });
    // This stroke leaves a rectangle on the page, and the last press, at (70, 50), falls on its
    // upper or lower edge. The order of the strokes therefore matters.
    stroke(penWithTool(0x1000, "ZAMRectanglePath"), {Point(50, 50), Point(90, 90)});
    stroke(penWithTool(0x2000, ZAMEraser::className, 35.0), {Point(400, 400), Point(400, 400)});
    stroke(penWithTool(0x3000, ""), {Point(600, 500), Point(600, 500)});
    stroke(penWithTool(0x4000, ""), {Point(70, 50), Point(70, 50)});
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // In the order of the strokes: 5 for drawing, 6 for erasing, 0 for a press on an empty place
    // and 1 for a press on an object.
    EXPECT_EQ(types, (std::vector<std::int64_t> {5, 6, 0, 1}));
    // The application finds the pen whose quick tool bar it closes by this identifier.
    EXPECT_EQ(pens, (std::vector<std::int64_t> {0x1000, 0x2000, 0x3000, 0x4000}));
}

TEST_F(DispatchTest, ARepaintDrawsTheObjectsMeetingTheDirtyRectangleAndTellsTheLoupe)
{
    rectangleAt(Rect(100, 100, 100, 100));
    rectangleAt(Rect(500, 100, 100, 100));
    controller.loupe = true;
    // The loupe area reaches from 90 to 220 on both axes, so it meets the first dirty rectangle
    // and not the second one, which starts at x = 400.
    canvas->setMagnifierBounds(Point(90, 90), Point(220, 220));
    int loupeRefreshes = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        GraphicCanvasViewDidEndDrawingNotification, [&](const platform::Notification&) { ++loupeRefreshes; });

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so ends the painting, before the pixels are
        // read.
        QPainter painter(&image);
        canvas->drawRect(painter, Rect(0, 0, 300, 600));
    }
    // The sample points lie on the left edges of the rectangles, since the stroke is what is sure
    // to leave ink.
    EXPECT_GT(qAlpha(image.pixel(100, 150)), 0);
    EXPECT_EQ(qAlpha(image.pixel(500, 150)), 0);
    EXPECT_EQ(loupeRefreshes, 1);

    QPainter painter(&image);
    canvas->drawRect(painter, Rect(400, 0, 400, 600));
    painter.end();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GT(qAlpha(image.pixel(500, 150)), 0);
    // The second rectangle is drawn, but the count stays at one because the dirty area does not
    // touch the loupe area.
    EXPECT_EQ(loupeRefreshes, 1);
}

// A large group a pen's strokes merged into draws only its children meeting the dirty rectangle,
// also right after a stroke joins it; the pixels inside the rectangle are those of a full repaint.
TEST_F(DispatchTest, ALargeGroupRepaintsOnlyItsChildrenMeetingTheDirtyRectangle)
{
    ZAMVirtualHIDMouse& pen = penWithTool(0x1000, "ZAMBezierPath");
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 9; ++column) {
            // The 72 strokes start 80 apart across and 70 apart down and span about 30 x 30, so a
            // small dirty rectangle meets few of them.
            const Point at(40 + column * 80, 40 + row * 70);
            stroke(pen, {at, Point(at.x + 20, at.y + 10), Point(at.x + 30, at.y + 30)});
        }
    ASSERT_EQ(pageGraphics().size(), 1u);
    // Paints the given rectangles one after another into one transparent image. One rectangle of
    // the full size gives the reference picture.
    const auto picture = [&](const std::vector<Rect>& rects) {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (const Rect& rect : rects) {
            // Without the clip, an object reaching past its tile would also paint into the
            // neighbouring tile, and the result could differ from one full repaint.
            painter.setClipRect(rect.toQRectF());
            canvas->drawRect(painter, rect);
        }
        return image;
    };
    // Sixteen tiles of 200 x 150 cover the 800 x 600 image without gaps or overlaps.
    std::vector<Rect> tiles;
    for (double y = 0; y < 600; y += 150)
        for (double x = 0; x < 800; x += 200)
            tiles.emplace_back(x, y, 200, 150);

    // The first pass tests the group as built; the second repeats the checks after another stroke
    // has joined it.
    for (int pass = 0; pass < 2; ++pass) {
        const QImage whole = picture({Rect(0, 0, 800, 600)});
        EXPECT_EQ(picture(tiles), whole);
        QImage corner(800, 600, QImage::Format_ARGB32_Premultiplied);
        corner.fill(Qt::transparent);
        {
            QPainter painter(&corner);
            // No clip is set here, so ink that a drawn child leaves outside the dirty rectangle
            // stays visible in the image.
            canvas->drawRect(painter, Rect(0, 0, 100, 100));
        }
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                inked += qAlpha(corner.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 0);
        EXPECT_EQ(qAlpha(corner.pixel(700, 530)), 0) << "a child far from the rectangle was drawn";
        // A stroke joins the group on top and repaints its own area only.
        canvas->takeNeedsDisplayRects();
        stroke(pen, {Point(745, 560), Point(760, 570), Point(770, 590)});
        ASSERT_EQ(pageGraphics().size(), 1u);
        // Starts from the picture before the stroke and repaints the reported rectangles alone; a
        // rectangle that is missing or too small leaves a difference from the full repaint.
        QImage joined = whole;
        {
            QPainter painter(&joined);
            for (const Rect& rect : canvas->takeNeedsDisplayRects()) {
                painter.setClipRect(rect.toQRectF());
                canvas->drawRect(painter, rect);
            }
        }
        EXPECT_EQ(joined, picture({Rect(0, 0, 800, 600)}));
    }
}

// An undo or redo repaints what it changed: after every step, a picture kept up by repainting the
// dirty rectangles alone is the full repaint, whether the step replaced objects of the page's list
// (a shape, a stroke joining a pen's large group, a deletion, a new order) or changed objects (a
// move, a stroke width).
TEST_F(DispatchTest, UndoAndRedoRepaintWhatTheyChanged)
{
    std::vector<std::shared_ptr<ZAMGraphic>> rectangles;
    // The left edges are at x = 60, 200, 340, 480 and 620. The presses further down rely on these
    // positions.
    for (int index = 0; index < 5; ++index)
        rectangles.push_back(rectangleAt(Rect(60 + index * 140, 420, 100, 100)));
    const auto full = [&] {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas->drawRect(painter, Rect(0, 0, 800, 600));
        return image;
    };
    QImage shown = full();
    // The first picture already shows everything, so the rectangles waiting from the set-up are
    // dropped.
    canvas->takeNeedsDisplayRects();
    // Brings the running picture up to date from the reported rectangles. An undone shape
    // disappears from it only if drawRect replaces the old pixels in its rectangle, as nothing
    // here clears them.
    const auto check = [&](const std::string& step) {
        {
            QPainter painter(&shown);
            for (const Rect& rect : canvas->takeNeedsDisplayRects()) {
                painter.setClipRect(rect.toQRectF());
                canvas->drawRect(painter, rect);
            }
        }
        EXPECT_EQ(shown, full()) << step;
    };
    // Ends with the step redone, so the next step builds on the changed page.
    const auto undoAndRedo = [&](const std::string& step) {
        check(step);
        canvas->undo();
        check(step + ", undone");
        canvas->redo();
        check(step + ", redone");
    };
    const auto select = [&](const std::shared_ptr<ZAMGraphic>& graphic) {
        canvas->unselectAll();
        graphic->setSelected(true);
        // The flag is set on the object itself, past the canvas, so the test has to report the
        // area; otherwise the running picture would miss the selection's drawing.
        canvas->setNeedsDisplayInRect(graphic->operationBounds());
    };

    stroke(penWithTool(0x1000, "ZAMRectanglePath"), {Point(600, 40), Point(700, 120)});
    undoAndRedo("a shape");
    ZAMVirtualHIDMouse& pen = penWithTool(0x2000, "ZAMBezierPath");
    // Seventy strokes, with y from 30 to 360, so the group stays clear of the row of rectangles
    // that starts at 420.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 10; ++column) {
            const Point at(30 + column * 50, 30 + row * 50);
            stroke(pen, {at, Point(at.x + 20, at.y + 10), Point(at.x + 30, at.y + 30)});
        }
    undoAndRedo("a stroke joining a large group");
    canvas->undo();
    check("the large group without its last stroke");
    stroke(pen, {Point(560, 300), Point(600, 330)});
    undoAndRedo("another stroke on the group");

    select(rectangles[2]);
    canvas->deleteSelection();
    undoAndRedo("a deletion below the top");
    select(rectangles[0]);
    canvas->front();
    undoAndRedo("a new order");
    select(rectangles[1]);
    // The press is on the left edge of rectangles[1]. The release lies 100 further in x and 60
    // less in y, which takes the rectangle from (200, 420) to (300, 360).
    stroke(penWithTool(0x3000, ""), {Point(200, 440), Point(260, 400), Point(300, 380)});
    undoAndRedo("a move");
    // Picks the last entry of the width table and applies it to the rectangle that is still
    // selected from the move.
    canvas->changeDiagramStrokeWidth(static_cast<int>(ZAMVirtualHIDMouse::kZAMPenWidthTable.size()) - 1);
    undoAndRedo("a stroke width");
    // One step of a move and a shape another pen drew meanwhile.
    ZAMVirtualHIDMouse& mover = penWithTool(0x4000, "");
    // This press is on the left edge of rectangles[3], at x = 480, and it stays open while the
    // other pen draws.
    down(mover, Point(480, 440));
    dragTo(mover, Point(500, 300));
    // The second pen presses and releases inside the first pen's move. The single undo that
    // follows therefore has to repaint both the moved rectangle and the new shape.
    stroke(penWithTool(0x5000, "ZAMRectanglePath"), {Point(700, 200), Point(760, 260)});
    dragTo(mover, Point(520, 280));
    up(mover, Point(520, 280));
    undoAndRedo("a move and a shape");
}

} // namespace
} // namespace canvas_test
