/*
 * Tests the view in which a text object is edited, from its creation by
 * newEditingViewWithSuperviewBounds to finalizeEditingView, which hands size and background back
 * to the object. In between, typing goes straight into the object's text and the view grows
 * downward, while the object draws nothing. The fixture installs a fake screen manager because the
 * placement of the view depends on the screen frame. Some tests use a view without an object to
 * check its size rules and its text conversion alone.
 */
#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "GraphicTestSupport.h"
#include "ObjectTestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

using platform::AttributedString;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The screen manager of the tests: one screen of 1280 x 800 points.
class FakeScreenManager : public ZAMScreenFrameProviding {
public:
    Rect frame() const override { return m_frame; }
    // Public so that a test can move the screen before it asks for an editing view.
    Rect m_frame {0, 0, 1280, 800};
};

// Registers the fake screen before each test and withdraws it afterwards. The shared manager is a
// plain pointer to a member of this fixture, so it must be cleared before the fixture is
// destroyed.
class TextEditing : public testing::Test {
protected:
    void SetUp() override
    {
        object_test::ensureApplication();
        ZAMScreenFrameProviding::setSharedManager(&m_screen);
    }
    void TearDown() override { ZAMScreenFrameProviding::setSharedManager(nullptr); }

    // Returns where the top left corner of the box appears on the page once the rotation is
    // applied, which differs from bounds().origin for a turned object.
    static Point turnedTopLeft(const ZAMGraphic& graphic)
    {
        return graphic.transform().transformPoint(graphic.bounds().origin);
    }

    FakeScreenManager m_screen;
    const Rect m_canvas {0, 0, 1280, 800};
};

// The view is shifted just far enough to fit: a box at x = 1200 with width 200 goes to 1280 - 200
// = 1080, and one at y = 780 with height 50 goes to 750. Negative origins become 0. The maximum
// height is what remains below the view, so 800 - 750 = 50 in the second example.
TEST_F(TextEditing, TheViewIsPlacedInsideTheTargetFrameWhileTheObjectStays)
{
    struct Case {
        const char* name;
        Rect bounds;
        Point viewOrigin;
    };
    const Case cases[] = {
        {"inside", Rect(100, 100, 200, 50), Point(100, 100)},
        {"over the right edge", Rect(1200, 100, 200, 50), Point(1080, 100)},
        {"over the bottom edge", Rect(300, 780, 200, 50), Point(300, 750)},
        {"left of the frame", Rect(-40, -10, 200, 50), Point(0, 0)},
    };
    for (const Case& c : cases) {
        auto text = object_test::textObject(c.bounds, "text");
        auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
        EXPECT_EQ(view->frame(), Rect(c.viewOrigin, c.bounds.size)) << c.name;
        EXPECT_EQ(text->bounds(), c.bounds) << c.name;
        EXPECT_EQ(view->beginningSize(), c.bounds.size) << c.name;
        EXPECT_EQ(view->maxSize(), Size(c.bounds.width(), 800 - c.viewOrigin.y)) << c.name;
        text->finalizeEditingView(*view);
    }

    // A target frame on a second screen to the right.
    m_screen.m_frame = Rect(1280, 0, 1280, 800);
    // The screen now spans x 1280 to 2560, so the view ends up at 2560 - 200 = 2360. That is
    // outside the canvas passed in, so the screen frame decides the horizontal place here.
    auto text = object_test::textObject(Rect(2500, 10, 200, 50), "text");
    EXPECT_EQ(text->newEditingViewWithSuperviewBounds(m_canvas)->frame().origin, Point(2360, 10));
}

