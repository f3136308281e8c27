/*
 * Lets the main tool bar run without the application around it. The bar puts its questions to the
 * fake services, which answer largely from public fields; several setters write the very field
 * that the matching query reads, so what the bar stores comes back to it. Many actions go into the
 * journal, while usage counts collect in a list of their own. SetUp makes the services but no bar:
 * a test first sets the fields it needs and then calls makeBar(), which also gives the services
 * their pointer back to the bar.
 */
#pragma once

// The main tool bar on the shell under test (in-memory windows, one 1920 x 1080 screen, the virtual
// clock, scripted virtual mice) with recording services: documents, edit window, camera window,
// settings, usage records and alerts are fakes that write what happens into one journal; pictures
// are stand-ins that remember the name they were asked for.

#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace toolbar_test {

using platform::Point;
using platform::Rect;
using platform::Size;
using namespace ZAMToolBarLayout;

class FakeToolBarServices : public ZAMToolBarServices {
public:
    // The journal is kept by reference and must outlive the services, which the bar holds through
    // a shared pointer too.
    explicit FakeToolBarServices(shell_test::Journal& journal) : m_journal(journal) {}

    // --- Application ----------------------------------------------------------------------------
    std::int32_t currentZAMMode() const override { return mode; }
    void setCurrentZAMMode(std::int32_t value) override { mode = value; }
    void allButtonsUp() override {}
    // Goes back into the bar, as closing the sub panel is its own work. While the bar is still
    // being constructed the pointer is not set yet, and the call does nothing.
    void closeZAMSubPanel() override
    {
        if (bar)
            bar->closeSubPanel();
    }
    // The entry is written before onCapture runs, so whatever the hook notes comes after it.
    void captureDesktopBG() override
    {
        note("captureDesktopBG");
        if (onCapture)
            onCapture();
    }
    bool isPresentation() const override { return presentation; }
    void showMenuBarAndDock(bool) override {}
    void setPenMode(int value) override
    {
        penMode = value;
        note("penMode " + std::to_string(value));
    }
    void measureOperateTime(std::int32_t) override {}
    // The event type comes first, the reverse of the parameters: slot 2 with event 7 gives "7:2".
    // The variant for single events gives just "7".
    void measureControlUsageCount(int slot, int eventType) override
    {
        usage.push_back(std::to_string(eventType) + ":" + std::to_string(slot));
    }
    void measureControlUsageCountForSingle(int eventType) override { usage.push_back(std::to_string(eventType)); }
    void showMultiUserDisableAlert() override { note("showMultiUserDisableAlert"); }
    bool activeCanUndo() const override { return canUndo; }
    bool activeCanRedo() const override { return canRedo; }

