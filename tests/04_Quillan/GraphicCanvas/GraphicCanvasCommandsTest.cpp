// Commands on the selected objects with the real clipboard, their undo steps, the validation
// table, pictures and pasted texts, and editing a text in place.

#include "CanvasTestSupport.h"

#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/GraphicCanvas/ZAMTextEditWindow.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/foundation/Error.h"
#include "platform/graphics/RichText.h"
#include "platform/ui/Pasteboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>
#include <tuple>

namespace canvas_test {
namespace {

// Places objects on the page directly and then runs canvas commands on them, so that the undo
// history holds only what the commands themselves did.
class CommandsTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // shape() makes objects by class name, so the registry has to be filled first.
        registerBuiltInGraphicClasses();
        // The clipboard is shared by the whole process; what an earlier test left there would
        // otherwise change what canPaste() and paste() find.
        QGuiApplication::clipboard()->clear();
    }
    // Puts the object into the page's list without going through the canvas, which records no undo
    // step. Later calls land above earlier ones, since the list runs from bottom to top. The width
    // of 2.0 is the starting value the stroke width test expects back after undoing.
    std::shared_ptr<ZAMGraphic> shape(const char* className, const Rect& bounds, bool selected = false)
    {
        auto made = ZAMGraphicClassRegistry::makeGraphic(className);
        made->setStrokeWidth(2.0);
        made->setBounds(bounds);
        made->setSelected(selected);
        pageGraphics().push_back(made);
        return made;
    }
    // Counts by actually undoing, so afterwards the page is back at its starting state and the
    // count cannot be taken twice. Check a command's result before calling this, and the restored
    // state after it.
    std::size_t undoSteps()
    {
        std::size_t steps = 0;
        while (canvas->canUndo()) {
            canvas->undo();
            ++steps;
        }
        return steps;
    }
};

TEST_F(CommandsTest, PastingTwiceCentresBothCopiesOnThePage)
{
    const auto source = shape("ZAMRectanglePath", Rect(10, 10, 100, 50), true);
    canvas->copy();
    EXPECT_TRUE(platform::Pasteboard::generalPasteboard().hasType(ZAMGraphicPasteboardType));
    canvas->paste();
    canvas->paste();
    ASSERT_EQ(pageGraphics().size(), 3u);
    // Index 0 is the source. The canvas centre is (400, 300), so a 100 x 50 copy starts at (400 -
    // 50, 300 - 25) = (350, 275). The second paste gets the same place, with no extra offset.
    for (std::size_t index = 1; index < 3; ++index)
        EXPECT_EQ(pageGraphics()[index]->bounds(), Rect(350, 275, 100, 50)) << index;
    // A paste takes the selection away from whatever had it, leaving the newest copy as the
    // selected one.
    EXPECT_FALSE(pageGraphics()[1]->isSelected());
    EXPECT_TRUE(pageGraphics()[2]->isSelected());
    EXPECT_FALSE(source->isSelected());
}

TEST_F(CommandsTest, DuplicatingOffsetsTheSelectedCopyAndLeavesTheClipboard)
{
    // The text serves as a marker: were duplicating done through copy and paste, it would be gone
    // afterwards.
    QGuiApplication::clipboard()->setText("kept");
    const auto source = shape("ZAMRectanglePath", Rect(10, 10, 100, 50), true);
    canvas->duplicate();
    ASSERT_EQ(pageGraphics().size(), 2u);
    // The copy lies 20 to the right and 20 below the source: (10 + 20, 10 + 20).
    EXPECT_EQ(pageGraphics()[1]->bounds(), Rect(30, 30, 100, 50));
    EXPECT_TRUE(pageGraphics()[1]->isSelected());
    EXPECT_FALSE(source->isSelected());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    // Counting the steps also undoes the duplicate, which is why only the source remains in the
    // next check.
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(pageGraphics().size(), 1u);
}

