// The whiteboard through the program's own objects: clear all, a camera picture, ending a text
// being edited, the canvas's menu actions, the whiteboard window's edges, and the dialogs and panels
// behind their shields, each seen in the documents, pages and windows the user sees.

#include "04_Quillan/ToolBar/LiveWhiteboardTestSupport.h"

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/ZAMSettingsWindowController.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/ToolBar/ZAMShadeWindowController.h"
#include "04_Quillan/ToolBar/ZAMSpotlightWindowController.h"
#include "04_Quillan/Utility/ChosenTools.h"
#include "04_Quillan/Utility/FrameChecks.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>

namespace live_test {
namespace {

// The document camera's window with real windows, installed for the test: shown in a window (or in
// full screen) in a camera mode.
class StandInCamera {
public:
    // Shows exactly one of the two windows and installs itself as the program's camera window. The
    // ordinary window exists in both cases, hidden in full screen; the full-screen window is made
    // only when asked for.
    StandInCamera(platform::WindowSystem& system, bool withFullScreen, std::int32_t cameraMode)
    {
        camera.normalWindow =
            system.createWindow(platform::WindowDescription::make({"ZAMCameraWindow"}, Rect(100, 100, 640, 480), 29));
        if (withFullScreen)
            camera.fullScreenWindowObject = system.createWindow(
                platform::WindowDescription::make({"ZAMCameraFullScreenWindow"}, Rect(0, 0, 1920, 1080), 29));
        camera.fullScreen = withFullScreen;
        // In full screen the ordinary window does not count as shown, which the tests rely on when
        // they check that it stays out.
        camera.shown = !withFullScreen;
        camera.mode = cameraMode;
        (withFullScreen ? camera.fullScreenWindowObject : camera.normalWindow)->orderFront();
        // The program now holds a pointer into this object, so it has to stay in place until its
        // destructor runs.
        ZAMCameraWindowControlling::setSharedWindowController(&camera);
    }
    // Takes the pointer back before the camera goes, also when a failed assertion leaves the test
    // early.
    ~StandInCamera() { ZAMCameraWindowControlling::setSharedWindowController(nullptr); }

