#pragma once

// The application shell under test: the facade and its delegate over the in-memory window
// system, a scripted screen layout, the virtual clock, a recording key injector and a settings
// file in a scratch home, with recording stand-ins for every controller and service. Every
// stand-in writes what it is asked into one journal, in order.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanTuning.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/VirtualTimerScheduler.h"
#include "platform/input/InputInjector.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace shell_test {

using testkit::processEventsUntil;

// Being inline, the variable is initialised once for the whole test program, however many test
// files include this header, so one application environment is registered.
inline const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_app_tests");

// What the stand-ins were asked, in order; any thread.
class Journal {
public:
    void note(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    // Returns a copy, so the caller can compare or search it without holding the lock while other
    // threads go on writing.
    std::vector<std::string> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // Compares whole entries: "alert.debug" does not find "alert.debug:12".
    bool contains(const std::string& entry) const
    {
        const auto all = entries();
        return std::find(all.begin(), all.end(), entry) != all.end();
    }
    std::size_t count(const std::string& entry) const
    {
        const auto all = entries();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), entry));
    }
    // Called between the phases of a test, so that a later check does not see what an earlier step
    // wrote.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A pen described by three numbers. It writes nothing into the journal; a test reads its fields
// instead.
class FakePen : public ZAMVirtualHIDMouseInterface {
public:
    FakePen(std::int64_t identifier, int deviceType, int reportId)
        : m_identifier(identifier), m_deviceType(deviceType), m_reportId(reportId)
    {
    }
    int deviceType() const override { return m_deviceType; }
    int reportId() const override { return m_reportId; }
    std::int64_t identifierValue() const override { return m_identifier; }
    // The identifier alone decides, so two pens made with the same one count as equal whatever
    // their device type or report id.
    bool isEqualTo(const ZAMVirtualHIDMouseInterface& other) const override
    {
        return other.identifierValue() == m_identifier;
    }
    std::vector<ZAMVirtualHIDMouseInterface*> siblingPens() const override { return siblings; }
    // Copies no settings; it just remembers whose settings it was asked to take.
    void copyCurrentSettingsFromVirtualMouse(ZAMVirtualHIDMouseInterface& other) override
    {
        copiedFrom = other.identifierValue();
    }
    void setMenuOpen(bool open) override { menuOpen = open; }
    bool isMenuOpen() const override { return menuOpen; }
    bool menuOpen = false;

    // Not owned, and one-sided: naming a pen here does not make that pen name this one.
    std::vector<ZAMVirtualHIDMouseInterface*> siblings;
    // -1 until something is copied; 0 would not do, as that is the system cursor's identifier.
    std::int64_t copiedFrom = -1;

private:
    std::int64_t m_identifier;
    int m_deviceType;
    int m_reportId;
};

// A control that knows its pen.
class FakeControl : public ZAMPenActionSender {
public:
    explicit FakeControl(ZAMVirtualHIDMouseInterface* pen) : m_pen(pen) {}
    ZAMVirtualHIDMouseInterface* actionVM() const override { return m_pen; }

private:
    // Not owned; the pen has to outlive the control.
    ZAMVirtualHIDMouseInterface* m_pen;
};

// Holds the system cursor and whatever pens a test adds. Mode changes go into `mode` without a
// journal entry, while the calls whose order matters to the tests are journalled.
class FakeMouseController : public ZAMVirtualHIDMouseControlling {
public:
    explicit FakeMouseController(Journal& journal) : m_journal(journal) {}
    void start() override { m_journal.note("vc.start"); }
    void setMouseMode() override { mode = 0; }
    void setSinglePenMode() override { mode = 1; }
    void setMultiPenMode(bool) override { mode = 2; }
    int penMode() const override { return mode; }
    bool systemCursorHasPenCursor() const override { return false; }
    int numCursorInRect(const platform::Rect&) const override { return 0; }
    // Events are attributed to the system cursor whatever they contain, so a test that needs
    // another pen names it by identifier or through a sender.
    ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event&) override { return &systemCursor; }
    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() override { return &systemCursor; }
    // Searches the full list, so identifier 0 finds the system cursor; an unknown one such as 99
    // gives null.
    ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) override
    {
        for (ZAMVirtualHIDMouseInterface* pen : kyrnoPens())
            if (pen->identifierValue() == identifier)
                return pen;
        return nullptr;
    }
    // The system cursor comes first, then the pens in the order they were added. The list is built
    // on each call, so pens added after the launch are included.
    std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() override
    {
        std::vector<ZAMVirtualHIDMouseInterface*> all {&systemCursor};
        for (auto& pen : pens)
            all.push_back(pen.get());
        return all;
    }
    std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices() override { return {}; }
    void setAllPenMagnifier(bool) override {}
    void allButtonsUp() override { m_journal.note("vc.allButtonsUp"); }
    void hideToolTips() override {}
    void setDefaultPenColorForAllPen() override { m_journal.note("vc.setDefaultPenColorForAllPen"); }
    void sendMouseDownEventToSystemCursorController(const platform::Event&) override
    {
        // Writes that a press arrived but not which one, so tests compare the number of entries.
        m_journal.note("vc.sendMouseDown");
    }

    // The same number setMultiPenMode sets, so a test starts in that mode unless the launch or the
    // test changes it.
    int mode = 2;
    FakePen systemCursor {0, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse, 0};
    // Each pen has its own allocation, so a reference to one stays valid when the vector grows.
    std::vector<std::unique_ptr<FakePen>> pens;