TEST_F(CommandsTest, CopyingNothingEmptiesTheClipboardAndPasteThenOnlyCountsTheEvent)
{
    QGuiApplication::clipboard()->setText("old");
    shape("ZAMRectanglePath", Rect(10, 10, 100, 50));
    // The rectangle is not selected, so copying has nothing to write and yet replaces the old text
    // with an empty clipboard.
    canvas->copy();
    EXPECT_FALSE(canvas->canPaste());
    auto& usage = ZAMGAUsageDataManager::sharedManager();
    // The usage manager outlives single tests, so the count is compared with its value just before
    // the paste. An empty string reads as 0 in atoi, and the expected value is then "1".
    const std::string before = usage.referUsageData(17)["event_action"];
    canvas->paste();
    EXPECT_EQ(pageGraphics().size(), 1u);
    EXPECT_EQ(usage.referUsageData(17)["event_action"], std::to_string(std::atoi(before.c_str()) + 1));
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CommandsTest, PastedRichTextKeepsOnlyItsCharactersInABlackBoxCentred)
{
    // Colour, size and weight all differ from what the pasted text should have, so any attribute
    // carried over from the clipboard would show.
    platform::StringAttributes red;
    red.foregroundColor = platform::Color::colorWithCalibratedRed(1, 0, 0, 1);
    red.font = platform::Font {"DejaVu Serif", 40, true, false};
    const platform::Bytes rtf = platform::RTFFromAttributedString(platform::AttributedString("Hello", red));
    auto mime = std::make_unique<QMimeData>();
    mime->setData(
        "text/rtf", QByteArray(reinterpret_cast<const char*>(rtf.data()), static_cast<qsizetype>(rtf.size())));
    // The clipboard takes ownership of the mime data, hence the release().
    QGuiApplication::clipboard()->setMimeData(mime.release());
    ASSERT_TRUE(canvas->canPaste());
    canvas->paste();

    ASSERT_EQ(pageGraphics().size(), 1u);
    auto* text = dynamic_cast<ZAMText*>(pageGraphics().front().get());
    ASSERT_NE(text, nullptr);
    // The new text box measures 180 x 80 and is centred on the canvas: (400 - 90, 300 - 40) =
    // (310, 260).
    EXPECT_EQ(text->bounds(), Rect(310, 260, 180, 80));
    EXPECT_TRUE(text->isSelected());
    EXPECT_EQ(text->contents().string(), "Hello");
    const platform::StringAttributes& attributes = text->contents().attributesAtIndex(0);
    EXPECT_EQ(attributes.font.pointSize, 20.0);
    EXPECT_FALSE(attributes.font.bold);
    EXPECT_EQ(attributes.foregroundColor, platform::Color::colorWithColorType(0));
}

TEST_F(CommandsTest, APastedPictureBecomesASelectedImageObject)
{
    QImage bitmap(80, 60, QImage::Format_ARGB32);
    bitmap.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(bitmap);
    canvas->paste();
    ASSERT_EQ(pageGraphics().size(), 1u);
    auto* image = dynamic_cast<ZAMImage*>(pageGraphics().front().get());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isSelected());
    // Only the centre is checked, so the test does not depend on the size the picture is given.
    EXPECT_EQ(image->bounds().midX(), 400.0);
    EXPECT_EQ(image->bounds().midY(), 300.0);

    // The pasted picture is still selected, so copying it straight away must offer it to other
    // programs as an image type too.
    canvas->copy();
    EXPECT_TRUE(platform::Pasteboard::generalPasteboard().hasType(platform::kPasteboardTypeTIFF));
}

TEST_F(CommandsTest, AnUnreadablePictureFileReturnsTheErrorAndAddsNothing)
{
    platform::Error error;
    // The result alone says that loading failed; the reason comes back through the error, here as
    // the key of a message text.
    EXPECT_FALSE(canvas->addImageWithURL("/nonexistent/picture.png", &error));
    EXPECT_EQ(error.description, "STR_ALERT_CANNOT_OPEN_IMAGE");
    EXPECT_TRUE(pageGraphics().empty());
}