    shell_test::FakeCameraShell camera;
};

using frame_checks::expectInsideAndClearOfEachOther;

TEST_F(LiveWhiteboardTest, AtTheirFirstPlacesThePageControlsTitlePageListAndToolBarStandClearOfEachOther)
{
    const Rect screen(0, 0, 1920, 1080);
    ZAMWBOperationAreaWindowController& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    // Views report their bounds in their own coordinates; in screen coordinates they can be
    // compared with the window frames.
    const auto onScreen = [](const platform::PenAwareNode& node) { return node.convertRectToScreen(node.bounds()); };
    // Read anew at each call, because every mode change below may move or resize the bar.
    const auto bar = [&] { return toolBar->window()->frame(); };
    const auto list = [&] { return controller->pageListWindowController()->window()->frame(); };
    const platform::Window& strip = ZAMDocumentTitleBarWindowController::sharedWindowController().window();
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    // The list is opened by its button once. After that the test expects the program to hide it
    // and bring it back by itself.
    click(clicker, area.pageListOpenButton());
    ASSERT_TRUE(controller->pageListWindowController()->window()->isVisible());

    // The full-screen whiteboard: the bar centred at the bottom, the title strip along the top, the list at
    // the left below the strip, the page controls in a row below the strip.
    ASSERT_EQ(application->currentZAMMode(), 1);
    EXPECT_EQ(bar().midX(), screen.midX());
    expectInsideAndClearOfEachOther({{"tool bar", bar()}, {"title strip", strip.frame()}, {"page list", list()},
                                        {"page controls", onScreen(area.pageOperationView())},
                                        {"page list button", onScreen(area.pagelistOperationView())}},
        screen);

    // Annotation: the wider bar stays centred.
    toolBar->annotationModeButton(&clicker);
    // The mode numbers in these tests: 0 is annotation, 1 the full-screen whiteboard, 2 the
    // whiteboard window and 3 mouse mode.
    ASSERT_EQ(application->currentZAMMode(), 0);
    EXPECT_EQ(bar().midX(), screen.midX());
    EXPECT_TRUE(screen.containsRect(bar()));
    EXPECT_FALSE(controller->pageListWindowController()->window()->isVisible());

    // The whiteboard window: bar, list and controls inside the window's content, clear of each other.
    toolBar->whiteboardModeButton(&clicker);
    ASSERT_EQ(application->currentZAMMode(), 1);
    EXPECT_EQ(bar().midX(), screen.midX());
    click(clicker, *controller->whiteboardWindowButtonControl());
    ASSERT_EQ(application->currentZAMMode(), 2);
    const Rect window = controller->editWindow().frame();
    // The list was hidden during annotation and has come back without another press on its button.
    ASSERT_TRUE(controller->pageListWindowController()->window()->isVisible());
    expectInsideAndClearOfEachOther(
        {{"tool bar", bar()}, {"page list", list()}, {"page controls", onScreen(area.pageOperationView())},
            {"page list button", onScreen(area.pagelistOperationView())}},
        window);

    // Back in full screen the list starts below the title strip again.
    toolBar->whiteboardFullscreen(&clicker);
    ASSERT_EQ(application->currentZAMMode(), 1);
    expectInsideAndClearOfEachOther({{"tool bar", bar()}, {"title strip", strip.frame()}, {"page list", list()},
                                        {"page controls", onScreen(area.pageOperationView())},
                                        {"page list button", onScreen(area.pagelistOperationView())}},
        screen);
}

TEST_F(LiveWhiteboardTest, AClickAtTheBottomEdgeOfTheExitButtonQuits)
{
    ZAMButton& exitButton = *toolBar->button(ZAMToolBarLayout::kExitButton);
    const Rect picture = exitButton.convertRectToScreen(exitButton.bounds());
    // Fixes the size first, so the press below is known to hit the lowest row of a button 26 high.
    ASSERT_EQ(picture.size, Size(40, 26));
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    // On the screen y grows upwards, so minY is the bottom edge, the last line that still belongs
    // to the button.
    clicker.leftDown(display(Point(picture.midX(), picture.minY())), 0);
    clicker.leftUp(display(Point(picture.midX(), picture.minY())), 0);
    advance(100ms);
    EXPECT_TRUE(application->isTerminating());
}

TEST_F(LiveWhiteboardTest, TheSavePanelHasOneTypeChooserAndTheKeyboardIsShownClearOfItsFrame)
{
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    std::optional<Rect> panel;
    int choosers = 0;
    // The click does not return until the dialog closes, so whatever is to be seen of the panel is
    // gathered by the second function while it is up. The result is the class name of the dialog.
    const std::string dialog =
        cancelModalDialog([&] { click(clicker, *toolBar->button(ZAMToolBarLayout::kSaveButton)); },
            [&] {
                QWidget* shown = QApplication::activeModalWidget();
                // The frame geometry includes the title bar and borders, which the keyboard must
                // also leave free. Qt counts from the top of the desktop, so the rectangle is
                // converted to screen coordinates.
                panel = platform::ScreenProvider::shared().displaySpace().screenRectFromGlobal(
                    Rect::fromQRectF(QRectF(shown->frameGeometry())));
                // Counts the visible choosers that offer the program's own file type, to make sure
                // that no second one stands beside it.
                for (const QComboBox* box : shown->findChildren<QComboBox*>())
                    choosers += box->isVisible() && box->currentText().contains(".zam") ? 1 : 0;
                const auto* ownRow = shown->findChild<QWidget*>(QStringLiteral("fileTypeCombo"));
                // The built-in row must still exist but be hidden.
                EXPECT_TRUE(ownRow && !ownRow->isVisible());
            });
    ASSERT_EQ(dialog, "QFileDialog");
    EXPECT_EQ(choosers, 1);
    ASSERT_TRUE(factory->keyboard->shownForPanel);
    EXPECT_TRUE(factory->keyboard->shownForPanel->containsRect(*panel))
        << platform::stringFromRect(*factory->keyboard->shownForPanel) << " " << platform::stringFromRect(*panel);
    // With y growing upwards, a lower edge above 360 leaves the bottom third of the screen free.
    EXPECT_GT(panel->minY(), 1080 / 3.0) << "the panel stands in the upper part, above the keyboard";
}

TEST_F(LiveWhiteboardTest, ClearAllEmptiesThePageAsOneChangeAndTheNextStrokeStandsAlone)
{
    // Clear all without its question.
    ZAMPreferenceManager::sharedManager().setCheckClearScreen(1);
    ZAMPreferenceManager::sharedManager().saveCheckClearScreen();
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMBezierPath");
    stroke(drawer, Point(300, 600), Point(500, 600));
    stroke(drawer, Point(300, 650), Point(500, 650));
    // How many objects the two strokes form is left open, here and after the undo; what matters is
    // that the page holds something.
    ASSERT_FALSE(page().graphics().empty());
    // Drawing has already marked the document as changed. Clearing that mark makes sure the one
    // checked below comes from the clearing alone.
    whiteboard->updateChangeCount(platform::DocumentChangeType::Cleared);
    ASSERT_FALSE(whiteboard->isDocumentEdited());

    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    // The clicks come from another pen, so the drawing pen keeps its tool and can go on with the
    // next stroke.
    click(clicker, *toolBar->button(ZAMToolBarLayout::kDeleteButton));
    EXPECT_TRUE(page().graphics().empty());
    EXPECT_TRUE(whiteboard->isDocumentEdited());

    // The pen's next stroke is a stroke of its own: the cleared ones do not come back with it.
    stroke(drawer, Point(300, 700), Point(500, 700));
    ASSERT_EQ(page().graphics().size(), 1u);
    EXPECT_TRUE(dynamic_cast<const ZAMBezierPath*>(page().graphics().front().get()));
    // A group here would mean that the new stroke had been joined to earlier ones.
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
    // The picture is handed to the tool bar directly, so no camera is needed.
    toolBar->insertCameraImage(platform::Image(picture), nullptr);
    ASSERT_EQ(page().graphics().size(), 1u);
    EXPECT_TRUE(dynamic_cast<const ZAMImage*>(page().graphics().front().get()));
    EXPECT_TRUE(whiteboard->isDocumentEdited());

    // Quitting asks about it.
    application->terminate(nullptr);
    // The number in the journal tells which document is asked about: 2 for the whiteboard, 1 for
    // the annotation.
    EXPECT_TRUE(journal.contains("alert.confirmSave:2"));
}

TEST_F(LiveWhiteboardTest, FinishAToolChangeAndAModeChangeEndTheTextEditingAndFreeThePages)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    // A second pen presses the buttons, so the writer keeps the text tool when the selection
    // button is clicked and can type again in the next round.
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    // A second page is needed for the page change that is refused during editing and allowed
    // afterwards.
    whiteboard->insertPageAtIndex(1);
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"the text tool's Finish",
            [&] { click(clicker, ZAMTextEditWindowController::sharedWindowController().finishButton()); }},
        {"the selection tool", [&] { click(clicker, *toolBar->button(ZAMToolBarLayout::kSelectionButton)); }},
        {"annotation mode", [&] { toolBar->annotationModeButton(&clicker); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        // Each round begins on the first page of the whiteboard, whatever mode and page the one
        // before left.
        toolBar->whiteboardModeButton(&clicker);
        whiteboard->setPageAtIndex(0);
        // Held by reference, because after the change to annotation mode the current page may be
        // another one.
        ZAMPage& edited = page();
        // The texts of earlier rounds stay on the page, so the count is taken anew and must rise
        // by one.
        const std::size_t before = edited.graphics().size();
        ASSERT_TRUE(typeText(writer, Point(400, 500), name));
        ASSERT_TRUE(canvas().isEditingText());
        EXPECT_FALSE(controller->canChangePage());
        // The request is refused without an error, so the page index is what shows it.
        whiteboard->setPageAtIndex(1);
        EXPECT_EQ(whiteboard->currentPageIndex(), 0u) << "no page change while the text is edited";

        end();
        EXPECT_FALSE(canvas().isEditingText());
        ASSERT_EQ(edited.graphics().size(), before + 1) << "the text stays on its page";
        // The finished text is expected at the end of the list, above the older objects.
        auto* text = dynamic_cast<ZAMText*>(edited.graphics().back().get());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->contents().string(), name);
        EXPECT_TRUE(controller->canChangePage()) << "pages change again";
    }
    // The last round ended in annotation mode, so the whiteboard has to come back before its page
    // can be changed.
    toolBar->whiteboardModeButton(&clicker);
    whiteboard->setPageAtIndex(1);
    EXPECT_EQ(whiteboard->currentPageIndex(), 1u);
}