    // --- Pens -----------------------------------------------------------------------------------
    ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender) const override
    {
        // A sender that is itself a pen speaks for itself. One that only acts for a pen stands for
        // actingPen, which lets a test choose who pressed a button. Any other sender, null
        // included, has no pen.
        if (auto* pen = dynamic_cast<ZAMVirtualHIDMouseInterface*>(sender))
            return pen;
        return dynamic_cast<ZAMPenActionSender*>(sender) ? actingPen : nullptr;
    }
    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() const override { return systemCursor; }
    ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) const override
    {
        // Just these two pens can be found, the acting one first; another pen stays unknown until
        // a test makes it actingPen. Either may be null and is then skipped.
        for (ZAMVirtualHIDMouseInterface* pen : {actingPen, systemCursor})
            if (pen && pen->identifierValue() == identifier)
                return pen;
        return nullptr;
    }
    ZAMVirtualHIDMouseInterface* lastOperationUser() const override { return lastUser; }
    void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen) override { lastUser = pen; }
    void copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface*) override {}
    void closeQuickToolBarControl(ZAMActionSender*) override {}
    void updateQuickToolBarsUndoRedo() override {}

    // --- Documents and camera -------------------------------------------------------------------
    void openAnnotationDocument() override { document = "annotation"; }
    bool openWhiteboardDocument() override
    {
        // Recorded even when hasEditWindow is false and the call reports failure, so document
        // alone does not prove that the whiteboard opened.
        document = "whiteboard";
        return hasEditWindow;
    }
    std::uint64_t whiteboardPageCount() const override { return pages; }
    bool needsShowMultiUserDisableAlert() const override { return multiUserPending; }
    void setNeedsShowMultiUserDisableAlert(bool needs) override { multiUserPending = needs; }
    void setSuppressAlert(bool suppress) override { suppressAlert = suppress; }
    // Full screen counts as shown, so a test may set cameraFullScreen alone.
    bool isCameraWindowShown() const override { return cameraShown || cameraFullScreen; }
    bool isCameraFullScreenShown() const override { return cameraFullScreen; }
    void prepareCameraWindow() override { note("prepareCameraWindow"); }
    void cameraBreakUserOperation() override {}

    // --- Edit window ----------------------------------------------------------------------------
    void editSwitchAnnotationMode(ZAMActionSender*) override { face = "annotation"; }
    // The whiteboard faces take the mouse again, as the edit window does.
    void editSwitchWhiteboardMode(ZAMActionSender*) override
    {
        face = "whiteboard";
        ignoresMouse = false;
    }
    void editSwitchWhiteboardWindowMode(ZAMActionSender*) override
    {
        face = "window";
        ignoresMouse = false;
    }
    void closeLoupeWindow() override {}
    void breakUserOperation() override {}
    void finishCanvasOperating() override {}
    void unselectAll() override {}
    void unselectAllForPen(ZAMVirtualHIDMouseInterface*) override {}
    void deleteAll() override { note("deleteAll"); }
    // Follows the face last switched to: only the annotation face is transparent, and so the
    // initial "none" is not.
    bool isBackgroundTransparent() const override { return face == "annotation"; }
    void setIgnoreMouseEvents(bool ignore) override { ignoresMouse = ignore; }
    void moveInsideWindowIfNeeds(platform::Window&) override {}
    void moveInsideEditWindow(platform::Window& window) override
    {
        // The request is noted but the window stays where it is, unlike in
        // moveInsideScreenIfNeeds(), which really moves it.
        note("moveInsideEditWindow");
        (void)window;
    }
    void resetWindowLayer() override {}
    std::optional<Rect> editWindowFrame() const override { return whiteboardWindow; }
    double editTitleFrameHeight() const override { return titleHeight; }
    void makeCanvasParentKeyAndFront() override {}

    // --- Screens and settings -------------------------------------------------------------------
    Rect targetFrame() const override { return target; }
    void moveInsideScreenIfNeeds(platform::Window& window) override
    {
        const Rect frame = window.frame();
        // The inner min holds the right edge, the outer max the left one. A 400 x 60 window at
        // (1700, -20) on the 1920 x 1080 target goes to (1520, 0). For a window wider than the
        // target the left edge wins, as max is applied last.
        const double x = std::max(target.minX(), std::min(frame.minX(), target.maxX() - frame.width()));
        const double y = std::max(target.minY(), std::min(frame.minY(), target.maxY() - frame.height()));
        // A window that already fits is left untouched, so it sees no move at all.
        if (x != frame.minX() || y != frame.minY())
            window.setFrameOrigin(Point(x, y));
    }
    std::int32_t toolPanelSize() const override { return size; }
    std::int32_t toolbarDirection() const override { return direction; }
    std::int32_t whiteboardMode() const override { return wbMode; }
    void saveWhiteboardMode(std::int32_t value) override { wbMode = value; }
    std::int32_t autoClearScreen() const override { return autoClear; }
    std::int32_t checkAutoClearScreen() const override { return checkAutoClear; }
    void saveCheckAutoClearScreen(std::int32_t state) override
    {
        checkAutoClear = state;
        note("saveCheckAutoClearScreen " + std::to_string(state));
    }

    // --- Alerts, texts, pictures ----------------------------------------------------------------
    void alertConfirmClearScreen(Point center, std::function<void(int, int)> answer) override
    {
        note("alert.confirmClearScreen");
        alertCenter = center;
        // The answer is kept, not given: the alert stays open, in effect, until the test calls
        // pendingAnswer. A second alert replaces the first one's answer.
        pendingAnswer = std::move(answer);
    }
    std::string localizedString(const std::string& key) const override { return key.empty() ? "" : "L:" + key; }
    // A stand-in picture whose width names the request.
    std::optional<platform::Image> imageNamed(const std::string& name) const override
    {
        const auto found = std::find(pictures.begin(), pictures.end(), name);
        // Taken before the push_back, which may invalidate found. For a new name the distance to
        // the end equals the index it is about to get: the first name has 0 and width 1, the
        // second 1 and width 2, and a repeated name gets its old width again.
        const auto index = static_cast<double>(found - pictures.begin());
        if (found == pictures.end())
            pictures.push_back(name);
        // The bitmap is a single transparent pixel for every name; the index lies only in the size
        // passed along with it.
        QImage bitmap(1, 1, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        return platform::Image(bitmap, Size(index + 1, 1));
    }
    // The name of a stand-in picture; "" for none.
    std::string nameOf(const std::optional<platform::Image>& image) const
    {
        if (!image)
            return "";
        // Reverses imageNamed(): width 3 means index 2, the third name asked for. A width beyond
        // the list gives "?". The answer has meaning only for pictures that imageNamed() made.
        const auto index = static_cast<std::size_t>(image->size().width) - 1;
        return index < pictures.size() ? pictures[index] : "?";
    }

    // --- What the commands act on ---------------------------------------------------------------
    int currentPenMode() const override { return penMode; }
    void saveCurrentDocument(bool saveAs) override { note(saveAs ? "saveDocumentAs" : "saveDocument"); }
    bool hasCurrentEditWindow() const override { return hasEditWindow; }
    void editPageUpOrDown(bool up) override { note(up ? "pageUp" : "pageDown"); }
    void makeEditWindowKeyWindow(bool) override { note("makeEditWindowKeyWindow"); }
    bool isApplicationActive() const override { return applicationActive; }
    bool hasCameraWindowFocus() const override { return cameraFocus; }
    // The camera flag comes from the caller; cameraFocus is not consulted, so the entry shows
    // which target the bar itself chose.
    void undo(bool camera) override { note(camera ? "undo camera" : "undo edit"); }
    void redo(bool camera) override { note(camera ? "redo camera" : "redo edit"); }
    void cameraDeleteAll() override { note("cameraDeleteAll"); }
    std::int32_t checkClearScreen() const override { return checkClear; }
    void saveCheckClearScreen(std::int32_t state) override
    {
        // Stored as well as noted, so a later checkClearScreen() returns the state just saved.
        checkClear = state;
        note("saveCheckClearScreen " + std::to_string(state));
    }
    void terminate(ZAMActionSender*) override { note("terminate"); }

    // --- Captures: kinds 3 and 4 draw `page`, kind 0 goes through the capture backend -------------
    bool isEditWindowFullscreen() const override { return fullscreen; }
    void moveEditWindowInsideScreenIfNeeds() override {}
    std::optional<platform::Image> screenCapture(int kind) override
    {
        note("screenCapture " + std::to_string(kind));
        // Runs the base class's own capture, after the entry common to all kinds. The other kinds
        // return page, which is empty until a test sets it; a capture without a picture is tried
        // that way.
        if (kind == 0)
            return ZAMToolBarServices::screenCapture(kind);
        return page;
    }
    std::optional<Rect> canvasWindowFrame() const override { return canvas; }
    double drawScale() const override { return scale; }
    void hideNoCaptureWindows() override { note("hideNoCaptureWindows"); }
    void showNoCaptureWindows() override { note("showNoCaptureWindows"); }
    std::uint64_t whiteboardCurrentPageIndex() const override { return currentPage; }
    void insertWhiteboardPage(std::uint64_t index, const platform::Image& image) override
    {
        note("insertPage " + std::to_string(index));
        // Kept in the order of arrival, not by page index, which only the journal shows. The page
        // count grows with each insertion, while currentPage stays as the test set it.
        inserted.push_back(image);
        ++pages;
    }
    void showCaptureMenu(ZAMCaptureCommanding&, Rect anchor, ZAMVirtualHIDMouseInterface* pen, bool child,
        bool horizontal, bool enableSelectArea) override
    {
        // No menu opens; the choices are spelled out in a fixed order, as in "captureMenu child
        // horizontal no-area". The anchor and the pen are kept beside it for the test.
        note(std::string("captureMenu") + (child ? " child" : " main") + (horizontal ? " horizontal" : " vertical") +
            (enableSelectArea ? " area" : " no-area"));
        menuAnchor = anchor;
        menuPen = pen;
    }
    void closeCaptureMenu() override { note("closeCaptureMenu"); }
    void showSelectAreaWindow(ZAMCaptureCommanding&, Rect selectable) override
    {
        note("showSelectAreaWindow");
        selectableRect = selectable;
    }
    void closeCameraLoupeWindow() override {}
    // The shared menus stay closed unless a test opens them.
    void closeSharedMenus() override {}
    void showModeMenu(Rect, ZAMVirtualHIDMouseInterface*, bool) override {}
    // No panels unless a test makes them.
    std::unique_ptr<ZAMToolBarSubPanel> makeToolBoxPanel(ZAMToolBarWindowController&) override { return nullptr; }
    std::unique_ptr<ZAMToolBarSubPanel> makePenSettingsPanel(ZAMToolBarWindowController&) override { return nullptr; }
    std::unique_ptr<ZAMToolBarSubPanel> makeEraserPanel(ZAMToolBarWindowController&) override { return nullptr; }

    // The prefix keeps these entries apart from those of other writers to the same journal.
    void note(const std::string& entry) { m_journal.note("services." + entry); }

    // Not owned; null until makeBar() sets it.
    ZAMToolBarWindowController* bar = nullptr;
    // Runs as the desktop is captured.
    std::function<void()> onCapture;
    std::int32_t mode = -1;
    std::int32_t wbMode = 0;
    std::int32_t size = 1;
    std::int32_t direction = 0;
    std::int32_t autoClear = 1;
    std::int32_t checkAutoClear = 0;
    int penMode = -1;
    bool presentation = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasEditWindow = true;
    bool cameraShown = false;
    bool cameraFullScreen = false;
    bool multiUserPending = false;
    bool applicationActive = false;
    bool cameraFocus = false;
    bool fullscreen = true;
    std::int32_t checkClear = 0;
    std::uint64_t currentPage = 0;
    double scale = 1.0;
    std::optional<Rect> canvas = Rect(0, 0, 1920, 1080);
    std::optional<platform::Image> page;
    std::vector<platform::Image> inserted;
    Rect menuAnchor;
    ZAMVirtualHIDMouseInterface* menuPen = nullptr;
    Rect selectableRect;
    bool suppressAlert = false;
    bool ignoresMouse = false;
    std::uint64_t pages = 1;
    std::string document = "none";
    std::string face = "none";
    std::vector<std::string> usage;
    // Without a value until a test gives one, and independent of hasEditWindow: a test that needs
    // both a window and its frame sets both.
    std::optional<Rect> whiteboardWindow;
    double titleHeight = 22;
    Rect target {0, 0, 1920, 1080};
    Point alertCenter;
    std::function<void(int, int)> pendingAnswer;
    ZAMVirtualHIDMouseInterface* actingPen = nullptr;
    ZAMVirtualHIDMouseInterface* systemCursor = nullptr;
    ZAMVirtualHIDMouseInterface* lastUser = nullptr;
    // Mutable because the const imageNamed() adds to it. The positions are encoded in the widths
    // of pictures already handed out, so names may be appended but not removed or reordered.
    mutable std::vector<std::string> pictures;

private:
    shell_test::Journal& m_journal;
};