TEST_F(TextEditing, TypingEditsTheObjectsTextAndTheBoxGrowsDownward)
{
    auto text = object_test::textObject(Rect(100, 120, 240, 30), nullptr);
    // Selected first, so that the check after opening the view shows that editing takes the
    // selection away.
    text->setSelected(true);
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    view->show();
    EXPECT_TRUE(text->isEditting());
    EXPECT_FALSE(text->isSelected());

    // An empty text is typed in the user font of size 20, in black.
    const platform::StringAttributes typing = view->typingAttributes();
    EXPECT_EQ(typing.font, platform::Font::userFontOfSize(20));
    EXPECT_EQ(typing.foregroundColor, Color::colorWithColorType(0));

    // While editing the object draws nothing.
    EXPECT_EQ(graphic_test::inkedPixels(graphic_test::renderGraphics(400, 300, {text})), 0);

    object_test::typeInto(*view, "first line\nsecond line\nthird");
    EXPECT_EQ(text->contents().string(), "first line\nsecond line\nthird");
    EXPECT_EQ(text->contents().attributesAtIndex(0), typing);

    // The view grew downward with its text; its width and origin stayed.
    EXPECT_EQ(view->frame().origin, Point(100, 120));
    EXPECT_EQ(view->frame().width(), 240.0);
    EXPECT_GT(view->frame().height(), 60.0);

    // The handles keep the beginning size while editing.
    text->setDrawScale(1);
    // Changes the height during editing to show that the handles do not follow it.
    text->setBounds(Rect(100, 120, 240, 90));
    ZAMGraphic::HandlePoints handles;
    text->transformHandlePoint(handles);
    // The handles span the beginning height of 30 plus a margin of 12.5 on both sides, which is
    // 55. With the current height of 90 it would be 115.
    EXPECT_NEAR(handles[4].y - handles[0].y, 30 + 2 * 12.5, 1e-9);
    // Puts the height back, so that the growth seen after finalizeEditingView comes from the text
    // and not from this change.
    text->setBounds(Rect(100, 120, 240, 30));

    text->finalizeEditingView(*view);
    EXPECT_FALSE(text->isEditting());
    const Size natural = text->naturalSize();
    EXPECT_GT(natural.height, 60.0);
    // Only the height is taken from the natural size. The width stays at 240, even if the lines
    // are shorter.
    EXPECT_EQ(text->bounds(), Rect(100, 120, 240, natural.height));
    // The view's text and the object's laid out alike.
    EXPECT_NEAR(view->frame().height(), natural.height, 1.0);

    // After editing, typing into the view no longer changes the object.
    object_test::typeInto(*view, "!");
    EXPECT_EQ(text->contents().string(), "first line\nsecond line\nthird");
    EXPECT_GT(graphic_test::inkedPixels(graphic_test::renderGraphics(400, 300, {text})), 50);
}

// The box turns about its centre, and a taller box has a lower centre. Growing from 30 to 90 at 30
// degrees would shift the drawn corner by about 15.5 points if the origin stayed, so finishing the
// edit has to move the origin to make up for it.
TEST_F(TextEditing, ATurnedTextKeepsItsTurnedTopLeftCorner)
{
    for (double rotation : {30.0, 135.0, 271.4}) {
        auto text = object_test::textObject(Rect(400, 300, 200, 30), "start");
        text->setRotate(rotation);
        const Point corner = turnedTopLeft(*text);
        auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
        object_test::typeInto(*view, "\nmore\nand more\nlines");
        text->finalizeEditingView(*view);

        EXPECT_GT(text->bounds().height(), 60.0) << rotation;
        EXPECT_EQ(text->bounds().width(), 200.0) << rotation;
        // The corner stays where it is drawn, also for a rotation that is not a whole degree.
        const Point after = turnedTopLeft(*text);
        EXPECT_NEAR(after.x, corner.x, 1e-6) << rotation;
        EXPECT_NEAR(after.y, corner.y, 1e-6) << rotation;
    }
}

TEST_F(TextEditing, AShorterTextKeepsTheBoxHeight)
{
    auto text = object_test::textObject(Rect(50, 50, 200, 0), "one\ntwo\nthree");
    // Starts from height 0 and lets the text set it. The next line restores the width of 200,
    // because the natural width may be smaller.
    text->makeNaturalSize();
    text->setBounds(Rect(50, 50, 200, text->bounds().height()));
    text->setRotate(20);
    const Rect before = text->bounds();
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    // textCursor() returns a copy, so the selection of the whole text takes effect only after
    // setTextCursor. The typed letter then replaces all three lines.
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    object_test::typeInto(*view, "x");
    EXPECT_EQ(text->contents().string(), "x");
    EXPECT_EQ(view->frame().size, before.size);
    text->finalizeEditingView(*view);
    // Compares the whole rectangle: with no growth the origin must not be corrected either, in
    // spite of the rotation.
    EXPECT_EQ(text->bounds(), before);
}