private:
    Journal& m_journal;
};

// A camera window in a camera mode, shown in a window or full screen or not, with annotation on while
// told; counts the ends of its magnifier.
class FakeCameraShell final : public ZAMCameraShellControlling {
public:
    // The fields answer directly and are independent: a test may report a shown window without
    // giving one.
    bool isShowWindow() const override { return shown; }
    bool isShowFullScreenWindow() const override { return fullScreen; }
    // Null even while `annotation` is true, so code under test must cope with annotation that has
    // no controller.
    ZAMEditWindowControlling* annotationWindowController() const override { return nullptr; }
    bool isAnnotation() const override { return annotation; }
    std::shared_ptr<platform::Window> window() const override { return normalWindow; }
    std::shared_ptr<platform::Window> fullScreenWindow() const override { return fullScreenWindowObject; }
    bool isFullscreen() const override { return fullScreen; }
    void closeSubPanel() override {}
    void updateAudioDevice() override {}
    void showAnnotationWindow() override {}
    void setNeedsDisplay() override {}
    void terminate() override {}
    std::int32_t cameraMode() const override { return mode; }
    void endMagnifier() override { ++magnifierEnds; }
    void setCameraDocumentStatus(std::int32_t value) override { status = value; }
    // Orders out whichever windows the test gave, then resets the state; mode -1 afterwards tells
    // a closed camera from one in mode 0.
    void closeCameraWindow() override
    {
        for (const auto& each : {normalWindow, fullScreenWindowObject})
            if (each)
                each->orderOut();
        shown = fullScreen = false;
        mode = -1;
    }
    // The full-screen window, else the window, key and front.
    void bringToFront() override
    {
        // Does nothing when the test gave no window.
        if (const auto front = fullScreenWindowObject ? fullScreenWindowObject : normalWindow)
            front->makeKeyAndOrderFront();
    }

    bool shown = true;
    bool fullScreen = false;
    bool annotation = false;
    std::int32_t mode = 0;
    std::int32_t status = 0;
    int magnifierEnds = 0;
    // The windows, when a test gives it windows.
    std::shared_ptr<platform::Window> normalWindow;
    std::shared_ptr<platform::Window> fullScreenWindowObject;
};

class FakeProjector : public ZAMProjectorControlling {
public:
    explicit FakeProjector(Journal& journal) : m_journal(journal) {}
    void start() override { m_journal.note("pjc.start"); }

private:
    Journal& m_journal;
};

