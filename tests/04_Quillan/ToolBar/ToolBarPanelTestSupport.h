/*
 * Runs the bar with real panels while the actions behind them stay faked. The tool box passes its
 * commands to the fake neighbourhood, which journals them and, for toggles such as the spotlight
 * and the shade, keeps the state that later queries return. RealPanelServices builds the panels
 * when the bar asks and gives the tool box that same neighbourhood. The fixture puts these
 * services in place before a bar exists, so a test adjusts them first, then makes the bar and
 * reaches the panels through it.
 */
#pragma once

// The bar's panels on the shell under test: the real tool box, pen settings, eraser settings and
// sub-tool-bar panels with the bar's recording services, a recording tool-box neighbourhood, and
// the program's own pictures where a test looks at pixels.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"
#include "04_Quillan/ToolBar/ZAMPenSettingsPanelController.h"
#include "04_Quillan/ToolBar/ZAMSubToolBarPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"

namespace toolbar_test {

// The tool box's neighbours: each call goes into the journal as "toolbox.<what>".
class FakeToolBoxServices : public ZAMToolBoxServices {
public:
    explicit FakeToolBoxServices(shell_test::Journal& journal) : m_journal(journal) {}

    void openNewWhiteboardDocument() override { note("openNewWhiteboardDocument"); }
    void openDocument(bool alert) override { note(std::string("openDocument ") + (alert ? "1" : "0")); }
    void exportCurrentDocument() override { note("exportCurrentDocument"); }
    void printCurrentDocument() override { note("printCurrentDocument"); }
    // Opening succeeds for any path, as the file is not looked at; the entry ends in the alert
    // flag, "1" or "0".
    bool openRecentDocument(const std::filesystem::path& file, bool alert) override
    {
        note("openRecentDocument " + file.string() + (alert ? " 1" : " 0"));
        return true;
    }
    void showSettingsWindow(ZAMActionSender*) override { note("showSettingsWindow"); }
    void showHelp(ZAMActionSender*) override { note("showHelp"); }
    void showKeyboardWindow(ZAMActionSender*) override { note("showKeyboardWindow"); }
    void setMouseMode(bool mouseMode) override { note(std::string("setMouseMode ") + (mouseMode ? "1" : "0")); }
    std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() const override { return pens; }
    void setAllPenMagnifier(bool magnify) override { note(std::string("setAllPenMagnifier ") + (magnify ? "1" : "0")); }
    bool hasCameraWindowFocus() const override { return cameraFocus; }
    void resetGroupingGraphic() override { note("resetGroupingGraphic"); }
    bool canPaste() const override { return pasteboardHasContent; }
    bool canMagnifier() const override { return canvasMagnifier; }
    // Changes the answer of canMagnifier() as well as the journal, so a panel that asks again sees
    // what it set.
    void setCanMagnifier(bool can) override
    {
        canvasMagnifier = can;
        note(std::string("setCanMagnifier ") + (can ? "1" : "0"));
    }
    // The entry names the target that cameraFocus selects. pasteboardHasContent plays no part
    // here: a paste is noted even when canPaste() answers false.
    void paste(ZAMActionSender*) override { note(cameraFocus ? "paste camera" : "paste current"); }
    void closeLoupeWindows() override { note("closeLoupeWindows"); }
    void closeSharedLoupeWindow() override { note("closeSharedLoupeWindow"); }
    bool isSpotlightVisible() const override { return spotlight; }
    // Noted on every call, also when the spotlight is already closed, so the journal counts
    // requests and not changes of state.
    void closeSpotlight() override
    {
        spotlight = false;
        note("closeSpotlight");
    }
    void showSpotlight(ZAMActionSender*) override
    {
        spotlight = true;
        note("showSpotlight");
    }
    bool isShadeVisible() const override { return shade; }
    void closeShade() override
    {
        shade = false;
        note("closeShade");
    }
    void showShade(ZAMActionSender*) override
    {
        shade = true;
        note("showShade");
    }
    void closeCaptureMenu() override { note("closeCaptureMenu"); }
    void closeRecentFileMenu() override { note("closeRecentFileMenu"); }
    // The rectangle and the pen are kept for the test to inspect; closeRecentFileMenu() does not
    // clear them.
    void showRecentFileMenu(platform::Rect rect, ZAMVirtualHIDMouseInterface* pen) override
    {
        recentMenuRect = rect;
        recentMenuPen = pen;
        note("showRecentFileMenu");
    }
    void refreshCameraDevices() override { note("refreshCameraDevices"); }
    void showCameraWindow(int mode, const std::string& title) override
    {
        note("showCameraWindow " + std::to_string(mode) + " " + title);
    }
    void cameraCancelMagnifier() override { note("cameraCancelMagnifier"); }
    // A type without a record yet yields a default-constructed one, so no test has to fill the map
    // first.
    ZAMGAUsageRecord referUsageData(int typeIndex) const override
    {
        const auto found = records.find(typeIndex);
        return found == records.end() ? ZAMGAUsageRecord() : found->second;
    }
    // Replaces the earlier record of the type without adding to it, and leaves no journal entry;
    // tests look into records instead.
    void collectUsageData(const ZAMGAUsageRecord& record, int typeIndex) override { records[typeIndex] = record; }