TEST_F(CommandsTest, EveryCommandIsOneUndoStepRestoringOrderAndProperties)
{
    struct Case {
        const char* name;
        std::vector<bool> selected; // of five rectangles, bottom to top
        std::function<void()> command;
        std::vector<int> order; // the rectangles' numbers after the command; -1 for a new object
    };
    // Moving forward gathers the selected objects, keeps their order and puts them above the
    // neighbour over the topmost one. With 1 and 3 selected that neighbour is 4, giving 0, 2, 4,
    // 1, 3; with 1 and 2 it is 3, giving 0, 3, 1, 2, 4. A group takes the place of its topmost
    // member: 1 and 3 vanish and the group stands between 2 and 4.
    const std::vector<Case> cases {
        {"front", {true, false, true, false, false}, [&] { canvas->front(); }, {1, 3, 4, 0, 2}},
        {"back", {false, false, true, false, true}, [&] { canvas->back(); }, {2, 4, 0, 1, 3}},
        {"forward one above", {false, true, false, true, false}, [&] { canvas->forward(); }, {0, 2, 4, 1, 3}},
        {"forward two above", {false, true, true, false, false}, [&] { canvas->forward(); }, {0, 3, 1, 2, 4}},
        {"backward", {false, false, true, false, false}, [&] { canvas->backward(); }, {0, 2, 1, 3, 4}},
        {"backward at the bottom", {true, false, false, false, false}, [&] { canvas->backward(); }, {0, 1, 2, 3, 4}},
        {"delete", {false, true, false, true, false}, [&] { canvas->deleteSelection(); }, {0, 2, 4}},
        {"group", {false, true, false, true, false}, [&] { canvas->grouping(); }, {0, 2, -1, 4}},
    };
    for (const Case& test : cases) {
        pageGraphics().clear();
        // Each case starts on a page of its own, so neither objects nor their order carry over
        // from the case before.
        controller.page = std::make_unique<ZAMPage>(nullptr);
        ZAMGraphicList rectangles;
        for (std::size_t index = 0; index < 5; ++index)
            rectangles.push_back(shape("ZAMRectanglePath", Rect(10 + 50.0 * index, 10, 40, 40), test.selected[index]));
        // Holds the same shared objects, not copies, so the comparisons below test identity and
        // order.
        const ZAMGraphicList original = pageGraphics();
        test.command();
        std::vector<int> order;
        for (const auto& graphic : pageGraphics()) {
            // Objects are told apart by pointer; one that is not among the five rectangles, such
            // as a new group, becomes -1.
            const auto found = std::find(rectangles.begin(), rectangles.end(), graphic);
            order.push_back(found == rectangles.end() ? -1 : static_cast<int>(found - rectangles.begin()));
        }
        EXPECT_EQ(order, test.order) << test.name;
        // This has to be worked out before undoSteps() rewinds the page. A command that leaves the
        // order alone, like moving the bottom object backward, must not record an empty step.
        const bool changed = pageGraphics() != original;
        EXPECT_EQ(undoSteps(), changed ? 1u : 0u) << test.name;
        EXPECT_EQ(pageGraphics(), original) << test.name;
    }
}

TEST_F(CommandsTest, GroupingAMarkedAndAnUnmarkedObjectGivesAnUnmarkedGroup)
{
    const auto marked = shape("ZAMRectanglePath", Rect(10, 10, 40, 40), true);
    const auto unmarked = shape("ZAMRectanglePath", Rect(100, 10, 40, 40), true);
    // Only one of the two members carries the mark. Grouping must neither pass it on to the group
    // nor leave it on the member.
    marked->setInfinityDuplicate(true);
    canvas->grouping();
    ASSERT_EQ(pageGraphics().size(), 1u);
    EXPECT_FALSE(pageGraphics().front()->isInfinityDuplicate());
    EXPECT_FALSE(marked->isInfinityDuplicate());
    EXPECT_TRUE(pageGraphics().front()->isSelected());

    // Ungrouping works on the selection. The parts it releases come out selected, ready for the
    // next command.
    canvas->selectAll();
    canvas->ungrouping();
    EXPECT_EQ(pageGraphics().size(), 2u);
    EXPECT_TRUE(pageGraphics().front()->isSelected());
}