// Has a real window in the in-memory window system, because the facade looks at its position, but
// replaces the buttons and panels by journal entries.
class FakeToolBar : public ZAMToolBarWindowControlling {
public:
    // Creates the window in whichever window system is installed at that moment, so the test's own
    // one has to be in place first. The window is not ordered front until showWindow.
    explicit FakeToolBar(Journal& journal) : m_journal(journal)
    {
        m_window = platform::WindowSystem::shared().createWindow(
            platform::WindowDescription::make({"ZAMToolBarWindow", "ZAMWindow"}, platform::Rect(100, 100, 400, 80)));
    }
    std::shared_ptr<platform::Window> window() const override { return m_window; }
    void showWindow(ZAMActionSender*) override
    {
        m_journal.note("toolbar.showWindow");
        m_window->orderFront();
    }
    // Leaves no journal entry; a test sees the closing by the window's visibility.
    void close() override { m_window->orderOut(); }
    void closeSubPanel() override { m_journal.note("toolbar.closeSubPanel"); }
    void setMouseMode(bool mouseMode) override
    {
        // The argument becomes part of the entry, so one string comparison checks both the call
        // and its value.
        m_journal.note(mouseMode ? "toolbar.setMouseMode:YES" : "toolbar.setMouseMode:NO");
    }
    void dontChangePenMode(bool dontChange) override
    {
        m_journal.note(dontChange ? "toolbar.dontChangePenMode:YES" : "toolbar.dontChangePenMode:NO");
    }
    void annotationModeButton(ZAMActionSender* sender) override
    {
        noteModeSender(sender);
        m_journal.note("toolbar.annotationModeButton");
    }
    void whiteboardModeButton(ZAMActionSender*) override { m_journal.note("toolbar.whiteboardModeButton"); }
    void mouseModeButton(ZAMActionSender* sender) override
    {
        noteModeSender(sender);
        m_journal.note("toolbar.mouseModeButton");
    }
    bool selectAreaCaptureProcessing() const override { return false; }
    void insertCameraImage(const platform::Image&, ZAMActionSender*) override
    {
        m_journal.note("toolbar.insertCameraImage");
    }
    void updateSubPanelSize() override { m_journal.note("toolbar.updateSubPanelSize"); }
    void updateUndoRedoButton() override { m_journal.note("toolbar.updateUndoRedoButton"); }
    void disableControls() override { m_journal.note("toolbar.disableControls"); }
    void enableControls() override { m_journal.note("toolbar.enableControls"); }
    void setMovableByWindowBackground(bool movable) override
    {
        m_journal.note(movable ? "toolbar.movable:YES" : "toolbar.movable:NO");
    }
    bool isDrawingToolsButtonOn() const override { return drawingTools; }
    bool isEraserButtonOn() const override { return eraser; }
    void switchWhiteboardMode(ZAMActionSender*) override { m_journal.note("toolbar.switchWhiteboardMode"); }
    // The tool box's magnifier is the real tool bar's, when a test gives one.
    void cancelToolBoxMagnifier() override
    {
        // Written down whether or not a real tool bar is attached, so the entry proves the request
        // and not the cancelling.
        m_journal.note("toolbar.cancelToolBoxMagnifier");
        if (toolBox)
            toolBox->cancelToolBoxMagnifier();
    }

    bool drawingTools = false;
    bool eraser = false;
    // Not owned; null unless a test attaches one.
    ZAMToolBarWindowControlling* toolBox = nullptr;

    // The sender of the last annotation or mouse mode choice, and the pen a control named then.
    ZAMActionSender* modeSender = nullptr;
    ZAMVirtualHIDMouseInterface* modePen = nullptr;

private:
    // Finds the pen during the call, when the sender is certain to exist. A null sender, or one
    // that is no pen control, leaves modePen null.
    void noteModeSender(ZAMActionSender* sender)
    {
        modeSender = sender;
        const auto* control = dynamic_cast<const ZAMPenActionSender*>(sender);
        modePen = control ? control->actionVM() : nullptr;
    }

    Journal& m_journal;
    std::shared_ptr<platform::Window> m_window;
};

class FakeQuickToolBars : public ZAMQuickToolBarManaging {
public:
    explicit FakeQuickToolBars(Journal& journal) : m_journal(journal) {}
    void showQuickToolBarWindowWithLocation(platform::Point, ZAMVirtualHIDMouseInterface*) override {}
    // A sender that is itself a pen gives its identifier, as in "quick.close:9"; null or any other
    // sender gives "quick.close:all".
    void closeQuickToolBarControl(ZAMActionSender* sender) override
    {
        const auto* pen = dynamic_cast<const ZAMVirtualHIDMouseInterface*>(sender);
        m_journal.note(pen ? "quick.close:" + std::to_string(pen->identifierValue()) : "quick.close:all");
    }
    void updateUndoRedoButton() override { m_journal.note("quick.updateUndoRedoButton"); }

private:
    Journal& m_journal;
};

// Keeps the keyboard's visibility and lock as plain flags, with no window behind them.
class FakeKeyboard : public ZAMKeyboardWindowControlling {
public:
    explicit FakeKeyboard(Journal& journal) : m_journal(journal) {}
    void show(QWidget*) override { visible = true; }
    void showForEditText(QWidget*) override { visible = true; }
    // Keeps the panel's frame, so a test can check where the keyboard was asked to go.
    void showForPanel(const platform::Rect& panel) override
    {
        visible = true;
        shownForPanel = panel;
    }
    // The request is journalled even when the lock keeps the keyboard visible, so the entry alone
    // does not prove that it closed.
    void close() override
    {
        m_journal.note("keyboard.close");
        if (!locked)
            visible = false;
    }
    void showLock(bool lock) override { locked = lock; }
    bool isShowLock() const override { return locked; }
    bool isVisible() const override { return visible; }
    void orderMostFront(bool) override {}