TEST_F(LiveWhiteboardTest, EndingATextByAnyRoadShowsOnlyThePensToolAsChosen)
{
    // One pen types and ends the text, as a user with one pen or the mouse does; the tool bar then
    // shows that pen's tool as the only chosen one among the tool and colour buttons.
    ZAMVirtualHIDMouse& writer = pen(0x1000);
    using L = ZAMToolBarLayout::Control;
    const auto chosen = [&] { return chosen_tools::chosenTools(*toolBar); };
    // Works out the button from the pen's colour: the first colour button plus the colour's index.
    // It is a function because the colour may change while the road is walked, so it is asked
    // afterwards.
    const auto colourButtonOfPen = [&] {
        return static_cast<L>(L::kColorButton1 + platform::Color::indexWithColorType(writer.penColor()));
    };
    ZAMTextEditWindowController& textTool = ZAMTextEditWindowController::sharedWindowController();
    struct Road {
        const char* name;
        std::function<void()> end;
        std::function<L()> shown;
    };
    // Each road is a way to end the text together with the button that must be shown as chosen
    // afterwards. Finish, a mode change and a click on the page leave the text tool chosen; the
    // others change the tool.
    const Road roads[] = {
        {"Finish", [&] { click(writer, textTool.finishButton()); }, [] { return L::kTextButton; }},
        {"the selection tool", [&] { click(writer, *toolBar->button(L::kSelectionButton)); },
            [] { return L::kSelectionButton; }},
        {"the pen button",
            [&] {
                // The button also opens its panel, which is closed again so that it does not stand
                // in the way of the next road.
                click(writer, *toolBar->button(L::kDrawingToolsButton));
                toolBar->closeZAMSubPanel();
            },
            colourButtonOfPen},
        {"a colour button", [&] { click(writer, *toolBar->button(L::kColorButton3)); }, colourButtonOfPen},
        {"a mode change",
            [&] {
                toolBar->annotationModeButton(&writer);
                toolBar->whiteboardModeButton(&writer);
            },
            [] { return L::kTextButton; }},
        {"a click on the page", [&] { stroke(writer, Point(1400, 300), Point(1400, 300)); },
            [] { return L::kTextButton; }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The road before may have left another tool, so the text tool is chosen again and must be
        // the only one shown.
        click(writer, *toolBar->button(L::kTextButton));
        ASSERT_EQ(chosen(), std::vector<L> {L::kTextButton});
        ASSERT_TRUE(typeText(writer, Point(400, 500), road.name));
        road.end();
        // A tap on the page with the text tool starts the next text: it is ended as well.
        if (canvas().isEditingText())
            click(writer, textTool.finishButton());
        EXPECT_FALSE(canvas().isEditingText());
        // The whole list is compared, so a button left marked from the earlier tool fails as well
        // as a missing one.
        EXPECT_EQ(chosen(), std::vector<L> {road.shown()});
    }
}

TEST_F(LiveWhiteboardTest, QuitEndsTheTextBeingEditedKeepingItAndAsksToSaveIt)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    ASSERT_TRUE(typeText(writer, Point(400, 500), "kept on quit"));
    ASSERT_FALSE(whiteboard->isDocumentEdited()) << "the edit is not a change before it ends";

    // Quitting first has to end the editing. Without that the document would still count as
    // unchanged and the question would not come.
    application->terminate(nullptr);
    EXPECT_FALSE(canvas().isEditingText());
    // The text is on the page once, with all that was typed.
    EXPECT_EQ(pageTexts(), std::vector<std::string> {"kept on quit"});
    EXPECT_TRUE(whiteboard->isDocumentEdited());
    EXPECT_TRUE(journal.contains("alert.confirmSave:2"));
}