TEST_F(CommandsTest, StrokeWidthChangesOnlyShapesAndAnUnknownTagNothing)
{
    // The free-hand stroke is drawn through the creating calls rather than shape(), then selected
    // together with the box, so the command meets a mixed selection.
    auto stroke = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
    stroke->setStrokeWidth(2.0);
    stroke->beginCreating(Point(10, 10));
    stroke->dragCreating(Point(50, 50));
    stroke->endCreating(Point(60, 80));
    stroke->setSelected(true);
    pageGraphics().push_back(stroke);
    const auto box = shape("ZAMRectanglePath", Rect(100, 10, 40, 40), true);
    // Both tags lie outside the range the command knows, so not even an undo step may come of
    // them.
    for (const int tag : {-1, 6})
        canvas->changeDiagramStrokeWidth(tag);
    EXPECT_FALSE(canvas->canUndo());
    // Tag 4 stands for a width of 20. The box takes it, while the stroke beside it keeps its 2.0
    // although it is selected too.
    canvas->changeDiagramStrokeWidth(4);
    EXPECT_EQ(box->strokeWidth(), 20.0);
    EXPECT_EQ(stroke->strokeWidth(), 2.0);
    EXPECT_EQ(undoSteps(), 1u);
    // undoSteps() has just undone the change, so the box is back at the width shape() gave it.
    EXPECT_EQ(box->strokeWidth(), 2.0);
}

TEST_F(CommandsTest, CommandsWithNothingSelectedChangeNothing)
{
    shape("ZAMRectanglePath", Rect(10, 10, 40, 40));
    shape("ZAMRectanglePath", Rect(100, 10, 40, 40));
    // A true result means that the action name is known, not that anything happened. The objects
    // exist but are unselected, so the commands must return without an undo step or a change
    // notice; an unknown name gives false.
    for (const char* action : {"grouping:", "ungrouping:", "front:", "back:", "forward:", "backward:", "delete:",
             "duplicate:", "changeDiagramStrokeWidth:", "infinityDuplicate:", "infinityDuplicateExit:"})
        EXPECT_TRUE(canvas->performAction(action, 2)) << action;
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_EQ(controller.changes, 0);
    EXPECT_FALSE(canvas->performAction("noSuchAction:", 0));
}

TEST_F(CommandsTest, EndlessDuplicateMarksAddNoUndoStepButChangeTheDocument)
{
    const auto box = shape("ZAMRectanglePath", Rect(10, 10, 40, 40), true);
    canvas->performAction("infinityDuplicate:", 0);
    EXPECT_TRUE(box->isInfinityDuplicate());
    // The controller's counter adds up: setting the mark brings it to 1, removing the mark to 2.
    // The document counts as changed although there is nothing to undo.
    EXPECT_EQ(controller.changes, 1);
    canvas->performAction("infinityDuplicateExit:", 0);
    EXPECT_FALSE(box->isInfinityDuplicate());
    EXPECT_EQ(controller.changes, 2);
    EXPECT_FALSE(canvas->canUndo());
}

