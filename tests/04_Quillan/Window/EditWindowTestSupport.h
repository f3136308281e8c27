/*
 * Builds an edit window controller whose surroundings are fakes, so a test can drive it with
 * virtual pens and read back what it asked for. SetUp hands one FakeEditServices object to the
 * maker of the shared controller; open() then opens the document, which brings that controller
 * into being. From there the controller calls the services, which write to the journal, answer
 * from fields the test sets, or park a callback for the test to run. The page list and loupe are
 * made on request and owned by the caller, with raw pointers kept here for inspection. The
 * controllers are process-wide, so TearDown has to detach and release them before the base fixture
 * goes.
 */
#pragma once

// The edit window on the shell under test (in-memory windows, one 1920 x 1080 screen, the virtual
// clock, scripted virtual mice): the shared controller made through the document controller, with
// services that write what the controller asks of the shell, the tool bar and the dialogs into
// the journal, a fake page list and a fake loupe.

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include <memory>
#include <string>

namespace editwindow_test {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;
using platform::Size;

// Keeps the visibility flag and the document it was given, and leaves sizing, scrolling and
// reloading empty. Its window comes from the test's window system, so code that orders or measures
// windows still has a real one to work with.
class FakePageList : public ZAMPageListWindowControlling {
public:
    explicit FakePageList(platform::WindowSystem& system)
        : m_window(system.createWindow(platform::WindowDescription::make({"ZAMPageListWindow"}, Rect(0, 0, 200, 1080))))
    {
    }
    std::shared_ptr<platform::Window> window() const override { return m_window; }
    bool isShowPageList() const override { return shown; }
    void setShowPageList(bool show) override { shown = show; }
    // Sets the flag and orders the window front, whereas setShowPageList() changes the flag alone
    // and leaves the window where it was.
    void showWindow() override
    {
        shown = true;
        m_window->orderFront();
    }
    // The parameter hides the member `shown` here, so this stores the document pointer and leaves
    // the visibility flag untouched.
    void setDocument(ZAMDocument* shown) override { document = shown; }
    void reloadData() override {}
    void fitSizeToWindow(platform::Window&, bool) override {}
    void scrollToCurrentPageVisible() override {}
    void updateWindow() override {}

    bool shown = false;
    // Not owned; it is valid for as long as the document given to setDocument() lives.
    ZAMDocument* document = nullptr;

private:
    std::shared_ptr<platform::Window> m_window;
};

// Turns refresh changes and closing into journal entries, so a test can check their order against
// the entries of the services, which write to the same journal.
class FakeLoupe : public ZAMLoupeWindowControlling {
public:
    explicit FakeLoupe(shell_test::Journal& journal) : m_journal(journal) {}
    std::shared_ptr<platform::Window> window() const override { return loupeWindow; }
    void setScreenRefresh(bool refresh) override { m_journal.note(refresh ? "loupe.refreshOn" : "loupe.refreshOff"); }
    void close() override { m_journal.note("loupe.close"); }

    // The loupe's window, when a test gives it one.
    std::shared_ptr<platform::Window> loupeWindow;

private:
    shell_test::Journal& m_journal;
};

// Calls that a test may want to see go to the journal, queries answer from the public fields
// below, and the remaining calls do nothing. To make a silent call observable, give it a note()
// rather than a new mechanism.
class FakeEditServices : public ZAMEditWindowServices {
public:
    FakeEditServices(shell_test::Journal& journal, platform::WindowSystem& system)
        : m_journal(journal), m_system(system)
    {
    }