TEST_F(LiveWhiteboardTest, QuitAsksAboutTheAnnotationOnlyWhileItHoldsADrawing)
{
    // The annotation is cleared without a question on the way into mouse mode.
    ZAMPreferenceManager& settings = ZAMPreferenceManager::sharedManager();
    settings.setAutoClearScreen(1);
    settings.setCheckAutoClearScreen(1);
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMBezierPath");
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    toolBar->annotationModeButton(&clicker);
    ASSERT_EQ(application->currentZAMMode(), 0);
    // Holding the document keeps it at hand after the mode change, so its state can be checked in
    // mouse mode.
    const std::shared_ptr<ZAMDocument> annotation = documents->annotationDocument();
    ASSERT_TRUE(annotation);
    stroke(drawer, Point(300, 600), Point(500, 600));
    ASSERT_FALSE(annotation->pages().front()->graphics().empty());
    EXPECT_TRUE(annotation->holdsUnsavedWork());

    // Chosen in the mode menu: the bar's mode button is the sender.
    toolBar->mouseModeButton(toolBar->button(ZAMToolBarLayout::kModeButton));
    ASSERT_EQ(application->currentZAMMode(), 3);
    EXPECT_TRUE(annotation->pages().front()->graphics().empty()) << "cleared on the way into mouse mode";
    // The cleared page still counts as edited, but there is nothing on it to lose. Quitting goes
    // by unsaved work and not by the edited mark, so no question may come.
    EXPECT_TRUE(annotation->isDocumentEdited());
    EXPECT_FALSE(annotation->holdsUnsavedWork());
    application->terminate(nullptr);
    EXPECT_FALSE(journal.contains("alert.confirmSave:1"));
}

TEST_F(LiveWhiteboardTest, QuitAsksAboutAnAnnotationThatHoldsADrawing)
{
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMBezierPath");
    // The counterpart to the test before: the drawing is still on the annotation when the program
    // quits, so the question must come.
    toolBar->annotationModeButton(&pen(0x2000));
    stroke(drawer, Point(300, 600), Point(500, 600));
    application->terminate(nullptr);
    EXPECT_TRUE(journal.contains("alert.confirmSave:1"));
}