    bool visible = false;
    bool locked = false;
    // Empty until a panel asks for the keyboard; closing does not empty it again.
    std::optional<platform::Rect> shownForPanel;

private:
    Journal& m_journal;
};

// Does nothing, so launching the shell needs no real dialog; the dialog's own tests create the
// real one themselves.
class FakeSettingsWindow : public ZAMSettingsWindowControlling {
public:
    void showWindow(ZAMActionSender*) override {}
    void selectRecordingTab() override {}
};

// Lets a test claim a running slide show, either through the start and end calls or by setting
// `presenting`.
class FakeSlideshow : public ZAMSlideshowManaging {
public:
    bool isPresentation() const override { return presenting; }
    void slideshowDidStart() override { presenting = true; }
    void slideshowDidEnd() override { presenting = false; }
    void showSlideshowToolBarWindowWithLocation(platform::Point, platform::Point) override {}
    bool presenting = false;
};

// The canvas as the target of menu actions: it takes every action, records it, and enables those
// not listed as disabled.
class FakeCanvasTarget : public ZAMActionTarget, public ZAMUserInterfaceValidating {
public:
    bool performAction(std::string_view action, int) override
    {
        // Copies the view into a string, so the record outlives the caller's text. The list of
        // disabled actions is not consulted here: an action performed in spite of it is still
        // recorded.
        performed.emplace_back(action);
        return true;
    }
    bool validateUserInterfaceItem(std::string_view action, int) const override
    {
        // The text must match in full, including a trailing colon as in "hide:".
        return std::find(disabled.begin(), disabled.end(), action) == disabled.end();
    }
    std::vector<std::string> performed;
    std::vector<std::string> disabled;
};

// The edit window controller as the shell sees it, with its document window.
class FakeEditWindowController : public ZAMEditWindowShellControlling {
public:
    // Shares ownership of the document window, which may also be null.
    explicit FakeEditWindowController(std::shared_ptr<platform::Window> window) : m_window(std::move(window)) {}
    // There is no document behind this controller, so code that asks for one takes its path for
    // none.
    ZAMDocument* document() const override { return nullptr; }
    void setDocument(ZAMDocument*) override {}
    bool canChangePage() const override { return true; }
    void setZAMPage(const std::shared_ptr<ZAMPage>&) override {}
    void noteDocumentDidChange() override {}
    void documentDidChangePageSize(ZAMDocument&, platform::Size) override {}
    void setTitleString(const std::string&) override {}
    void setWindowTitle(const std::string&) override {}
    void setDocumentEdited(bool) override {}
    // Counts calls whatever the argument, so a test can tell one interruption from two.
    void breakUserOperation(bool) override { ++breaks; }
    std::shared_ptr<platform::Window> window() const override { return m_window; }
    void resetWindowLayer() override { ++resets; }
    void moveInsideEditWindow(platform::Window&) override {}
    bool existLoupeWindow() const override { return false; }
    void closeLoupeWindow() override {}
    void refreshPageList() override {}
    void updatePageListOperationViewPosition() override {}
    void updateTitlebarSize() override {}
    // Null until a test sets `canvas`, which is not owned and must outlive its use here.
    ZAMActionTarget* menuActionTarget() const override { return canvas; }
    std::optional<platform::Rect> canvasWindowFrame() const override { return canvasFrame; }

    int breaks = 0;
    int resets = 0;
    ZAMActionTarget* canvas = nullptr;
    // Empty stands for a canvas without a window frame.
    std::optional<platform::Rect> canvasFrame;

private:
    std::shared_ptr<platform::Window> m_window;
};

// Installs the controller as the documents' shared one for the lifetime of the object.
struct InstalledEditWindowController {
    explicit InstalledEditWindowController(std::shared_ptr<FakeEditWindowController> controller)
    {
        ZAMDocument::setSharedDocumentWindowController(std::move(controller));
    }
    // Clears the shared controller rather than putting back an earlier one. Do not nest two of
    // these: the end of the inner one would leave none installed.
    ~InstalledEditWindowController() { ZAMDocument::setSharedDocumentWindowController(nullptr); }
};

// Makes the recording controllers and keeps a way to them.
class RecordingFactory : public QuillanControllerFactory {
public:
    explicit RecordingFactory(Journal& journal) : m_journal(journal) {}