    std::int32_t currentZAMMode() const override { return mode; }
    bool isPresentation() const override { return presentation; }
    void allButtonsUp() override {}
    void closeZAMSubPanel() override { note("closeZAMSubPanel"); }
    void closeGraphicMenu() override {}
    void closeQuickToolBars() override { note("closeQuickToolBars"); }
    void activateZAM() override { note("activateZAM"); }
    void activateIgnoringOtherApps() override {}
    void hideAllWindows() override { note("hideAllWindows"); }
    void showAllWindows() override { note("showAllWindows"); }
    void showMenuBarAndDock(bool show) override { note(show ? "menuBar.show" : "menuBar.hide"); }
    void showMultiUserDisableAlert() override {}
    void setLastOperationUserToSystemCursor() override {}
    void updatePenCursors() override {}
    std::shared_ptr<platform::Window> toolBarWindow() const override { return toolbar; }
    // Returning false from this and the full-screen request below gives the controller the same
    // answer whatever the state; the journal entry shows that the tool bar was asked.
    bool toolBarSwitchWhiteboardWindowMode(ZAMActionSender*) override
    {
        note("toolbar.switchWhiteboardWindowMode");
        return false;
    }
    bool toolBarWhiteboardFullscreen(ZAMActionSender*) override
    {
        note("toolbar.whiteboardFullscreen");
        return false;
    }
    void toolBarWhiteboardWindowDidResize() override {}
    platform::Rect whiteboardWindowRect() const override { return storedRect; }
    // Writes to savedRect, while whiteboardWindowRect() reads storedRect. A save therefore does
    // not change what the controller reads next, and a test can set the one and check the other
    // independently.
    void saveWhiteboardWindowRect(const platform::Rect& rect) override { savedRect = rect; }
    // The value becomes part of the entry: saving 2 is journalled as "edit.saveWhiteboardMode 2".
    void saveWhiteboardMode(std::int32_t value) override { note("saveWhiteboardMode " + std::to_string(value)); }
    std::int32_t pageListPosition() const override { return listPosition; }
    std::filesystem::path navLastPath() const override { return {}; }
    void runImagePanel(ZAMBorderlessWindow*, const std::filesystem::path&, ImagePanelCompletion done) override
    {
        note("imagePanel");
        // A panel that cannot open drops its completion.
        if (panelOpens)
            panelCompletion = std::move(done);
    }
    void alertConfirmDeletePage(std::function<void(std::int32_t)> done) override
    {
        note("alert.confirmDeletePage");
        // The question stays open until the test calls deleteAnswer with a button result; a second
        // question replaces the first one's callback.
        deleteAnswer = std::move(done);
    }
    void alertSlideshowIsRunning() override { note("alert.slideshowIsRunning"); }
    void alertImageFileReadError() override { note("alert.imageFileReadError"); }
    std::unique_ptr<ZAMPageListWindowControlling> makePageList(ZAMEditWindowController&) override
    {
        auto made = std::make_unique<FakePageList>(m_system);
        // The raw pointer is taken before ownership passes to the caller, so it dangles once the
        // caller destroys the page list. A later call points it at the newer one. makeLoupe()
        // follows the same pattern.
        pageList = made.get();
        return made;
    }
    std::unique_ptr<ZAMBackgroundChoosing> makeBackgroundChooser(ZAMEditWindowController&) override { return nullptr; }
    std::unique_ptr<ZAMLoupeWindowControlling> makeLoupe(GraphicCanvasView&) override
    {
        auto made = std::make_unique<FakeLoupe>(m_journal);
        loupe = made.get();
        return made;
    }