TEST_F(LiveWhiteboardTest, CopyAndPasteActOnTheTextBeingEdited)
{
    ZAMVirtualHIDMouse& writer = penWithTool(0x1000, "ZAMText");
    ZAMTextView* editing = typeText(writer, Point(400, 500), "Hello world");
    ASSERT_TRUE(editing);
    ZAMTextView& view = *editing;
    QTextCursor cursor = view.textCursor();
    // In "Hello world" the positions 6 to 11 enclose "world"; keeping the anchor turns the second
    // move into a selection.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    // The cursor taken from the view is a copy, so a change takes effect when it is set back.
    view.setTextCursor(cursor);
    EXPECT_TRUE(canvas().validateUserInterfaceItem("copy:", 0));
    ASSERT_TRUE(canvas().performAction("copy:", 0));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "world");

    // Moving without keeping the anchor drops the selection and puts the cursor behind the last
    // letter, where the paste goes.
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    EXPECT_FALSE(canvas().validateUserInterfaceItem("copy:", 0)) << "nothing selected in the text";
    EXPECT_TRUE(canvas().validateUserInterfaceItem("paste:", 0));
    ASSERT_TRUE(canvas().performAction("paste:", 0));
    EXPECT_EQ(view.toPlainText().toStdString(), "Hello worldworld");
    // The one object on the page is the text being edited.
    EXPECT_EQ(page().graphics().size(), 1u) << "the paste went into the text, not onto the page";
}

TEST_F(LiveWhiteboardTest, EveryMenuActionOfTheCanvasReachesItsCommand)
{
    // Saving goes straight into a folder of the scratch home.
    const std::filesystem::path folder = home() / "saved";
    std::filesystem::create_directories(folder);
    ZAMPreferenceManager& settings = ZAMPreferenceManager::sharedManager();
    settings.setWhiteboardFolderPath(folder.string());
    settings.setWhiteboardFileName("Board");
    settings.setWhiteboardFileType(4);
    // With this setting saving asks nothing, so the save actions write their files without a
    // dialog.
    settings.setCheckWhenSaving(1);
    settings.save();
    std::optional<std::int32_t> cameraMode;
    // Records the mode instead of opening a camera window. The function refers to a local
    // variable, so it is taken out again at the end of the test.
    ZAMCameraWindowOpening::setOpener([&](std::int32_t mode, const std::string&) { cameraMode = mode; });
    const auto visibleTopLevel = [](const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(name) && widget->isVisible())
                return true;
        return false;
    };
    const auto modeOfApplication = [this] { return application->currentZAMMode(); };

    // Each action with what it did; `dialog` is the class of the modal dialog it opened.
    std::uint64_t pages = 0;
    // Both counts are taken again before each action, and the checks read them by reference to
    // compare before with after.
    std::uint64_t index = 0;
    // One menu action, a check that it did its work, and an optional step that brings the program
    // into the state the action needs.
    struct Case {
        const char* action;
        std::function<bool(const std::string& dialog)> reached;
        std::function<void()> before = nullptr;
    };
    // The order matters, as the actions share one whiteboard: the first two add pages, so that
    // turning back and forth has somewhere to go, and the second save expects the file of the
    // first.
    const Case cases[] = {
        {"newPage:", [&](const std::string&) { return whiteboard->countPages() == pages + 1; }},
        {"dupPage:", [&](const std::string&) { return whiteboard->countPages() == pages + 1; }},
        {"pageUp:", [&](const std::string&) { return whiteboard->currentPageIndex() + 1 == index; }},
        {"pageDown:", [&](const std::string&) { return whiteboard->currentPageIndex() == index + 1; }},
        {"delPage:",
            [&](const std::string&) {
                // Deleting asks first. The answer given is the second button, which keeps the
                // page, so success means that the question was up and the count did not change.
                ZAMAlert* alert = ZAMAlert::existAlertWindow();
                const bool asked = alert && alert->window().window().isVisible();
                if (alert)
                    alert->secondButtonAction();
                // The alert needs its delay to go away; otherwise it could still be up for the
                // next actions.
                advance(ZAMAlert::kSettleDelay);
                return asked && whiteboard->countPages() == pages;
            }},
        {"pageList:",
            [&](const std::string&) {
                const auto list = controller->pageListWindowController()->window();
                return list && list->isVisible();
            }},
        {"insertImage:", [&](const std::string& dialog) { return dialog == "QFileDialog"; }},
        {"selectBackground:", [&](const std::string&) { return visibleTopLevel("BGSelectWindow"); }},
        {"fullscreenCapture:", [&](const std::string&) { return whiteboard->countPages() == pages + 1; }},
        {"selectAreaCapture:",
            [&](const std::string&) {
                // The state is read before the capture is cancelled, since cancelling ends it. The
                // capture must not stay open for the actions that follow.
                const bool started = toolBar->selectAreaCaptureProcessing();
                toolBar->cancelSelectAreaCapture();
                return started;
            }},
        {"keyboard:", [&](const std::string&) { return factory->keyboard->visible; }},
        {"spotlight:",
            [&](const std::string&) { return ZAMSpotlightWindowController::sharedWindowController().isVisible(); }},
        {"shade:", [&](const std::string&) { return ZAMShadeWindowController::sharedWindowController().isVisible(); }},
        {"magnifier:",
            [&](const std::string&) {
                return canvas().canMagnifier() && mice->kyrnoPens().size() > 0 &&
                    dynamic_cast<ZAMVirtualHIDMouse*>(mice->kyrnoPens().front())->execMagnifier();
            }},
        {"camera:", [&](const std::string&) { return cameraMode == 1; }},
        {"saveDocument:",
            [&](const std::string&) { return std::filesystem::is_regular_file(folder / "Board0001.zam"); }},
        // Saving without the question takes the next free name.
        {"saveDocumentAs:",
            [&](const std::string&) { return std::filesystem::is_regular_file(folder / "Board0002.zam"); }},
        {"exportDocument:", [&](const std::string& dialog) { return dialog == "QFileDialog"; }},
        {"openDocument:", [&](const std::string& dialog) { return dialog == "QFileDialog"; }},
        {"print:", [&](const std::string& dialog) { return dialog == "QPrintDialog"; }},
        {"runPageLayout:", [&](const std::string& dialog) { return dialog == "QPageSetupDialog"; }},
        {"performMiniaturize:",
            [&](const std::string&) {
                // Read first and then restored, so the next action finds the window on the screen
                // again.
                const bool miniaturized = controller->editWindow().window().isMiniaturized();
                controller->editWindow().window().deminiaturize();
                return miniaturized;
            }},
        {"zoom:", [&](const std::string&) { return modeOfApplication() == 1; },
            [&] { controller->whiteboardWindowButton(nullptr); }},
        {"performZoom:",
            [&](const std::string&) { return controller->editWindow().frame().size == controller->maxSize(); },
            [&] { controller->whiteboardWindowButton(nullptr); }},
    };
    // The magnifier check looks at the first pen, so one has to exist.
    pen(0x1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (c.before)
            c.before();
        // Taken after the preparing step, so that a change made by it is not put down to the
        // action.
        pages = whiteboard->countPages();
        index = whiteboard->currentPageIndex();
        EXPECT_TRUE(canvas().validateUserInterfaceItem(c.action, 0));
        bool performed = false;
        // An action may open a modal dialog and would then wait for an answer. The helper cancels
        // it and returns its class name, which is empty if none came up.
        const std::string dialog = cancelModalDialog([&] { performed = canvas().performAction(c.action, 0); });
        EXPECT_TRUE(performed);
        EXPECT_TRUE(c.reached(dialog)) << "dialog: " << dialog;
    }
    ZAMCameraWindowOpening::setOpener(nullptr);
}