    // The single maker that falls back to the real controller instead of a fake, since the
    // documents' behaviour is wanted unless a test sets its own maker.
    std::unique_ptr<ZAMDocumentController> makeDocumentController(
        std::shared_ptr<ZAMControllerServices> services) override
    {
        m_journal.note("make.documentController");
        if (documentControllerMaker)
            return documentControllerMaker(std::move(services));
        return QuillanControllerFactory::makeDocumentController(std::move(services));
    }
    std::unique_ptr<ZAMVirtualHIDMouseControlling> makeVirtualHIDMouseController() override
    {
        m_journal.note("make.vc");
        // With a maker set, no fake is made and `mice` stays null; `toolBar` behaves the same way
        // with toolBarMaker.
        if (mouseControllerMaker)
            return mouseControllerMaker();
        auto made = std::make_unique<FakeMouseController>(m_journal);
        // Ownership goes to the caller. The plain pointer lets the test reach the fake and is
        // valid just while the shell keeps the controller.
        mice = made.get();
        return made;
    }
    std::unique_ptr<ZAMProjectorControlling> makeProjectorController() override
    {
        m_journal.note("make.pjc");
        return std::make_unique<FakeProjector>(m_journal);
    }
    std::unique_ptr<ZAMToolBarWindowControlling> makeToolBarWindowController() override
    {
        m_journal.note("make.toolbar");
        if (toolBarMaker)
            return toolBarMaker();
        auto made = std::make_unique<FakeToolBar>(m_journal);
        toolBar = made.get();
        return made;
    }
    std::unique_ptr<ZAMSettingsWindowControlling> makeSettingsWindowController() override
    {
        m_journal.note("make.settings");
        return std::make_unique<FakeSettingsWindow>();
    }
    std::unique_ptr<ZAMKeyboardWindowControlling> makeKeyboardWindowController() override
    {
        m_journal.note("make.keyboard");
        auto made = std::make_unique<FakeKeyboard>(m_journal);
        keyboard = made.get();
        return made;
    }
    std::unique_ptr<ZAMQuickToolBarManaging> makeQuickToolBarManager() override
    {
        m_journal.note("make.quickToolBars");
        return std::make_unique<FakeQuickToolBars>(m_journal);
    }
    std::unique_ptr<ZAMSlideshowManaging> makeSlideshowManager() override
    {
        m_journal.note("make.slideshow");
        auto made = std::make_unique<FakeSlideshow>();
        slideshow = made.get();
        return made;
    }

    // Read when the shell asks for the controller, so it has to be set before the launch.
    std::function<std::unique_ptr<ZAMDocumentController>(std::shared_ptr<ZAMControllerServices>)>
        documentControllerMaker;
    // Makes the virtual-mouse controller / the tool bar in place of the recording one.
    std::function<std::unique_ptr<ZAMVirtualHIDMouseControlling>()> mouseControllerMaker;
    std::function<std::unique_ptr<ZAMToolBarWindowControlling>()> toolBarMaker;
    // These four are null until the matching controller has been made.
    FakeMouseController* mice = nullptr;
    FakeToolBar* toolBar = nullptr;
    FakeKeyboard* keyboard = nullptr;
    FakeSlideshow* slideshow = nullptr;

private:
    Journal& m_journal;
};

// The menu application's service.
class FakeHalvern : public ZAMHalvernProtocol {
public:
    explicit FakeHalvern(Journal& journal) : m_journal(journal) {}
    // The answer is the process identifier, which the delegate keeps. A test that compares it with
    // the active process uses the same field.
    std::int32_t zam_agentWillConnect() override
    {
        m_journal.note("halvern.agentWillConnect");
        return processIdentifier;
    }
    // Journalled as "halvern.activate", the name to search for when a test checks activation.
    void zam_orderKey() override { m_journal.note("halvern.activate"); }
    void zam_showMenuBarAndDock(bool show) override
    {
        m_journal.note(show ? "halvern.showMenuBar:YES" : "halvern.showMenuBar:NO");
    }
    // Written down before the answer, so "asked but declined" can be told from "not asked".
    bool zam_handleKeyEquivalent(const std::string&, const std::string&, std::uint64_t, std::uint16_t) override
    {
        m_journal.note("halvern.handleKeyEquivalent");
        return takesKeyEquivalents;
    }
    void zam_safeCancelMenuTracking() override { m_journal.note("halvern.safeCancelMenuTracking"); }
    void zam_halvernhide() override { m_journal.note("halvern.hide"); }
    bool zam_isHiddenHalvern() override { return hidden; }
    bool zam_isScreenRecordingEnabled() override { return screenRecording; }
    void setCursor_openHandCursor() override {}
    void setCursor_closedHandCursor() override {}
    void setCursor_arrowCursor() override {}