TEST_F(TextEditing, TheViewNeverGetsNarrowerOrLowerThanAtTheBeginning)
{
    ZAMTextView view(Rect(10, 20, 200, 50));
    view.setBeginningSize(Size(200, 50));
    struct Step {
        Size requested;
        Size frame;
    };
    // The steps run on one view and build on each other. The second expects 80 because the first
    // left it there: a request equal to the beginning height is ignored, not applied.
    const Step steps[] = {
        {Size(300, 80), Size(200, 80)}, // taller: beginning width, requested height
        {Size(200, 50), Size(200, 80)}, // equal to the beginning height: nothing changes
        {Size(100, 30), Size(200, 50)}, // lower: the beginning size
        {Size(10, 120), Size(200, 120)},
    };
    for (const Step& step : steps) {
        view.setFrameSize(step.requested);
        EXPECT_EQ(view.frame(), Rect(Point(10, 20), step.frame));
        // The widget's own geometry has to follow the frame. Without a draw scale set, both have
        // the same numbers.
        EXPECT_EQ(view.geometry(), QRect(10, 20, 200, static_cast<int>(step.frame.height)));
    }
}

TEST_F(TextEditing, TheViewStopsGrowingAtTheBottomOfTheCanvas)
{
    auto text = object_test::textObject(Rect(10, 700, 200, 30), nullptr);
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    object_test::typeInto(*view, "1\n2\n3\n4\n5\n6\n7\n8\n9");
    // The view starts at y = 700 and the canvas ends at 800, so it stops at a height of 100
    // although the nine lines need more.
    EXPECT_EQ(view->frame(), Rect(10, 700, 200, 100));
    // The object itself takes the whole text's height.
    text->finalizeEditingView(*view);
    EXPECT_GT(text->bounds().height(), 150.0);
}

TEST_F(TextEditing, RichTextComesBackFromTheViewUnchanged)
{
    AttributedString rich;
    platform::StringAttributes plain = object_test::textAttributes(14);
    platform::StringAttributes fancy;
    // A family that is not installed, with a fractional size, must come back by name and number
    // and not as the font that Qt puts in its place.
    fancy.font = platform::Font {"NoSuchFamily", 31.5, true, true};
    fancy.foregroundColor = Color::colorWithCalibratedWhite(0.25, 0.75);
    fancy.underlineStyle = platform::UnderlineSingle;
    fancy.paragraphStyle.alignment = platform::TextAlignment::Center;
    platform::StringAttributes left = plain;
    left.paragraphStyle.alignment = platform::TextAlignment::Left;
    // An unset colour has to return as unset, not as some default colour.
    left.foregroundColor.reset();
    rich.appendString("centred ", fancy);
    rich.appendString("paragraph\n", fancy);
    // The second line break makes an empty paragraph, whose attributes have no visible character
    // to hang on.
    rich.appendString("left aligned\n\n", left);
    rich.appendString("natural text", plain);

    ZAMTextView view(Rect(0, 0, 300, 40));
    view.setAttributedString(rich);
    EXPECT_EQ(view.attributedString(), rich);

    // Typed text takes the attributes at the insertion point; a colour change is read from the view.
    view.moveInsertionPointToEnd();
    object_test::typeInto(view, " more");
    AttributedString expected = rich;
    expected.appendString(" more", plain);
    EXPECT_EQ(view.attributedString(), expected);

    QTextCursor cursor = view.textCursor();
    // Positions 0 to 7 cover the word "centred". The merge changes only the colour there and keeps
    // the font, and index 8, the first letter of the next word, must keep all its attributes.
    cursor.setPosition(0);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    cursor.mergeCharFormat(red);
    const AttributedString recoloured = view.attributedString();
    EXPECT_EQ(recoloured.attributesAtIndex(0).foregroundColor, Color::fromQColor(QColor(255, 0, 0)));
    EXPECT_EQ(recoloured.attributesAtIndex(0).font, fancy.font);
    EXPECT_EQ(recoloured.attributesAtIndex(8), fancy);
}