TEST_F(LiveWhiteboardTest, AResizeOfTheWhiteboardWindowResizesTheCanvasAndSavesTheFrame)
{
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    click(clicker, *controller->whiteboardWindowButtonControl());
    ASSERT_EQ(application->currentZAMMode(), 2);
    ZAMEditWindow& window = controller->editWindow();
    // Finds an edge by its type. A missing one throws, because the function has to return a
    // reference and so cannot use an assertion, which returns nothing.
    const auto edge = [&](std::uint64_t type) -> ZAMResizeView& {
        for (const auto& each : controller->resizeEdges())
            if (each->type() == type)
                return *each;
        throw std::runtime_error("no such edge");
    };

    // A pen drags the right edge 200 points out.
    ZAMResizeView& right = edge(ZAMResizeView::Right);
    ASSERT_FALSE(right.isHidden());
    const Rect before = window.frame();
    const Size canvasBefore = controller->canvasWindow().frame().size;
    // The press goes to the middle of the edge's strip, in screen coordinates, as the pen reports
    // them.
    const Rect grip = right.convertRectToScreen(right.bounds());
    ZAMVirtualHIDMouse& resizer = pen(0x3000);
    resizer.leftDown(display(Point(grip.midX(), grip.midY())), 0);
    // Two steps of 100, both measured from the place of the press. If the second were added to the
    // first, the window would grow by 300.
    resizer.leftDrag(display(Point(grip.midX() + 100, grip.midY())), 0);
    resizer.leftDrag(display(Point(grip.midX() + 200, grip.midY())), 0);
    resizer.leftUp(display(Point(grip.midX() + 200, grip.midY())), 0);
    advance(100ms);
    // The first window has the window's minimum size: only the right edge moves.
    EXPECT_GE(before.height(), controller->minSize().height);
    EXPECT_EQ(window.frame(), Rect(before.origin, Size(before.width() + 200, before.height())));
    const Size canvasAfter = controller->canvasWindow().frame().size;
    // The area is compared, so the canvas may gain in width, in height or in both.
    EXPECT_GT(canvasAfter.width * canvasAfter.height, canvasBefore.width * canvasBefore.height);
    EXPECT_EQ(ZAMPreferenceManager::sharedManager().whiteboardWindowRect(), window.frame());

    // The desktop's window manager resizes it: the same.
    const Rect system(window.frame().origin, Size(1000, 700));
    // This resize does not pass through the edges, so the canvas and the saved frame have to
    // follow the window itself.
    windowSystem.setFrameBySystem(window.window(), system);
    EXPECT_EQ(ZAMPreferenceManager::sharedManager().whiteboardWindowRect(), system);
    // The canvas must fit into the window's new size.
    EXPECT_LE(controller->canvasWindow().frame().width(), 1000);
    EXPECT_LE(controller->canvasWindow().frame().height(), 700);

    // The full-screen whiteboard has no edges.
    toolBar->whiteboardFullscreen(&clicker);
    ASSERT_EQ(application->currentZAMMode(), 1);
    EXPECT_TRUE(right.isHidden());
}