TEST_F(CommandsTest, TheValidationTable)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Rect>> objects; // class and bounds, bottom to top, all selected
        const char* action;
        bool enabled;
    };
    // The two picture rows hold the same pair in opposite order and differ in result, so the
    // stacking order matters for the width command. The free-hand row is disabled even with a
    // rectangle on top. Rows with no objects are validated with nothing selected.
    const std::vector<Case> cases {
        {"edit one text", {{"ZAMText", Rect(10, 10, 40, 40)}}, "edit:", true},
        {"edit text and rectangle", {{"ZAMText", Rect(10, 10, 40, 40)}, {"ZAMRectanglePath", Rect(60, 10, 40, 40)}},
            "edit:", false},
        {"edit link", {{"ZAMLink", Rect(10, 10, 40, 40)}}, "edit:", false},
        {"width line above picture", {{"ZAMImage", Rect(10, 10, 40, 40)}, {"ZAMLinePath", Rect(60, 10, 40, 40)}},
            "changeDiagramStrokeWidth:", true},
        {"width line below picture", {{"ZAMLinePath", Rect(60, 10, 40, 40)}, {"ZAMImage", Rect(10, 10, 40, 40)}},
            "changeDiagramStrokeWidth:", false},
        {"width free-hand", {{"ZAMBezierPath", Rect(60, 10, 40, 40)}, {"ZAMRectanglePath", Rect(10, 10, 40, 40)}},
            "changeDiagramStrokeWidth:", false},
        {"group two", {{"ZAMRectanglePath", Rect(10, 10, 40, 40)}, {"ZAMRectanglePath", Rect(60, 10, 40, 40)}},
            "grouping:", true},
        {"group one", {{"ZAMRectanglePath", Rect(10, 10, 40, 40)}}, "grouping:", false},
        {"copy one", {{"ZAMRectanglePath", Rect(10, 10, 40, 40)}}, "copy:", true},
        {"copy none", {}, "copy:", false},
        {"page actions without a whiteboard", {}, "newPage:", false},
        {"background without a whiteboard", {}, "selectBackground:", false},
        {"insert picture", {}, "insertImage:", true},
        {"saving", {}, "saveDocument:", true},
    };
    for (const Case& test : cases) {
        // Objects from the previous row are selected and would count in this one if they stayed on
        // the page.
        pageGraphics().clear();
        for (const auto& [className, bounds] : test.objects)
            shape(className, bounds, true);
        EXPECT_EQ(canvas->validateUserInterfaceItem(test.action, 0), test.enabled) << test.name;
    }
}

class TextEditingTest : public CommandsTest {
protected:
    // Null when no text is being edited or the edited object is not a text, so ask isEditingText()
    // first.
    ZAMText* editedText() { return dynamic_cast<ZAMText*>(canvas->editingTextGraphic().get()); }
    // The cast is unchecked: call this only while an editor is open.
    ZAMTextView* editingView() { return static_cast<ZAMTextView*>(canvas->textEditView()); }
};