    std::int32_t processIdentifier = 4242;
    bool takesKeyEquivalents = false;
    bool hidden = false;
    bool screenRecording = true;

private:
    Journal& m_journal;
};

// The links: the menu application runs when `menuRunning` is set.
class FakeCompanions : public ZAMCompanionLinking {
public:
    explicit FakeCompanions(Journal& journal) : m_journal(journal), halvern(std::make_shared<FakeHalvern>(journal)) {}
    // Runs the check inside the call, so its effect on the delegate is there before the launch
    // asks for the connection.
    void offerMainService(QuillanAppDelegate& delegate) override
    {
        m_journal.note("link.offer");
        if (privacyCheck)
            privacyCheck(delegate);
    }
    std::shared_ptr<ZAMHalvernProtocol> connectToHalvern(QuillanAppDelegate&) override
    {
        // The entry appears even when no menu application runs; what differs is the null result
        // and the absence of halvern entries after it.
        m_journal.note("link.connect");
        return menuRunning ? halvern : nullptr;
    }
    void offerSlideshowListener(QuillanAppDelegate&) override { m_journal.note("dorvik.listen"); }
    void launchSlideshowCompanion() override { m_journal.note("dorvik.launch"); }

    // Stands for the menu application asking for the privacy checks once the service is offered.
    std::function<void(QuillanAppDelegate&)> privacyCheck;
    // Read at the moment of connecting, so changing it after the launch does not by itself make or
    // break the link.
    bool menuRunning = false;

private:
    Journal& m_journal;

public:
    std::shared_ptr<FakeHalvern> halvern;
};

// The usage records; a quit-time send keeps its completion for the test to call.
class FakeUsage : public ZAMUsageReporting {
public:
    explicit FakeUsage(Journal& journal) : m_journal(journal) {}
    void measureOperateTime(int mode) override { m_journal.note("usage.measureOperateTime:" + std::to_string(mode)); }
    void measureSettingsInfo() override { m_journal.note("usage.measureSettingsInfo"); }
    void deleteOperateTimeWithMode() override { m_journal.note("usage.deleteOperateTime"); }
    void requestGALogSendingAtAppLaunch() override { m_journal.note("usage.launchRecords"); }
    // Keeps the completion instead of calling it, so a test can look at the shell while the send
    // is still under way and then finish it. A second send replaces the one that is waiting.
    void requestGALogSendProcess(const std::vector<int>& eventTypes, std::function<void()> completion) override
    {
        m_journal.note("usage.send:" + std::to_string(eventTypes.size()));
        sentTypes = eventTypes;
        pendingCompletion = std::move(completion);
    }
    // For example "usage.single:6:KYRNO_DEVICE_2": the type comes first, then the action.
    void measureSingleEventAction(const std::string& action, int type) override
    {
        m_journal.note("usage.single:" + std::to_string(type) + ":" + action);
    }
    // Leaves no trace, so a test cannot conclude from the journal that this was not called.
    void requestGALogSendProcessAsync(const std::vector<int>&) override {}

    std::vector<int> sentTypes;
    std::function<void()> pendingCompletion;

private:
    Journal& m_journal;
};

// Alerts that stay open until the test ends them.
class FakeAlerts : public ZAMAlertPresenting {
public:
    explicit FakeAlerts(Journal& journal) : m_journal(journal) {}
    // Returns at once with the alert still "open": the shell's follow-up runs when the test calls
    // the stored function.
    void alertScreenResolutionDidChange(std::function<void()> didEnd) override
    {
        m_journal.note("alert.screenResolution");
        endScreenResolution = std::move(didEnd);
    }
    void alertInvalidDisplayArrangement(std::function<void(int)> didEnd) override
    {
        m_journal.note("alert.invalidArrangement");
        endInvalidArrangement = std::move(didEnd);
    }
    // The callback is dropped, so this alert stays unanswered and code waiting for the choice does
    // not go on.
    void alertMultiUserDisable(std::function<void(int)>) override { m_journal.note("alert.multiUser"); }
    // The save question is kept for the test to answer.
    void alertConfirmSave(std::int32_t docType, std::function<void(int)> answer) override
    {
        // The document type is part of the entry; the answer itself comes later through
        // answerSave.
        m_journal.note("alert.confirmSave:" + std::to_string(docType));
        answerSave = std::move(answer);
    }
    void alertDebugMessage(int number) override { m_journal.note("alert.debug:" + std::to_string(number)); }
    void alertPrivacyPermission(const std::string& message, std::function<void()> confirmed) override
    {
        m_journal.note("alert.privacy");
        privacyMessage = message;
        confirmPrivacy = std::move(confirmed);
    }
    void alertEnterFolderName(std::function<void()> didEnd) override
    {
        m_journal.note("alert.enterFolderName");
        endFolderAlert = std::move(didEnd);
    }
    void alertLocationErrorAndEnterLocation(std::function<void()> didEnd) override
    {
        m_journal.note("alert.locationError");
        // Shares its slot with the empty-folder alert, so the journal entry and not the slot tells
        // which of the two is up.
        endFolderAlert = std::move(didEnd);
    }