TEST_F(LiveWhiteboardTest, MovingTheWhiteboardWindowOrLosingTheFocusClosesTheQuickToolBars)
{
    platform::Window& edit = controller->editWindow().window();
    edit.makeKeyAndOrderFront();
    // Bringing the window to the front may have left entries of its own; what counts is what the
    // move causes.
    journal.clear();
    edit.postWillMove();
    EXPECT_TRUE(journal.contains("quick.close:all")) << "a move of the window";
    journal.clear();
    // Another program taking over is played in two steps: the application becomes inactive, then
    // none of its windows has the focus.
    windowSystem.setActive(false);
    windowSystem.focusBySystem(nullptr);
    EXPECT_TRUE(journal.contains("quick.close:all")) << "another program took the focus";
}

TEST_F(LiveWhiteboardTest, ThePensOperateTheSettingsDialogAndATapBesideItLeavesItInFront)
{
    ZAMSettingsWindowController settings(*application);
    ASSERT_EQ(mice->penMode(), 2);
    settings.showWindow(nullptr);
    platform::Window* dialog = settings.dialogWindow();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(mice->penMode(), 0) << "the pens act as the mouse, which operates the dialog's controls";
    EXPECT_TRUE(application->isShildWindowOpen()) << "the shell knows a modal dialog is up";

    // A pen taps the dimmed screen beside the dialog: the dialog stays in front of its shields.
    ZAMVirtualHIDMouse& tapper = pen(0x2000);
    // Makes sure the tap really falls beside the dialog.
    ASSERT_FALSE(dialog->frame().containsPoint(Point(40, 40)));
    tapper.leftDown(display(Point(40, 40)), 0);
    tapper.leftUp(display(Point(40, 40)), 0);
    advance(100ms);
    // The list runs from the front to the back, so the windows before the dialog stand above it,
    // and the loop can stop when it reaches the dialog.
    const auto ordered = windowSystem.orderedWindows();
    ASSERT_FALSE(ordered.empty());
    for (const auto& window : ordered) {
        if (window.get() == dialog)
            break;
        EXPECT_NE(window->className(), "ZAMBorderlessWindow") << "a shield stands above the dialog";
    }

    settings.selectCancelButton();
    advance(1ms);
    // The pens go back to the mode they had before the dialog opened.
    EXPECT_EQ(mice->penMode(), 2);
    EXPECT_FALSE(application->isShildWindowOpen());
}

TEST_F(LiveWhiteboardTest, PrintAndPageLayoutHideTheWindowsBehindAShieldAndBringThemBack)
{
    platform::Window& edit = controller->editWindow().window();
    for (const char* action : {"print:", "runPageLayout:"}) {
        SCOPED_TRACE(action);
        // These starting values fail the checks below, so a dialog that never showed cannot pass
        // as one that hid the windows.
        bool hidden = false;
        int pairs = 0;
        int penMode = -1;
        const std::string dialog = cancelModalDialog([&] { canvas().performAction(action, 0); },
            [&] {
                // Looked at while the panel is up; the same windows must be visible again once it
                // is cancelled.
                hidden = !edit.isVisible() && !toolBar->window()->isVisible();
                pairs = ShieldWindow::pairCount();
                penMode = mice->penMode();
            });
        ASSERT_FALSE(dialog.empty());
        EXPECT_TRUE(hidden) << "the whiteboard and the bar stand behind the panel";
        EXPECT_EQ(pairs, 1);
        EXPECT_EQ(penMode, 0);
        EXPECT_TRUE(edit.isVisible());
        EXPECT_TRUE(toolBar->window()->isVisible());
        // A pair of shields left behind would keep the screen covered and would also spoil the
        // count of the next round.
        EXPECT_EQ(ShieldWindow::pairCount(), 0);
        EXPECT_EQ(mice->penMode(), 2);
    }
}