TEST_F(TextEditing, TheEditingBackgroundGoesBackToTheObject)
{
    auto clear = object_test::textObject(Rect(10, 10, 100, 30), "a");
    auto view = clear->newEditingViewWithSuperviewBounds(m_canvas);
    // A clear text is edited on white, while textBGColor still remembers that it is clear. For a
    // coloured text, as in the second half, the two agree.
    EXPECT_EQ(view->viewBackgroundColor(), Color::whiteColor());
    EXPECT_EQ(view->textBGColor(), Color::clearColor());
    // The text tool window picks a background while editing.
    const Color yellow = Color::colorWithCalibratedRed(1, 1, 0, 1);
    view->setTextBGColor(yellow);
    view->setViewBackgroundColor(yellow);
    clear->finalizeEditingView(*view);
    EXPECT_EQ(clear->backgroundColor(), yellow);

    auto coloured = object_test::textObject(Rect(10, 10, 100, 30), "a");
    coloured->setBackgroundColor(yellow);
    view = coloured->newEditingViewWithSuperviewBounds(m_canvas);
    EXPECT_EQ(view->viewBackgroundColor(), yellow);
    EXPECT_EQ(view->textBGColor(), yellow);
}

TEST_F(TextEditing, TheViewDrawsItsTextAndAFrame)
{
    auto text = object_test::textObject(Rect(0, 0, 160, 40), "Wide text");
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    view->show();
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Column 0 belongs to the frame at the view's left edge. The next pixel, near the lower right
    // corner, is away from both the frame and the letters and shows the background.
    EXPECT_EQ(shot.pixel(0, 20), ZAMTextView::frameColor().toQColor().rgb());
    EXPECT_EQ(shot.pixelColor(150, 35), QColor(Qt::white));
    int ink = 0;
    // Starts 2 pixels in from the left and top edges, so that the frame there is not counted as
    // text.
    for (int y = 2; y < 30; ++y)
        for (int x = 2; x < 100; ++x)
            ink += shot.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 30);
}

TEST_F(TextEditing, AtADrawScaleTheViewCoversTheScaledFrameAndAClickFindsTheCharacterUnderIt)
{
    auto text = object_test::textObject(Rect(20, 40, 200, 40), "abcdefgh");
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    view->setDrawScale(0.5);
    view->show();
    // The widget takes half of every number in the frame (20, 40, 200, 40), so it covers (10, 20,
    // 100, 20) in pixels.
    EXPECT_EQ(view->geometry(), QRect(10, 20, 100, 20));
    EXPECT_EQ(view->frame(), Rect(20, 40, 200, 40)) << "the frame stays in the object's points";

    const QTextLine line = view->document()->begin().layout()->lineAt(0);
    // The layout gives the gap after the fourth letter in unscaled points, so both coordinates are
    // multiplied by 0.5 to get the place in the viewport. The view has to undo that scale to
    // arrive at position 4.
    const QPointF between(line.cursorToX(4) * 0.5, (line.y() + line.height() / 2.0) * 0.5);
    // Sends a complete click, so the view is not left with a pressed button. On release Qt reports
    // the left button as the cause but no button as still held.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, between, view->viewport()->mapToGlobal(between), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &click);
    }
    EXPECT_EQ(view->textCursor().position(), 4);
}

TEST_F(TextEditing, ResizingTheObjectMovesItsEditingView)
{
    auto text = object_test::textObject(Rect(10, 10, 100, 30), "a");
    auto view = text->newEditingViewWithSuperviewBounds(m_canvas);
    text->resize(Rect(20, 30, 100, 60));
    EXPECT_EQ(view->frame(), Rect(20, 30, 100, 60));
    text->finalizeEditingView(*view);
    // After finalizeEditingView the object has let go of the view, so this resize must leave the
    // view's frame where it was.
    text->resize(Rect(0, 0, 100, 60));
    EXPECT_EQ(view->frame(), Rect(20, 30, 100, 60));
}

} // namespace