    void note(const std::string& entry) { m_journal.note("toolbox." + entry); }

    std::vector<ZAMVirtualHIDMouseInterface*> pens;
    bool cameraFocus = false;
    bool pasteboardHasContent = false;
    bool canvasMagnifier = false;
    bool spotlight = false;
    bool shade = false;
    std::optional<platform::Rect> recentMenuRect;
    ZAMVirtualHIDMouseInterface* recentMenuPen = nullptr;
    std::map<int, ZAMGAUsageRecord> records;

private:
    shell_test::Journal& m_journal;
};

// The bar's services with real panels; the program's pictures when asked for.
class RealPanelServices : public FakeToolBarServices {
public:
    RealPanelServices(shell_test::Journal& journal, std::shared_ptr<FakeToolBoxServices> toolBox)
        : FakeToolBarServices(journal), m_toolBox(std::move(toolBox))
    {
    }
    std::unique_ptr<ZAMToolBarSubPanel> makeToolBoxPanel(ZAMToolBarWindowController& made) override
    {
        // The neighbourhood is shared with the fixture, which is how a test sees the calls of a
        // panel that the bar owns.
        return std::make_unique<ZAMToolBoxPanelController>(made, m_toolBox);
    }
    std::unique_ptr<ZAMToolBarSubPanel> makePenSettingsPanel(ZAMToolBarWindowController& made) override
    {
        return std::make_unique<ZAMPenSettingsPanelController>(made);
    }
    std::unique_ptr<ZAMToolBarSubPanel> makeEraserPanel(ZAMToolBarWindowController& made) override
    {
        return std::make_unique<ZAMEraserSettingsPanelController>(made);
    }
    std::optional<platform::Image> imageNamed(const std::string& name) const override
    {
        if (realPictures)
            return ZAMToolBarServices::imageNamed(name);
        return FakeToolBarServices::imageNamed(name);
    }
    bool realPictures = false;

private:
    std::shared_ptr<FakeToolBoxServices> m_toolBox;
};

class ToolBarPanelTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        // The base has already made plain services and the system cursor. The services are
        // replaced below, so the cursor has to be handed on to the new ones, and this must be done
        // before a bar is made, as a bar keeps the services it was given.
        ToolBarTest::SetUp();
        toolBox = std::make_shared<FakeToolBoxServices>(journal);
        real = std::make_shared<RealPanelServices>(journal, toolBox);
        real->systemCursor = cursor;
        // Both pointers now lead to one object: services serves the inherited helpers, real gives
        // access to realPictures.
        services = real;
        penA = &pen(0x1000);
        penB = &pen(0x2000);
        toolBox->pens = {penA, penB};
        // Commands from a button count as penA's until a test names another acting pen.
        services->actingPen = penA;
    }
    void TearDown() override
    {
        // The shared controller is not owned by the fixture, so it is released explicitly, and
        // while the bar still exists.
        ZAMSubToolBarPanelController::releaseSharedController();
        ToolBarTest::TearDown();
    }
    // The bar in the mode, horizontal at the bottom of the screen.
    ZAMToolBarWindowController& makeBarInMode(std::int32_t mode)
    {
        // Set ahead of makeBar(), so that the bar already finds the mode while it is being
        // constructed.
        services->mode = mode;
        makeBar();
        bar->windowObject().setFrameOrigin(Point(300, 10));
        return *bar;
    }
    ZAMToolBoxPanelController& toolBoxPanel() const
    {
        // Needs a bar whose panel is a real one: the result of the cast is used directly. The two
        // accessors below ask the same.
        return *dynamic_cast<ZAMToolBoxPanelController*>(bar->toolBoxPanelController());
    }
    ZAMPenSettingsPanelController& penSettings() const
    {
        return *dynamic_cast<ZAMPenSettingsPanelController*>(bar->penSettingsPanelController());
    }
    ZAMEraserSettingsPanelController& eraserSettings() const
    {
        return *dynamic_cast<ZAMEraserSettingsPanelController*>(bar->eraserPanelController());
    }
    // A pen presses and releases the matrix cell (the panel is shown for it).
    static void press(ZAMMatrix& matrix, int row, int column, ZAMVirtualHIDMouse& by)
    {
        const Rect cell = matrix.cellFrameAtRowColumn(row, column);
        // Pens work in screen points, hence the conversion of the cell's centre: a cell at (10,
        // 20) sized 40 x 30 is pressed at (30, 35) of the matrix. Press and release share the
        // point, so the pen never leaves the cell.
        const Point location = matrix.convertPointToScreen(Point(cell.midX(), cell.midY()));
        matrix.penLeftDown(by, location, 0);
        matrix.penLeftUp(by, location, 0);
    }
    std::vector<std::string> toolBoxCalls() const
    {
        std::vector<std::string> calls;
        for (const auto& entry : entriesStartingWith("toolbox."))
            calls.push_back(entry.substr(8));
        return calls;
    }

    std::shared_ptr<FakeToolBoxServices> toolBox;
    std::shared_ptr<RealPanelServices> real;
    ZAMVirtualHIDMouse* penA = nullptr;
    ZAMVirtualHIDMouse* penB = nullptr;
};

} // namespace toolbar_test
