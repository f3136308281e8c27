// The whiteboard through the program's own objects: clear all, a camera picture, ending a text
// being edited, the canvas's menu actions, the whiteboard window's edges, and the dialogs and panels
// behind their shields, each seen in the documents, pages and windows the user sees.

#include "04_Quillan/ToolBar/LiveWhiteboardTestSupport.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace live_test {
namespace {

TEST_F(LiveWhiteboardTest, ClearAllEmptiesThePageAsOneChangeAndTheNextStrokeStandsAlone)
{
    // Clear all without its question.
    ZAMPreferenceManager::sharedManager().setCheckClearScreen(1);
    ZAMPreferenceManager::sharedManager().saveCheckClearScreen();
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMBezierPath");
    stroke(drawer, Point(300, 600), Point(500, 600));
    stroke(drawer, Point(300, 650), Point(500, 650));
    ASSERT_FALSE(page().graphics().empty());
    whiteboard->updateChangeCount(platform::DocumentChangeType::Cleared);
    ASSERT_FALSE(whiteboard->isDocumentEdited());

    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    click(clicker, *toolBar->button(ZAMToolBarLayout::kDeleteButton));
    EXPECT_TRUE(page().graphics().empty());
    EXPECT_TRUE(whiteboard->isDocumentEdited());

    // The pen's next stroke is a stroke of its own: the cleared ones do not come back with it.
    stroke(drawer, Point(300, 700), Point(500, 700));
    ASSERT_EQ(page().graphics().size(), 1u);
    EXPECT_TRUE(dynamic_cast<const ZAMBezierPath*>(page().graphics().front().get()));
    EXPECT_FALSE(dynamic_cast<const ZAMGrouping*>(page().graphics().front().get()));

    // One undo takes the stroke back, the next one brings the cleared strokes back in one step.
    controller->undo();
    EXPECT_TRUE(page().graphics().empty());
    controller->undo();
    EXPECT_FALSE(page().graphics().empty());
}

TEST_F(LiveWhiteboardTest, ACameraPictureOnThePageIsAChangeThatAsksToBeSaved)
{
    ASSERT_FALSE(whiteboard->isDocumentEdited());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    toolBar->insertCameraImage(platform::Image(picture), nullptr);
    ASSERT_EQ(page().graphics().size(), 1u);
    EXPECT_TRUE(dynamic_cast<const ZAMImage*>(page().graphics().front().get()));
    EXPECT_TRUE(whiteboard->isDocumentEdited());

    // Quitting asks about it.
    application->terminate(nullptr);
    EXPECT_TRUE(journal.contains("alert.confirmSave:2"));
}

TEST_F(LiveWhiteboardTest, FinishAToolChangeAndAModeChangeEndTheTextEditingAndFreeThePages)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    whiteboard->insertPageAtIndex(1);
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"the text tool's Finish",
            [&] { click(clicker, ZAMTextEditWindowController::sharedWindowController().finishButton()); }},
        {"the selection tool", [&] { click(clicker, *toolBar->button(ZAMToolBarLayout::kSelectionButton)); }},
        {"annotation mode", [&] { toolBar->annotationModeButton(&clicker); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        toolBar->whiteboardModeButton(&clicker);
        whiteboard->setPageAtIndex(0);
        ZAMPage& edited = page();
        const std::size_t before = edited.graphics().size();
        typeText(writer, Point(400, 500), name);
        ASSERT_TRUE(canvas().isEditingText());
        EXPECT_FALSE(controller->canChangePage());
        whiteboard->setPageAtIndex(1);
        EXPECT_EQ(whiteboard->currentPageIndex(), 0u) << "no page change while the text is edited";

        end();
        EXPECT_FALSE(canvas().isEditingText());
        ASSERT_EQ(edited.graphics().size(), before + 1) << "the text stays on its page";
        auto* text = dynamic_cast<ZAMText*>(edited.graphics().back().get());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->contents().string(), name);
        EXPECT_TRUE(controller->canChangePage()) << "pages change again";
    }
    toolBar->whiteboardModeButton(&clicker);
    whiteboard->setPageAtIndex(1);
    EXPECT_EQ(whiteboard->currentPageIndex(), 1u);
}

TEST_F(LiveWhiteboardTest, QuitEndsTheTextBeingEditedKeepingItAndAsksToSaveIt)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    typeText(writer, Point(400, 500), "kept on quit");
    ASSERT_TRUE(canvas().isEditingText());
    ASSERT_FALSE(whiteboard->isDocumentEdited()) << "the edit is not a change before it ends";

    application->terminate(nullptr);
    EXPECT_FALSE(canvas().isEditingText());
    EXPECT_EQ(pageTexts(), std::vector<std::string> {"kept on quit"});
    EXPECT_TRUE(whiteboard->isDocumentEdited());
    EXPECT_TRUE(journal.contains("alert.confirmSave:2"));
}

TEST_F(LiveWhiteboardTest, CopyAndPasteActOnTheTextBeingEdited)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    ZAMTextView& view = typeText(writer, Point(400, 500), "Hello world");
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_TRUE(canvas().validateUserInterfaceItem("copy:", 0));
    ASSERT_TRUE(canvas().performAction("copy:", 0));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "world");

    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    EXPECT_FALSE(canvas().validateUserInterfaceItem("copy:", 0)) << "nothing selected in the text";
    EXPECT_TRUE(canvas().validateUserInterfaceItem("paste:", 0));
    ASSERT_TRUE(canvas().performAction("paste:", 0));
    EXPECT_EQ(view.toPlainText().toStdString(), "Hello worldworld");
    EXPECT_EQ(page().graphics().size(), 1u) << "the paste went into the text, not onto the page";
}

} // namespace
} // namespace live_test
