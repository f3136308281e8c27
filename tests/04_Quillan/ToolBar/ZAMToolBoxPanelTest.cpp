// The tool box panel: its layouts over mode, size and width class, the enabling of paste, capture,
// help and magnifier, its commands with and without a pen, and how it looks.

#include "04_Quillan/ToolBar/ToolBarPanelTestSupport.h"

namespace toolbar_test {
namespace {

using Item = ZAMToolBoxPanelController::Item;
using platform::Color;

// shownPictures walks this array, so its order is the order of the names in the expected strings.
// An item added to kItemCount but not listed here would leave a zero-filled slot, which stands for
// whatever item has the value 0.
constexpr std::array<Item, ZAMToolBoxPanelController::kItemCount> kAllItems {ZAMToolBoxPanelController::kNewFile,
    ZAMToolBoxPanelController::kFileOpen, ZAMToolBoxPanelController::kExport, ZAMToolBoxPanelController::kPrint,
    ZAMToolBoxPanelController::kSettings, ZAMToolBoxPanelController::kRecentFiles, ZAMToolBoxPanelController::kSave,
    ZAMToolBoxPanelController::kCamera, ZAMToolBoxPanelController::kMagnifier, ZAMToolBoxPanelController::kShade,
    ZAMToolBoxPanelController::kSpotlight, ZAMToolBoxPanelController::kScreenKeyboard,
    ZAMToolBoxPanelController::kPaste, ZAMToolBoxPanelController::kCapture, ZAMToolBoxPanelController::kHelp};

class ToolBoxPanelTest : public ToolBarPanelTest {
protected:
    // The tool box laid out for the width class, as the bar shows it.
    ZAMToolBoxPanelController& layOut(std::int32_t widthClass)
    {
        // The panel reads the mode, page count and pasteboard when it is laid out, so a test that
        // changes one of them calls layOut again before it looks. The bar must have been made
        // first.
        toolBoxPanel().updatePanelSize(widthClass);
        return toolBoxPanel();
    }
    std::string shownPictures() const
    {
        // The pictures of the visible buttons, with a space only between names: with just Export
        // and Print showing, the result is "Export Print".
        std::string names;
        for (const Item item : kAllItems)
            if (!toolBoxPanel().button(item).isHidden())
                names += std::string(names.empty() ? "" : " ") + ZAMToolBoxPanelController::pictureName(item);
        return names;
    }
    // A disabled item has two signs, the cell's enabled flag and the colour of its label. This one
    // tests the colour, and the tests check both.
    bool isGrey(Item item) const { return toolBoxPanel().label(item).textColor() == Color::disabledControlTextColor(); }
};

// Modes 0 and 3 share the annotation set and modes 1 and 2 the whiteboard set. Only mode 2 with a
// width class other than 0 gets the tall layout with Save and Capture, so the rows with mode 1 or
// 3 and class 2 show that the class is ignored there.
TEST_F(ToolBoxPanelTest, LayoutFollowsModeSizeAndWidthClass)
{
    const std::string annotation = "Export Print Setting Camera Magnifier Shade Spotlight Keyboard Help";
    const std::string whiteboard =
        "NewFile FileOpen Export Print Setting RecentFiles Camera Magnifier Shade Spotlight Keyboard Paste";
    const std::string tall = "NewFile FileOpen Export Print Setting RecentFiles Save Camera Magnifier Shade Spotlight "
                             "Keyboard Paste Capture";
    // Origins count from the bottom of the panel. At size 1 the tall window is 84 points higher
    // (387 against 303) and Export moves up by the same amount, from 128 to 212, so it stays 175
    // below the top. At size 0 the step is 71, which puts the settings label of the short layout
    // at 70 - 71 = -1, just below the panel's edge.
    const struct {
        std::int32_t mode;
        std::int32_t size;
        std::int32_t widthClass;
        Size window;
        // Points into the strings declared above, which live as long as the table does.
        const char* shown;
        // The export button's origin and the settings label's.
        Point export_;
        Point settingsLabel;
    } cases[] = {
        {0, 1, 0, {443, 303}, annotation.c_str(), {42, 212}, {18, 87}},
        {0, 0, 0, {423, 253}, annotation.c_str(), {42, 181}, {14, 70}},
        {3, 1, 2, {443, 303}, annotation.c_str(), {42, 212}, {18, 87}},
        {1, 1, 0, {443, 303}, whiteboard.c_str(), {42, 128}, {18, 3}},
        {1, 0, 2, {423, 253}, whiteboard.c_str(), {42, 110}, {14, -1}},
        {2, 1, 0, {443, 303}, whiteboard.c_str(), {42, 128}, {18, 3}},
        {2, 1, 1, {443, 387}, tall.c_str(), {42, 212}, {18, 87}},
        {2, 0, 2, {423, 324}, tall.c_str(), {42, 181}, {14, 70}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(
            testing::Message() << "mode " << test.mode << " size " << test.size << " width class " << test.widthClass);
        // The size is set before the bar is made, so that the bar and its panel start out with it.
        services->size = test.size;
        makeBarInMode(test.mode);
        ZAMToolBoxPanelController& panel = layOut(test.widthClass);
        EXPECT_EQ(panel.windowObject().frame().size, test.window);
        EXPECT_EQ(shownPictures(), test.shown);
        EXPECT_EQ(panel.button(ZAMToolBoxPanelController::kExport).frame().origin, test.export_);
        EXPECT_EQ(panel.label(ZAMToolBoxPanelController::kSettings).frame().origin, test.settingsLabel);
        // Buttons are square, 32 points at size 0 and 40 at size 1.
        const double button = test.size == 0 ? 32 : 40;
        EXPECT_EQ(panel.button(ZAMToolBoxPanelController::kCamera).frame().size, Size(button, button));
        // The labels of the shown buttons show with them.
        for (const Item item : kAllItems)
            EXPECT_EQ(panel.label(item).isHidden(), panel.button(item).isHidden())
                << ZAMToolBoxPanelController::pictureName(item);
        // The background names the tall layout and the size.
        const std::string background = std::string("ToolBox_Background_") +
            (test.mode == 2 && test.widthClass != 0 ? "L" : "S") + "_" + (test.size == 0 ? "S" : "L") + ".png";
        EXPECT_EQ(services->nameOf(panel.backgroundView().image()), background);
        // The bar goes before the next row changes the size and mode underneath it.
        bar.reset();
    }
}

TEST_F(ToolBoxPanelTest, HelpIsShownInModesZeroAndThreeButUsableOnlyInMouseMode)
{
    makeBarInMode(0);
    ZAMToolBoxPanelController& panel = layOut(0);
    EXPECT_FALSE(panel.button(ZAMToolBoxPanelController::kHelp).isHidden());
    EXPECT_FALSE(panel.button(ZAMToolBoxPanelController::kHelp).cell().enabled);
    EXPECT_TRUE(isGrey(ZAMToolBoxPanelController::kHelp));
    EXPECT_EQ(services->nameOf(panel.button(ZAMToolBoxPanelController::kHelp).cell().disableImage),
        "ToolBox_Help_Disable_L.png");

    // Changing the mode of the services is not enough: the button is enabled only by the layout
    // that follows.
    services->mode = 3;
    layOut(0);
    EXPECT_TRUE(panel.button(ZAMToolBoxPanelController::kHelp).cell().enabled);
    EXPECT_FALSE(isGrey(ZAMToolBoxPanelController::kHelp));
    panel.helpButton(&panel.button(ZAMToolBoxPanelController::kHelp));
    // Only the last call is compared, since the panel may close its menus before it opens the
    // help.
    EXPECT_EQ(toolBoxCalls().back(), "showHelp");

    // In the whiteboard the help label stands in the paste cell, hidden with the help button.
    services->mode = 1;
    layOut(0);
    EXPECT_TRUE(panel.label(ZAMToolBoxPanelController::kHelp).isHidden());
    // Help and Paste share one cell, so at most one of the two may be visible at a time.
    EXPECT_EQ(
        panel.label(ZAMToolBoxPanelController::kHelp).frame(), panel.label(ZAMToolBoxPanelController::kPaste).frame());
}

// Paste and Capture are set to opposite states and then swapped, which shows that neither depends
// on the other. Capture stops at 999 pages: with 998 a page can still be added, with 999 it
// cannot.
TEST_F(ToolBoxPanelTest, PasteFollowsThePasteboardAndCaptureThePageCount)
{
    makeBarInMode(2);
    toolBox->pasteboardHasContent = false;
    services->pages = 998;
    // Width class 1 in mode 2 gives the tall layout, the one that shows Capture.
    ZAMToolBoxPanelController& panel = layOut(1);
    EXPECT_FALSE(panel.button(ZAMToolBoxPanelController::kPaste).cell().enabled);
    EXPECT_TRUE(isGrey(ZAMToolBoxPanelController::kPaste));
    EXPECT_TRUE(panel.button(ZAMToolBoxPanelController::kCapture).cell().enabled);
    EXPECT_FALSE(isGrey(ZAMToolBoxPanelController::kCapture));

    toolBox->pasteboardHasContent = true;
    services->pages = 999;
    layOut(1);
    EXPECT_TRUE(panel.button(ZAMToolBoxPanelController::kPaste).cell().enabled);
    EXPECT_FALSE(isGrey(ZAMToolBoxPanelController::kPaste));
    EXPECT_FALSE(panel.button(ZAMToolBoxPanelController::kCapture).cell().enabled);
    EXPECT_TRUE(isGrey(ZAMToolBoxPanelController::kCapture));

    // A page deleted, laid out again: capture is back.
    services->pages = 998;
    layOut(1);
    EXPECT_TRUE(panel.button(ZAMToolBoxPanelController::kCapture).cell().enabled);
}

TEST_F(ToolBoxPanelTest, TheMagnifierArmsEveryPenForTheMouseAndOnlyThePressingPenOtherwise)
{
    makeBarInMode(1);
    ZAMToolBoxPanelController& panel = layOut(0);
    ZAMButton& magnifier = panel.button(ZAMToolBoxPanelController::kMagnifier);

    // No acting pen means that the mouse pressed the button. As the mouse belongs to no single
    // pen, both pens are armed.
    services->actingPen = nullptr;
    panel.magnifierButton(&magnifier);
    EXPECT_TRUE(penA->execMagnifier());
    EXPECT_TRUE(penB->execMagnifier());
    // The whole list is compared, order included: the menus and loupe windows close first, then
    // the pens are armed and mouse mode is left, and only then is the magnifier allowed.
    EXPECT_EQ(toolBoxCalls(),
        (std::vector<std::string> {"closeCaptureMenu", "closeRecentFileMenu", "closeLoupeWindows",
            "setAllPenMagnifier 1", "setMouseMode 0", "setCanMagnifier 1", "cameraCancelMagnifier"}));
    EXPECT_EQ(services->usage, std::vector<std::string> {"18"});

    // Both flags are cleared, so that what is set afterwards comes from the second press alone.
    penA->setExecMagnifier(false);
    penB->setExecMagnifier(false);
    journal.clear();
    services->actingPen = penB;
    panel.magnifierButton(&magnifier);
    EXPECT_FALSE(penA->execMagnifier());
    EXPECT_TRUE(penB->execMagnifier());
    EXPECT_EQ(services->lastUser, penB);
    // The journal holds the full entry with its "toolbox." prefix, which toolBoxCalls leaves off.
    EXPECT_FALSE(journal.contains("toolbox.setAllPenMagnifier 1"));

    // The canvas ends the gesture: in mouse mode the pens go back to the mouse.
    services->mode = 3;
    journal.clear();
    panel.cancelMagnifier();
    // The permission is withdrawn before mouse mode returns, the reverse of arming, which left
    // mouse mode before it gave the permission.
    EXPECT_EQ(toolBoxCalls(), (std::vector<std::string> {"setCanMagnifier 0", "setMouseMode 1"}));
}

TEST_F(ToolBoxPanelTest, TheCameraInFullScreenDisablesTheMagnifierUntilItLeaves)
{
    makeBarInMode(0);
    ZAMToolBoxPanelController& panel = layOut(0);
    auto& center = platform::NotificationCenter::defaultCenter();
    // The panel reacts to the notification itself: there is no layout between posting and
    // checking, and the label's colour has to follow the button at once.
    center.postNotificationName(ZAMCameraViewWillFullScreenNotification, nullptr);
    EXPECT_FALSE(panel.button(ZAMToolBoxPanelController::kMagnifier).cell().enabled);
    EXPECT_TRUE(isGrey(ZAMToolBoxPanelController::kMagnifier));
    center.postNotificationName(ZAMCameraViewWillNormalWindowNotification, nullptr);
    EXPECT_TRUE(panel.button(ZAMToolBoxPanelController::kMagnifier).cell().enabled);
    EXPECT_FALSE(isGrey(ZAMToolBoxPanelController::kMagnifier));
}

TEST_F(ToolBoxPanelTest, RecentFilesNeedAPenAndKeepThePanelOpen)
{
    makeBarInMode(1);
    // Opened through the bar's button and not just laid out, because this test is about whether
    // the panel stays visible.
    bar->toolboxButton(&control(kToolboxButton));
    ZAMToolBoxPanelController& panel = toolBoxPanel();
    ASSERT_TRUE(panel.isVisible());
    ZAMButton& recent = panel.button(ZAMToolBoxPanelController::kRecentFiles);

    services->actingPen = nullptr;
    panel.recentFilesButton(&recent);
    // Without a pen the press asks for no menu at all, so the optional rectangle stays empty.
    EXPECT_FALSE(toolBox->recentMenuRect);

    services->actingPen = penA;
    panel.recentFilesButton(&recent);
    ASSERT_TRUE(toolBox->recentMenuRect);
    // The menu is placed by the button's rectangle in screen coordinates, not by its frame within
    // the panel.
    EXPECT_EQ(*toolBox->recentMenuRect, recent.convertRectToScreen(recent.bounds()));
    EXPECT_EQ(toolBox->recentMenuPen, penA);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(services->lastUser, penA);

    // A file chosen in the menu: the panel closes, the multi-user notice only in annotation mode.
    panel.recentFileMenuAction("/tmp/lesson.dzv");
    EXPECT_FALSE(panel.isVisible());
    // The trailing 0 is the notice flag, off because the bar is in mode 1.
    EXPECT_EQ(toolBoxCalls().back(), "openRecentDocument /tmp/lesson.dzv 0");
}

TEST_F(ToolBoxPanelTest, CommandsCloseThePanelRecordThePenAndReachTheirOwners)
{
    // FileOpen and Camera appear twice because their flag depends on the mode: openDocument gets 1
    // in mode 0 and 0 in mode 1, and showCameraWindow gets 1 in mode 2 and 0 in mode 3. Capture is
    // the one row that leaves the panel open, and it makes no call of its own here.
    const struct {
        Item item;
        std::int32_t mode;
        std::vector<std::string> calls;
        bool staysOpen;
    } cases[] = {
        {ZAMToolBoxPanelController::kNewFile, 1, {"openNewWhiteboardDocument"}, false},
        {ZAMToolBoxPanelController::kFileOpen, 0, {"openDocument 1"}, false},
        {ZAMToolBoxPanelController::kFileOpen, 1, {"openDocument 0"}, false},
        {ZAMToolBoxPanelController::kExport, 1, {"exportCurrentDocument"}, false},
        {ZAMToolBoxPanelController::kPrint, 1, {"printCurrentDocument"}, false},
        {ZAMToolBoxPanelController::kSettings, 1, {"resetGroupingGraphic", "showSettingsWindow"}, false},
        {ZAMToolBoxPanelController::kScreenKeyboard, 1, {"showKeyboardWindow"}, false},
        {ZAMToolBoxPanelController::kPaste, 1, {"paste current"}, false},
        {ZAMToolBoxPanelController::kCamera, 2,
            {"refreshCameraDevices", "resetGroupingGraphic", "closeSharedLoupeWindow",
                "showCameraWindow 1 L:STR_TOOLTIP_CAMERA"},
            false},
        {ZAMToolBoxPanelController::kCamera, 3,
            {"refreshCameraDevices", "resetGroupingGraphic", "closeSharedLoupeWindow",
                "showCameraWindow 0 L:STR_TOOLTIP_CAMERA"},
            false},
        {ZAMToolBoxPanelController::kCapture, 2, {}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(ZAMToolBoxPanelController::pictureName(test.item));
        makeBarInMode(test.mode);
        // Set before the panel opens, as the layout enables Paste only when the pasteboard has
        // content.
        toolBox->pasteboardHasContent = true;
        bar->toolboxButton(&control(kToolboxButton));
        ZAMToolBoxPanelController& panel = toolBoxPanel();
        // The last user is put on the cursor first, so that finding penA afterwards proves that
        // the command recorded the pen. The journal is cleared after opening, so it holds only
        // what the command did.
        services->lastUser = cursor;
        journal.clear();
        ZAMButton& pressed = panel.button(test.item);
        // Through the button's action, as a click delivers it.
        pressed.click();
        // The two menu-closing calls are left out, so that a row lists just what its own command
        // adds.
        std::vector<std::string> calls;
        for (const auto& call : toolBoxCalls())
            if (call != "closeCaptureMenu" && call != "closeRecentFileMenu")
                calls.push_back(call);
        EXPECT_EQ(calls, test.calls);
        EXPECT_EQ(panel.isVisible(), test.staysOpen);
        EXPECT_EQ(services->lastUser, penA);
        // Ends the references to the panel and the pressed button taken above; the next row takes
        // new ones from a new bar.
        bar.reset();
    }
}

TEST_F(ToolBoxPanelTest, TheDefaultCameraRefreshListsTheDevicesBeforeTheWindowOpens)
{
    // The application's own services: the shell's camera device manager, and the camera window
    // through its opener.
    ZAMCameraWindowOpening::setOpener(
        [this](std::int32_t mode, const std::string&) { journal.note("opener " + std::to_string(mode)); });
    makeBarInMode(0);
    // A second panel on the same bar, built with the default services in place of the recording
    // ones, so the calls take the path of the running application.
    ZAMToolBoxPanelController panel(*bar, std::make_shared<ZAMToolBoxServices>());
    journal.clear();
    panel.cameraButton(&panel.button(ZAMToolBoxPanelController::kCamera));
    // The opener is static and its lambda captures this fixture, so it is removed before the test
    // ends; a later call would otherwise reach a destroyed object.
    ZAMCameraWindowOpening::setOpener(nullptr);
    const std::vector<std::string> expected {"camera.refreshDevices", "opener 0"};
    std::vector<std::string> seen;
    // Other entries may lie between the two of interest. rfind with position 0 matches only at the
    // start of the text, and the entries kept stay in order, so the refresh must come before the
    // opener.
    for (const auto& entry : journal.entries())
        if (entry.rfind("camera.", 0) == 0 || entry.rfind("opener", 0) == 0)
            seen.push_back(entry);
    EXPECT_EQ(seen, expected);
}

// Both directions are tried: the shade puts out the spotlight, then the spotlight puts the shade
// away. The panel is not laid out again in between.
TEST_F(ToolBoxPanelTest, SpotlightAndShadeReplaceEachOther)
{
    makeBarInMode(0);
    ZAMToolBoxPanelController& panel = layOut(0);
    panel.spotlightButton(&panel.button(ZAMToolBoxPanelController::kSpotlight));
    panel.shadeButton(&panel.button(ZAMToolBoxPanelController::kShade));
    EXPECT_FALSE(toolBox->spotlight);
    EXPECT_TRUE(toolBox->shade);
    panel.spotlightButton(&panel.button(ZAMToolBoxPanelController::kSpotlight));
    EXPECT_TRUE(toolBox->spotlight);
    EXPECT_FALSE(toolBox->shade);
}

TEST_F(ToolBoxPanelTest, EachPrintPressCountsOnce)
{
    makeBarInMode(1);
    ZAMToolBoxPanelController& panel = layOut(0);
    panel.printButton(&panel.button(ZAMToolBoxPanelController::kPrint));
    // The first press creates the record with a count of 1.
    EXPECT_EQ(toolBox->records[14]["name"], "Func_Num_Prints");
    EXPECT_EQ(toolBox->records[14]["event_action"], "1");
    // The count is stored as text. Setting it to "41" and finding "42" shows that a press reads
    // the stored number and adds one, and does not start again from 1.
    toolBox->records[14]["event_action"] = "41";
    panel.printButton(&panel.button(ZAMToolBoxPanelController::kPrint));
    EXPECT_EQ(toolBox->records[14]["event_action"], "42");
}

TEST_F(ToolBoxPanelTest, TheToolBoxOpensBesideItsButtonWithTheBarsWidthClass)
{
    // The whiteboard's window mode is set before the bar is made, and the window's rectangle only
    // afterwards; the resize call then makes the bar work out its width class from the 700 points.
    services->wbMode = 1;
    makeBarInMode(2);
    services->whiteboardWindow = Rect(200, 100, 700, 600);
    bar->whiteboardWindowDidResize();
    // A class of 0 would give the short panel of 303, and the height of 387 expected below would
    // mean nothing.
    ASSERT_NE(bar->whiteboardToolBarSizeType(), 0);
    services->actingPen = nullptr;
    bar->toolboxButton(&control(kToolboxButton));
    ZAMToolBoxPanelController& panel = toolBoxPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowObject().frame().size, Size(443, 387));
    const Rect button = bar->screenFrameOfControl(kToolboxButton);
    EXPECT_EQ(
        panel.windowObject().frame().origin, bar->frameOriginForSubPanel(panel.windowObject().frame().size, button));
    // Without a pen the last operating user stays.
    EXPECT_EQ(services->lastUser, cursor);
}

TEST_F(ToolBoxPanelTest, ThePanelDrawsItsPicturesAndGreysTheDisabledHelp)
{
    // Set before the bar is made, so that the panel's pictures are the real ones when it is laid
    // out and drawn.
    real->realPictures = true;
    makeBarInMode(0);
    ZAMToolBoxPanelController& panel = layOut(0);
    const QImage picture = panel.picture();
    ASSERT_EQ(picture.size(), QSize(443, 303));
    // The help button is disabled: its picture is the dim one, not the dark glyph of the print button.
    const auto darkest = [&](Item item) {
        // Finds the darkest grey in the 40 by 40 points of a button, starting from white. Frames
        // count from the bottom and image rows from the top, so the first row is the height less
        // the frame's upper edge: for Export, at y 212 and 40 high, 303 - 252 = 51.
        const Rect frame = panel.button(item).frame();
        int value = 255;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QColor colour = picture.pixelColor(
                    static_cast<int>(frame.minX()) + x, picture.height() - static_cast<int>(frame.maxY()) + y);
                value = std::min(value, qGray(colour.rgb()));
            }
        return value;
    };
    // The two limits leave a gap from 80 to 120, so a small change in drawing does not blur the
    // difference. One dark pixel within the help button is enough to fail its check.
    EXPECT_LT(darkest(ZAMToolBoxPanelController::kPrint), 80);
    EXPECT_GT(darkest(ZAMToolBoxPanelController::kHelp), 120);
    // The panel's own face behind the buttons.
    EXPECT_GT(qGray(picture.pixel(100, 280)), 200);
}

} // namespace
} // namespace toolbar_test