    std::string privacyMessage;
    std::function<void()> confirmPrivacy;
    std::function<void()> endFolderAlert;
    std::function<void()> endScreenResolution;
    // Takes the number of the chosen answer, unlike the alerts that merely end.
    std::function<void(int)> endInvalidArrangement;
    std::function<void(int)> answerSave;

private:
    Journal& m_journal;
};

class FakeCameraDevices : public ZAMCameraDeviceManaging {
public:
    explicit FakeCameraDevices(Journal& journal) : m_journal(journal) {}
    void startManager() override { m_journal.note("camera.startManager"); }
    void terminateManager() override { m_journal.note("camera.terminateManager"); }
    void refreshDevices() override { m_journal.note("camera.refreshDevices"); }
    // Gives the test's list without a journal entry; an empty list, the default, stands for a
    // system without audio input.
    std::vector<AudioInput> refreshAudioDevices() override { return audioInputs; }

    std::vector<AudioInput> audioInputs;

private:
    Journal& m_journal;
};

// A shield that counts itself while it lives.
class CountedShield : public ZAMShield {
public:
    // Refers to the counter inside FakeShields, so that object must outlive every shield it handed
    // out.
    explicit CountedShield(int& count) : m_count(count) { ++m_count; }
    ~CountedShield() override { --m_count; }

private:
    int& m_count;
};

// Keeps two counts apart: shields shown with a level count as dimming, those for panels and
// dialogs as pairs. A count falls when the owner destroys its shield, so a test that reads 0 knows
// that none is still held.
class FakeShields : public ZAMShieldCounting {
public:
    int shieldWindowShownCount() const override { return dimming; }
    int shieldPairShownCount() const override { return pairs; }
    std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int) override
    {
        return std::make_unique<CountedShield>(dimming);
    }
    std::unique_ptr<ZAMShield> showShieldWindowForPanel() override { return std::make_unique<CountedShield>(pairs); }
    std::unique_ptr<ZAMShield> showShieldWindowForDialog(int) override
    {
        return std::make_unique<CountedShield>(pairs);
    }
    // A test may also set this directly to pretend that a dimming shield is up, without creating
    // one.
    int dimming = 0;
    int pairs = 0;
};

// The shell over the test platform, with the recording stand-ins; launched on demand.
class ShellTest : public ScratchHome {
protected:
    void SetUp() override
    {
        ScratchHome::SetUp();
        // Points the data folder into the scratch home before anything that might write there is
        // created.
        m_dataVariable.emplace("XDG_DATA_HOME", (home() / "data").string());
        // The preferences are built on the store by reference, so the store has to come first and
        // stay alive as long as they do.
        store = std::make_unique<ZAMUserDefaults>(ZAMUserDefaults::settingsPathInHome(home()));
        preferences = std::make_unique<ZAMPreferenceManager>(*store);
        factory = std::make_shared<RecordingFactory>(journal);
        companions = std::make_shared<FakeCompanions>(journal);
        usage = std::make_shared<FakeUsage>(journal);
        alerts = std::make_shared<FakeAlerts>(journal);
        cameraDevices = std::make_shared<FakeCameraDevices>(journal);
        shields = std::make_shared<FakeShields>();
        makeApplication(usage);
        // Built on the preferences, and therefore removed in TearDown while they still exist.
        ZAMScreenManager::setSharedManager(std::make_unique<ZAMScreenManager>(*preferences));
    }