TEST_F(TextEditingTest, ATextToolTapOpensAnEditorInAChildWindowAndTypingIsOneUndoStep)
{
    // The canvas window stands on a floating window, as in the full-screen whiteboard.
    const auto host = shownWindow({"ZAMEditWindow"}, kWindowFrame);
    // The raised level makes the comparison below meaningful: the editor's window must take the
    // level of the canvas window it belongs to, or it could end up behind it.
    host->setLevel(26);
    host->addChildWindow(*canvasWindow);
    // Starting from a value other than 0 lets the test tell a restored pen mode from the 0 that
    // editing sets.
    services->penModeValue = 2;
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    // Two equal points make a tap: a press, a drag of no length and a release in one place. The
    // tapped point becomes the top left corner of the new 180 x 80 box.
    stroke(writer, {Point(100, 100), Point(100, 100)});

    ASSERT_TRUE(canvas->isEditingText());
    EXPECT_EQ(editedText()->bounds(), Rect(100, 100, 180, 80));
    ASSERT_NE(canvas->textEditWindow(), nullptr);
    platform::Window& textWindow = canvas->textEditWindow()->window();
    EXPECT_EQ(textWindow.parentWindow(), canvasWindow.get());
    EXPECT_EQ(textWindow.level(), canvasWindow->level());
    EXPECT_EQ(services->penModeValue, 0) << "mouse mode while editing";
    EXPECT_TRUE(services->clickMouseMode) << "the system mouse's click mode while editing";
    EXPECT_FALSE(canvas->canChangePage());
    EXPECT_FALSE(canvas->canUndoOperation());

    // This changes only the editor's view; the text reaches the object on the page when editing
    // ends.
    editingView()->setAttributedString(platform::AttributedString("typed"));
    // Taken after the editor has opened, so the difference below covers nothing but its closing.
    const int handedOver = windowSystem.appliedStackings();
    canvas->endEditTextGraphic(false);
    EXPECT_EQ(services->penModeValue, 2);
    EXPECT_FALSE(services->clickMouseMode) << "the canvas takes presses again once the text ends";
    EXPECT_EQ(canvas->textEditWindow(), nullptr);
    // The editor's window leaves its canvas window and closes: the desktop hears of it once.
    EXPECT_EQ(windowSystem.appliedStackings(), handedOver + 1);
    EXPECT_EQ(windowSystem.lastAppliedStacking(), (std::vector<platform::Window*> {host.get(), canvasWindow.get()}));
    ASSERT_EQ(pageGraphics().size(), 1u);
    EXPECT_EQ(static_cast<ZAMText&>(*pageGraphics().front()).contents().string(), "typed");
    EXPECT_EQ(pageGraphics().front()->bounds().origin, Point(100, 100));
    // Creating the box and typing into it form a single step, so one undo removes the whole object
    // rather than leaving an empty text behind.
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_TRUE(pageGraphics().empty());
}