class ToolBarTest : public mouse_test::VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        services = std::make_shared<FakeToolBarServices>(journal);
        // The system cursor is a virtual mouse like the pens, told apart by its identifier and
        // device type. The fixture keeps the pointer so that derived fixtures can pass it to
        // services of their own.
        cursor = &mice->add(kSystemCursorIdentifier, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
        services->systemCursor = cursor;
    }
    void TearDown() override
    {
        // The bar goes first, while the services, the virtual mice and the journal it may still
        // reach are there. The shared notification controller follows, so that no notice is
        // carried into the next test.
        bar.reset();
        ZAMNotificationWindowController::releaseSharedController();
        VirtualMouseTest::TearDown();
    }
    // The bar made with the services' settings as they stand.
    ZAMToolBarWindowController& makeBar()
    {
        bar = std::make_unique<ZAMToolBarWindowController>(services);
        // Only possible after construction, so calls that the bar's constructor makes find no bar
        // in the services.
        services->bar = bar.get();
        return *bar;
    }
    // Needs a bar that has this button; shownButtons() tests the pointer itself before it comes
    // here, so controls without a button are passed over there.
    ZAMButton& control(Control which) const { return *bar->button(which); }
    bool shown(Control which) const { return !control(which).isHidden(); }
    std::vector<Control> shownButtons() const
    {
        std::vector<Control> all;
        for (int index = 0; index < kControlCount; ++index)
            if (bar->button(static_cast<Control>(index)) && shown(static_cast<Control>(index)))
                all.push_back(static_cast<Control>(index));
        return all;
    }
    static std::vector<Control> sorted(std::vector<Control> controls)
    {
        // Orders by the value of the enumerators, which lets a test compare sets of buttons
        // however it lists them. The list is a copy, so the caller's own stays as it was.
        std::sort(controls.begin(), controls.end());
        return controls;
    }
    ZAMNotificationWindowController& notice() const { return ZAMNotificationWindowController::sharedController(); }
    bool noticeShown() const { return notice().window().window().isVisible(); }

    std::shared_ptr<FakeToolBarServices> services;
    std::unique_ptr<ZAMToolBarWindowController> bar;
    ZAMVirtualHIDMouse* cursor = nullptr;
};

} // namespace toolbar_test