    // The application object and its delegate with the stand-ins and the given usage service.
    void makeApplication(std::shared_ptr<ZAMUsageReporting> usageService)
    {
        // The old application goes before the new one is built, so two never exist side by side,
        // and it goes before the delegate that it points to.
        application.reset();
        delegate.reset();
        QuillanShellServices services;
        services.companions = companionLink ? companionLink : std::shared_ptr<ZAMCompanionLinking>(companions);
        services.privacy = privacy;
        services.usage = std::move(usageService);
        services.alerts = alertPresenter ? alertPresenter : std::shared_ptr<ZAMAlertPresenting>(alerts);
        services.cameraDevices = cameraDevices;
        services.shields = shieldService ? shieldService : std::shared_ptr<ZAMShieldCounting>(shields);
        services.dialogWindows = dialogWindows;
        application = std::make_unique<QuillanApplication>(factory, services, preferences.get());
        delegate = std::make_unique<QuillanAppDelegate>(*application);
        // Passes a plain pointer; the fixture keeps ownership of the delegate.
        application->setDelegate(delegate.get());
        // Quitting becomes a journal entry, so a test can check that and when it happens while the
        // process goes on.
        application->setQuitHandler([this] { journal.note("quit"); });
        // Inside the scratch home, so a test can place a tuning file there before it launches.
        delegate->setResourcesFolder(home() / "resources");
    }

    void TearDown() override
    {
        // The shared manager outlives the fixture unless it is cleared, and it refers to this
        // test's preferences.
        ZAMScreenManager::setSharedManager(nullptr);
        application.reset();
        delegate.reset();
        // The launch can load tuning values into globals, such as a drag threshold of 35, which
        // would otherwise carry over into the next test.
        restoreTuningDefaults();
        m_dataVariable.reset();
        // Comes last, as everything above may still use the scratch home.
        ScratchHome::TearDown();
    }

    // Launches and forgets what the launch wrote into the journal.
    void launch()
    {
        application->finishLaunching();
        // A test can then compare the complete journal with the entries of its own steps. The
        // tests of the launch itself call finishLaunching instead.
        journal.clear();
    }

    std::shared_ptr<platform::Window> makeWindow(
        std::vector<std::string> classNames, platform::Rect frame = platform::Rect(0, 0, 100, 100))
    {
        auto window = windowSystem.createWindow(platform::WindowDescription::make(std::move(classNames), frame));
        // Each new window lands in front of the others on its level, so a test builds a stack from
        // back to front.
        window->orderFront();
        return window;
    }

    Journal journal;
    platform::VirtualTimerScheduler scheduler;
    // Installed when the fixture is constructed, before SetUp creates anything that asks for a
    // timer. Each of these installers stands after the object it installs, so it is undone before
    // that object is destroyed.
    platform::ScopedMainTimerScheduler schedulerInstalled {scheduler};
    // One screen of 1920 by 1080 at the origin; tests that need more replace the list.
    platform::ScriptedScreenProvider screens {
        {platform::ScriptedScreenProvider::screen(platform::Rect(0, 0, 1920, 1080), 1)}};
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::InMemoryWindowSystem windowSystem;
    platform::ScopedWindowSystem windowSystemInstalled {windowSystem};
    platform::RecordingInputInjector keys;
    platform::ScopedInputInjector keysInstalled {keys};

    std::unique_ptr<ZAMUserDefaults> store;
    std::unique_ptr<ZAMPreferenceManager> preferences;
    std::shared_ptr<RecordingFactory> factory;
    std::shared_ptr<FakeCompanions> companions;
    // The link the next makeApplication installs in place of the fake; the privacy checker.
    std::shared_ptr<ZAMCompanionLinking> companionLink;
    // Stays null unless a test sets it, in which case makeApplication has to run again to pass it
    // on.
    std::shared_ptr<ZAMPrivacyChecking> privacy;
    std::shared_ptr<FakeUsage> usage;
    std::shared_ptr<FakeAlerts> alerts;
    // The alerts the next makeApplication installs in place of the fake.
    std::shared_ptr<ZAMAlertPresenting> alertPresenter;
    std::shared_ptr<FakeCameraDevices> cameraDevices;
    std::shared_ptr<FakeShields> shields;
    // The shields the next makeApplication installs in place of the fake.
    std::shared_ptr<ZAMShieldCounting> shieldService;
    // The dialogs' window maker the next makeApplication installs (none: dialogs are windows of their own).
    std::shared_ptr<ZAMDialogWindowMaking> dialogWindows;
    std::unique_ptr<QuillanApplication> application;
    std::unique_ptr<QuillanAppDelegate> delegate;

private:
    // Optional so that it can be set once the scratch home exists and ended at a chosen point of
    // TearDown.
    std::optional<ScopedEnvironment> m_dataVariable;
};

} // namespace shell_test