// The box of the dark pixels of a picture (glyphs in black), empty when there are none.
QRect inkBox(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // A null rectangle united with a pixel gives just that pixel, so the first dark one starts the
    // box. Pixels (3, 4) and (10, 6) give a box at (3, 4) of 8 x 3.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A pixel counts when it is more than half opaque and darker than mid grey, which
            // leaves out the transparent ground and the faint edges of smoothed glyphs.
            if (qAlpha(pixel) > 128 && qGray(pixel) < 128)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

TEST_F(TextEditingTest, AtADrawScaleTheEditingViewShowsTheTextOverTheObjectsOwnPixels)
{
    controller.scale = 0.5;
    platform::StringAttributes large;
    large.font.pointSize = 40;
    const Rect bounds(200, 150, 300, 80);
    const auto text = shape("ZAMText", bounds);
    static_cast<ZAMText&>(*text).setContents(platform::AttributedString("Quillan edits", large));
    // Called before and after editing, so both pictures are made in the same way.
    const auto drawnInk = [this] {
        // The canvas window shows the page at the draw scale.
        QImage drawn(400, 300, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.scale(0.5, 0.5);
        canvas->drawRect(painter, Rect(0, 0, 800, 600));
        return inkBox(drawn);
    };
    const QRect drawn = drawnInk();
    ASSERT_FALSE(drawn.isEmpty());

    // The first picture was taken unselected, so that selection marks do not count as ink; edit()
    // needs the text selected.
    text->setSelected(true);
    canvas->edit();
    ASSERT_TRUE(canvas->isEditingText());
    ZAMTextView* view = editingView();
    view->clearFocus(); // no insertion point among the glyphs
    // The object's bounds (200, 150, 300, 80) times the draw scale 0.5.
    EXPECT_EQ(view->geometry(), QRect(100, 75, 150, 40));
    // One pixel is cut off on each side so that a border of the view is not taken for ink.
    QRect edited = inkBox(view->grab().toImage().copy(view->rect().adjusted(1, 1, -1, -1)));
    ASSERT_FALSE(edited.isEmpty());
    // Adds the view's position and the pixel cut off above, which brings the box into the same
    // window coordinates as the drawn one.
    edited.translate(view->geometry().topLeft() + QPoint(1, 1));
    // Each edge may differ by up to two pixels, as the widget and the canvas draw their glyphs
    // separately.
    for (const auto& [name, drawnEdge, editedEdge] : {std::tuple {"left", drawn.left(), edited.left()},
             std::tuple {"top", drawn.top(), edited.top()}, std::tuple {"right", drawn.right(), edited.right()},
             std::tuple {"bottom", drawn.bottom(), edited.bottom()}})
        EXPECT_LE(std::abs(drawnEdge - editedEdge), 2) << name << ": drawn " << drawnEdge << ", edited " << editedEdge;

    // Nothing was typed, so ending must leave the bounds at page size, not at the scaled size of
    // the view, and the drawing exactly as before.
    canvas->endEditTextGraphic(false);
    EXPECT_EQ(text->bounds(), bounds);
    text->setSelected(false);
    EXPECT_EQ(drawnInk(), drawn);
}

TEST_F(TextEditingTest, ATextOfSpacesAndLineBreaksIsRemoved)
{
    const auto text = shape("ZAMText", Rect(100, 100, 180, 80), true);
    static_cast<ZAMText&>(*text).setContents(platform::AttributedString("old"));
    canvas->edit();
    ASSERT_TRUE(canvas->isEditingText());
    // Only white space of several kinds, which counts as no text at all.
    editingView()->setAttributedString(platform::AttributedString(" \t\r\n "));
    // Breaking the operation ends the editing as well, and that is when the blank text is taken
    // off the page.
    canvas->breakUserOperation(true);
    EXPECT_TRUE(pageGraphics().empty());
    EXPECT_EQ(undoSteps(), 1u);
    // The undo puts back the very same object, not a new one with equal contents.
    EXPECT_EQ(pageGraphics(), ZAMGraphicList {text});
}

TEST_F(TextEditingTest, ATextPenThatPressedBeforeTheEditorOpenedStillClosesItsOperation)
{
    const auto text = shape("ZAMText", Rect(100, 100, 180, 80), true);
    ZAMVirtualHIDMouse& writer = penWithTool(0x2000, "ZAMText");
    // The press comes before the editor opens and the release after it, so the release reaches a
    // canvas that is already editing. It must still be matched with its press, or the pen would
    // stay down.
    down(writer, Point(400, 400));
    canvas->edit();
    ASSERT_TRUE(canvas->isEditingText());
    up(writer, Point(420, 420));
    EXPECT_FALSE(canvas->isPenDown(writer.identifierValue()));
    canvas->endEditTextGraphic(false);
    // Editing blocks a page change. Once the text has ended and the pen's operation is closed, the
    // count is back at 0 and the page may change again.
    EXPECT_TRUE(canvas->canChangePage());
    EXPECT_EQ(canvas->operationCount(), 0);
}

TEST_F(TextEditingTest, TheTextWindowPassesTheSystemMouseReleaseToItsCanvas)
{
    const auto text = shape("ZAMText", Rect(100, 100, 180, 80), true);
    static_cast<ZAMText&>(*text).setContents(platform::AttributedString("kept"));
    canvas->edit();
    ASSERT_NE(canvas->textEditWindow(), nullptr);
    ASSERT_EQ(services->penModeValue, 0);
    // Opening the editor may have written entries of its own; clearing leaves only those the
    // release causes.
    journal.clear();
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so an event on the stack will do.
    // It goes to the editor window's content view, yet it is the canvas that has to react.
    QCoreApplication::sendEvent(&canvas->textEditWindow()->contentView(), &release);
    EXPECT_FALSE(canvas->isEditingText()) << "the release ended the editing on the host canvas";
    EXPECT_EQ(entriesStartingWith("around.breakEditWindows").size(), 1u);
    // No event loop runs here, so objects waiting for deleteLater() are destroyed by hand while
    // the canvas still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The text was not blank, so ending the edit keeps the same object on the page.
    EXPECT_EQ(pageGraphics(), ZAMGraphicList {text});
}

} // namespace
} // namespace canvas_test