TEST_F(LiveWhiteboardTest, TheSaveQuestionShowsTheCameraWindowOfTheDocumentsModeAndPutsAnotherAway)
{
    ZAMVirtualHIDMouse& drawer = penWithTool(0x1000, "ZAMBezierPath");
    // The stroke makes the whiteboard changed, so each attempt to quit below brings up the save
    // question.
    stroke(drawer, Point(300, 600), Point(500, 600));
    for (const bool fullScreen : {false, true})
        for (const std::int32_t mode : {1, 0}) {
            SCOPED_TRACE(std::to_string(mode) + (fullScreen ? " full screen" : " window"));
            // Made anew in each round, so the window states of one case do not reach the next.
            StandInCamera installed(windowSystem, fullScreen, mode);
            shell_test::FakeCameraShell& camera = installed.camera;
            // The whiteboard window has the focus first. If the camera window has it later, the
            // question must have given it.
            controller->editWindow().window().makeKeyAndOrderFront();
            application->terminate(nullptr);
            // The question stays open until this stored function is called, so the windows can be
            // checked as they stand during it.
            ASSERT_TRUE(alerts->answerSave) << "the save question is up";
            // The whiteboard's question shows the whiteboard's camera window (mode 1) in front; the
            // annotation's camera window goes away.
            const auto shown = fullScreen ? camera.fullScreenWindow() : camera.window();
            EXPECT_EQ(shown->isVisible(), mode == 1);
            EXPECT_EQ(windowSystem.keyWindow() == shown, mode == 1);
            if (fullScreen) {
                EXPECT_FALSE(camera.window()->isVisible()) << "the window stays out behind full screen";
            }
            // Moved into a local variable so that it lives through its own call, whatever becomes
            // of the stored one.
            auto cancel = std::move(alerts->answerSave);
            // Answers with cancel, so the program goes on running and can be asked to quit again
            // in the next round.
            cancel(1001);
        }
}

TEST_F(LiveWhiteboardTest, TheWhiteboardWindowButtonClosesTheCameraWindowAndHoldsTheMultiUserNotice)
{
    StandInCamera installed(windowSystem, false, 1);
    shell_test::FakeCameraShell& camera = installed.camera;
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    click(clicker, *controller->whiteboardWindowButtonControl());
    EXPECT_EQ(application->currentZAMMode(), 2);
    EXPECT_EQ(camera.status, 3) << "closed for a mode change";
    EXPECT_FALSE(camera.isShowWindow());
    // The notice is due but held back: the need for it is noted, the tool bar suppresses it, and
    // the journal shows that it did not appear.
    EXPECT_TRUE(toolBar->suppressMultiUserDisableAlert());
    EXPECT_TRUE(documents->needsShowMultiUserDisableAlert());
    EXPECT_FALSE(journal.contains("alert.multiUser"));
    EXPECT_EQ(application->lastOperationUser(), mice->virtualMouseOfSystemCursor());
}

TEST_F(LiveWhiteboardTest, AnAreaCaptureClosesTheAboutPanelAndShowsItsNotice)
{
    application->orderFrontStandardAboutPanel(nullptr);
    // The panel is recognised by its Qt class among the visible top-level windows, so it must be
    // the only message box during this test.
    const auto aboutShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QMessageBox") && widget->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(aboutShown());
    // Drops a notice window left from before, so the one found at the end was made by this
    // capture.
    ZAMNotificationWindowController::releaseSharedController();
    toolBar->selectAreaCapture(nullptr);
    EXPECT_FALSE(aboutShown());
    // The capture must be under way before an area is handed over to it.
    ASSERT_TRUE(toolBar->selectAreaCaptureProcessing());
    toolBar->executeSelectAreaCapture(Rect(100, 100, 400, 300));
    // The captured area comes as a page of its own beside the one the whiteboard started with.
    EXPECT_EQ(whiteboard->countPages(), 2u);
    EXPECT_TRUE(ZAMNotificationWindowController::sharedController().window().window().isVisible());
}

TEST_F(LiveWhiteboardTest, TheCaptureButtonFollowsPageChangesOfTheOperationArea)
{
    // Fills the whiteboard up to one page below the limit, so that a single further page reaches
    // it.
    while (whiteboard->countPages() < ZAMToolBarWindowController::kMaxWhiteboardPages - 1)
        whiteboard->insertPageAtIndex(whiteboard->countPages());
    ZAMButton& capture = *toolBar->button(ZAMToolBarLayout::kCaptureButton);
    // The pages were added to the document directly, so the button is refreshed by hand here.
    // After the click below no such call is made: the new page must refresh it.
    toolBar->updateCaptureButton();
    ASSERT_TRUE(capture.isEnabled());
    ZAMVirtualHIDMouse& clicker = pen(0x2000);
    click(clicker, ZAMWBOperationAreaWindowController::sharedWindowController().newPageButton());
    EXPECT_EQ(whiteboard->countPages(), ZAMToolBarWindowController::kMaxWhiteboardPages);
    EXPECT_FALSE(capture.isEnabled());
}

} // namespace
} // namespace live_test