    // Starts at the same value open() sets, so the controller sees mode 1 unless a test changes it
    // after opening.
    std::int32_t mode = 1;
    std::int32_t listPosition = 0;
    bool presentation = false;
    bool panelOpens = true;
    std::shared_ptr<platform::Window> toolbar;
    platform::Rect storedRect;
    platform::Rect savedRect;
    ImagePanelCompletion panelCompletion;
    std::function<void(std::int32_t)> deleteAnswer;
    FakePageList* pageList = nullptr;
    FakeLoupe* loupe = nullptr;

private:
    // The "edit." prefix keeps these entries apart from those other parts of the shell write to
    // the same journal.
    void note(const std::string& entry) const { m_journal.note("edit." + entry); }
    shell_test::Journal& m_journal;
    platform::WindowSystem& m_system;
};

// Tests call open() first: `whiteboard` and `controller` are null until then, and pages() works on
// `whiteboard`.
class EditWindowTest : public mouse_test::VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
        services = std::make_shared<FakeEditServices>(journal, windowSystem);
        // Must happen before the first document is opened, since the maker is what supplies the
        // shared controller with these services.
        ZAMEditWindowController::installSharedControllerMaker(services);
    }
    void TearDown() override
    {
        // The maker goes first, so that nothing later in the teardown can make a fresh shared
        // controller. The existing one is then taken off every document before the shared pointer
        // is cleared, because documents refer to it as well.
        ZAMDocument::setSharedDocumentWindowControllerMaker(nullptr);
        if (const auto shared = ZAMDocument::sharedDocumentWindowController()) {
            if (ZAMDocumentController* documents = application->documentController())
                for (const auto& document : documents->documents())
                    document->removeWindowController(shared);
            ZAMDocument::setSharedDocumentWindowController(nullptr);
        }
        // The fixture's own references go after the shared ones and before the base teardown, so
        // they do not keep the document and controller alive while the shell beneath them is taken
        // down.
        whiteboard.reset();
        controller.reset();
        ZAMWBOperationAreaWindowController::releaseSharedWindowController();
        ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
        VirtualMouseTest::TearDown();
    }

    // The whiteboard document, shown by the shared controller in full-screen whiteboard mode.
    ZAMEditWindowController& open()
    {
        // The mode is held in two places, the services and the application, and both must agree
        // before the document opens.
        services->mode = 1;
        application->setCurrentZAMMode(1);
        ZAMDocumentController& documents = *application->documentController();
        whiteboard = documents.openWhiteboardDocument();
        // Makes the document current before the controller is looked up, because the lookup goes
        // through the current document.
        documents.changeCurrentDocument(whiteboard.get());
        controller = std::dynamic_pointer_cast<ZAMEditWindowController>(ZAMDocument::currentDocumentWindowController());
        return *controller;
    }
    // Pages added or removed until the document holds `count`, then the page at `current` shown.
    void pages(std::uint64_t count, std::uint64_t current)
    {
        // At most one of the two loops runs. Both work at the end, so the pages that remain keep
        // their indexes: going from 3 pages to 1 removes index 2, then index 1. `current` counts
        // from zero and must be below `count`.
        while (whiteboard->countPages() < count)
            whiteboard->insertPageAtIndex(whiteboard->countPages());
        while (whiteboard->countPages() > count)
            whiteboard->removePageAtIndex(whiteboard->countPages() - 1);
        whiteboard->setPageAtIndex(current);
    }
    void press(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDown(display(at), 0); }
    void drag(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDrag(display(at), 0); }
    // The release is delivered.
    void release(ZAMVirtualHIDMouse& mouse, Point at)
    {
        mouse.leftUp(display(at), 0);
        advance(100ms);
    }

    // A pen's click on the middle of the button, as a user makes it.
    void clickButton(ZAMButton& button)
    {
        // The pen is made on the first click and reused, so repeated clicks come from one device;
        // the pointer does not own it.
        if (!m_clicker)
            m_clicker = &pen(0x2000);
        const Rect frame = button.convertRectToScreen(button.bounds());
        const Point middle(frame.midX(), frame.midY());
        press(*m_clicker, middle);
        release(*m_clicker, middle);
        // Moves the virtual clock far enough that work the click started on a short timer has run,
        // and that the next click is well separated from this one.
        advance(3s);
    }

    ZAMWBOperationAreaWindowController& area() { return ZAMWBOperationAreaWindowController::sharedWindowController(); }
    ZAMDocumentTitleBarWindowController& strip()
    {
        return ZAMDocumentTitleBarWindowController::sharedWindowController();
    }

    std::shared_ptr<FakeEditServices> services;
    std::shared_ptr<ZAMDocument> whiteboard;
    std::shared_ptr<ZAMEditWindowController> controller;

private:
    ZAMVirtualHIDMouse* m_clicker = nullptr;
};

} // namespace editwindow_test
