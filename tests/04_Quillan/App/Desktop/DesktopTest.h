#pragma once

// The whole program on a private desktop with a window manager (tests/window-manager-session.sh:
// openbox with xcompmgr, xfwm4 with its compositor, openbox alone or Xvfb alone), driven as a user would,
// with clicks and keys through XTest: each window stands where its level says, shows on the screen and
// answers clicks, and the window manager's own stacking (_NET_CLIENT_LIST_STACKING) keeps our order.
// With QUILLAN_SCREENSHOTS naming a folder, the screen of every state is kept there.
//
// The program starts once per suite of scenarios (DesktopScenarios.cpp lists them in order): each
// scenario is a test of its own in that one program and starts from the state the one before left. A
// scenario is a step of DesktopTest, defined in a file of its own beside this one.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanProgram.h"
#include "04_Quillan/App/QuillanQtHost.h"
#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"
#include "04_Quillan/Camera/ZAMCameraServices.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/CanvasMenu/ZAMGraphicMenuWindowController.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/LoupeWindowController.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"
#include "04_Quillan/Utility/ChosenTools.h"
#include "04_Quillan/Utility/FrameChecks.h"
#include "04_Quillan/Utility/ScreenRows.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "OtherXClient.h"

#include "conversion/testkit/EventLoopWaits.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/input/XTestInputInjector.h"
#include "platform/ui/ActivationChanges.h"
#include "platform/ui/PenAwareNode.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using platform::MouseEventType;
using platform::Point;
using platform::Rect;
using screen_rows::darkPixelsAlong;

// Runs the event loop until the condition holds or the time is up: the tests' shared wait
// (testkit::processEventsUntil), which sleeps between checks and checks a costly condition (a grab of the
// screen, a question to the X server) less often.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);

std::string desktopName();
// Whether the desktop has a compositing manager (openbox with xcompmgr, xfwm4); without one (Xvfb
// alone, openbox alone) clear windows show only what they draw.
bool desktopComposites();

// The xterm's own background, which no window of ours draws.
constexpr const char* kXtermBackground = "#3050a0";
// Starts an xterm of the background colour at the geometry (columns x rows + x + y), running the shell command;
// true once its window is mapped.
bool startColouredXterm(QProcess& xterm, const QString& geometry, const QString& command);
// Waits until the started program's window is mapped (xdotool waits for a viewable window of its process).
bool windowOfProcessMaps(const QProcess& program);
// The bare desktop's colour in the last steps, which no window of ours draws either.
constexpr const char* kDesktopColour = "#c07830";

// The mapped top-level windows of other programs: the window manager's clients, or without one the
// root window's children, that tell a process other than ours.
std::vector<std::uint32_t> otherProgramsWindows(OtherXClient& desktop);
// The window of another program that `before` (what otherProgramsWindows listed) lacks, once one maps; 0 when
// none maps in time.
std::uint32_t newOtherProgramsWindow(
    OtherXClient& desktop, const std::vector<std::uint32_t>& before, int milliseconds = 20000);

QImage screenPicture();
bool nearly(QColor a, QColor b, int tolerance = 12);
// Whether the screen shows the widget as it draws itself (a compositing manager shows a new window blank until its
// first paint reaches it): the widget's own opaque pixels on a grid against the screen's, within the tolerance.
bool shownOnScreen(QWidget& widget, int tolerance = 12);
// How far the screen may be from what the window draws: a translucent window (the shade's 0.9) lets a compositing
// manager show what lies below.
int toleranceThrough(const platform::Window& window);
// Whether the screen shows the window as it draws itself, seen through its alpha.
bool windowShownOnScreen(const platform::Window& window);

// The window's geometry in the root window as the X server has it (xwininfo); empty when unknown.
QRect xGeometry(std::uint32_t window);
std::uint32_t nativeId(const platform::Window& window);
// What xprop reads of a window's property at the X server: for WM_STATE the window's state ("Normal",
// "Iconic"), else the text in quotes (a name); empty when the window has none.
std::string xProperty(std::uint32_t window, const char* name);
// How often the steps that met the window manager's timing are taken again: twice, or as QUILLAN_SMOKE_REPEATS
// says (20 under a busy xfwm4 looks for a fault of its events).
int repeats();

// Whether the program has resigned its activation since the watch began: the program's own rule (a loss of the
// keyboard that lasts) applied to the same changes of the toolkit's application state, which the program hears
// ahead of the watch.
class ResignationWatch {
public:
    ResignationWatch()
    {
        m_activation.noteActive(true);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &m_context,
            [this](Qt::ApplicationState state) { m_activation.noteActive(state == Qt::ApplicationActive); });
        m_activation.noteActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }
    bool resigned() const { return m_resigned; }

private:
    bool m_resigned = false;
    platform::ActivationChanges m_activation {[this](bool active) { m_resigned = !active; }};
    QObject m_context;
};

// What one run of the program keeps from scenario to scenario: a scratch home for its settings and
// files (the user's own are never touched) and a temporary folder, the XTest connection, the screenshots'
// folder and number, and the suite it runs. The test program's main makes it before the program starts.
class DesktopRun {
public:
    DesktopRun();
    ~DesktopRun();
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;
    // The run of this process.
    static DesktopRun& current();

    const std::filesystem::path& home() const { return m_home.path(); }

    platform::XTestInputInjector input;
    std::filesystem::path shots;
    int shotNumber = 0;
    // The row of the stroke the first scenarios draw and the alert scenario finds under its shield.
    int strokeRow = 0;
    std::unique_ptr<OtherXClient> otherClient;
    // The suite whose scenarios the program runs, and whether its first scenario brought the program up.
    std::string suite;
    bool started = false;
    // Qt's complaints of a widget painted again from inside its own paint.
    int recursiveRepaints = 0;

private:
    ScratchFolder m_home {"quillan-home"};
    ScopedEnvironment m_homeVariable {"HOME", m_home.path().string()};
    ScopedEnvironment m_configVariable {"XDG_CONFIG_HOME", std::nullopt};
    // Temporary files of its own, with the one-instance lock of the converter it starts: another run's
    // converter on the machine would hold the shared one, and the converter asked for would not come.
    ScratchFolder m_temporary {"quillan-tmp"};
    ScopedEnvironment m_temporaryVariable {"TMPDIR", m_temporary.path().string()};
};

class DesktopTest : public ::testing::Test {
public:
    // --- The scenarios, each in a file of its own ----------------------------------------------
    void startState();
    void defaultPlaces();
    void strokeAndClicks();
    void objectMenu();
    void pageListAndChooser();
    void alertWithShield();
    void savePanel();
    void toolBoxPanels();
    void loupe();
    void camera();
    void desktopWindows();
    void whiteboardWindowResizing();
    void textEndings();
    // The picture under a dimming shield.
    void shieldPictures();
    // The clear-all question and the settings dialog opened and cancelled while a compositing
    // manager comes and goes: on the whiteboard, at varied paces; over the annotation, 50 ms apart.
    void compositorChanges();
    void quickCancelsInAnnotation();
    // The keyboard in mouse mode, and windows without a compositing manager.
    void keyboardInMouseMode();
    void onlyDrawnPixelsShow();
    void pointerHoldComesBack();
    void screenSizedWindowsOnTheServer();
    // Windows the desktop minimises, the whiteboard window's title, and the camera's full screen again and again.
    void minimisedWindowsComeBack();
    void whiteboardWindowTitle();
    // The mode menu after another program's window mapped, opened and closed again and again.
    void modeMenuAfterAnXterm();
    void cameraFullScreenAndEscape();
    void quitAsksOnce();
    // The converter asked for from the menu in front, the camera minimised alone, what task switchers are
    // offered, and the whiteboard window's title strip.
    void converterComesUpInFront();
    // A program asked for from the menu, and a file opened with its default application: in front as it comes,
    // behind ours after the user's press on ours, in front again once the user turns to it, and no mark of ours
    // left on its window.
    void converterYieldsToTheUser();
    void openedFileYieldsToTheUser();
    // The settings dialog's privacy statement link opens the statement's viewer in front; a press on the dialog
    // brings the dialog over it, 1 s and 3 s after.
    void settingsStatementYieldsToTheDialog();
    // The converter's question opens the privacy statement in a viewer through the desktop's opener: the viewer
    // belongs to what the user asked for, so ours cover neither it nor the question 1 s and 3 s after.
    void converterStatementViewerBelongsToTheConverter();
    // With the converter in front, the session asks the program to end (SIGTERM): the question whether to save the
    // whiteboard comes over the converter, and one click on its buttons answers it.
    void quitQuestionComesOverTheProgramInFront();
    // The converter started on its own, below ours, then asked for from the menu: the running one comes in front.
    void runningConverterComesInFrontWhenAskedFor();
    void cameraMinimisesAlone();
    // The camera iconified by the window manager's own key binding or menu stays minimised.
    void cameraIconifiedByTheWindowManagerStaysDown();
    void titleStripNamesTheDocument();
    // Round trips through the modes leave every window where it stood; a click on the mouse bar right after
    // mouse mode counts the first time.
    void modeRoundTripsKeepWindowsInPlace();
    void mouseBarClickRightAfterMouseMode();
    // Annotation, the whiteboard, mouse mode, the whiteboard and annotation again through the mode menu, round after
    // round: after each change the tool bar of the mode in force shows, with that mode's buttons.
    void modeChangesAtAHandsPace();
    void modeChangesAsFastAsTheWindowsShow();

    // Answers each question about unsaved work that shows by its No, which closes the document without
    // saving it: the program's end through its termination road after the scenarios.
    static void answerCloseQuestionsWithNo();

protected:
    const std::filesystem::path& home() const { return m_run.home(); }

    // --- What the screen shows ------------------------------------------------------------------
    void keepScreen(const std::string& state);
    // A point of screen coordinates (y up) in X's coordinates of the root window (y down).
    QPoint rootPoint(Point screen) const;
    static Rect screenRect(const platform::PenAwareNode& view) { return view.convertRectToScreen(view.bounds()); }
    // The middle of the view in X's coordinates of the root window.
    QPoint middleOnRoot(const platform::PenAwareNode& view) const
    {
        const Rect frame = screenRect(view);
        return rootPoint(Point(frame.midX(), frame.midY()));
    }
    // A rectangle of screen coordinates in X's coordinates of the root window.
    QRect rootRect(const Rect& screen) const;
    QColor colourAt(const QImage& picture, Point screen) const;

    // --- Input over XTest -----------------------------------------------------------------------
    // Time passing at the hand's own pace with the event loop running, asleep between its events: how long a
    // button is held, how fast a drag moves, when the next input comes. It awaits nothing of the program: each
    // step waits for what it checks.
    static void handPause(int milliseconds);
    // How a click is made: as a hand makes it (the pointer still for 60 ms, the button held 0.1 s, the hand
    // resting 0.3 s after it), or as quick as XTest sends its events.
    enum class Pace { Hand, Quick };
    // A click at the point, once.
    void clickAtRoot(QPoint at, Pace pace = Pace::Hand);
    // Whether a press at the point of the root window goes to the native window: the X server
    // has it mapped there, with nothing above it at the point.
    static bool pressGoesTo(QPoint at, std::uint32_t window);
    // Clicks once, when the window (when one is named) is where a press at the point goes, as a user
    // clicks what the screen shows, and waits for the click's effect; false when the window does not take the
    // press (a failure of its own) or the effect does not come.
    bool clickUntil(const std::function<QPoint()>& where, const std::function<bool()>& done, std::uint32_t window = 0,
        const std::string& what = {}, Pace pace = Pace::Hand);
    bool clickUntil(const platform::PenAwareNode& view, const std::function<bool()>& done);
    // Clicks a point of the view's window.
    bool clickUntil(
        const platform::PenAwareNode& view, const std::function<QPoint()>& where, const std::function<bool()>& done);
    bool clickWidgetUntil(const QWidget& widget, const std::function<bool()>& done, Pace pace = Pace::Hand);
    // The mode changes of modeChangesAtAHandsPace, each click at the pace.
    void modeChanges(Pace pace);
    // Empty when the tool bar shows as the mode in force wants it (ordered in, Normal and viewable at the X server,
    // drawn on the screen, with the mode's buttons); else what is wrong.
    std::string toolBarOfModeInForce();
    // A click whose effect the checks after it look at: made once the view's window takes a press at the point.
    bool clickOn(const platform::PenAwareNode& view, const std::function<QPoint()>& where);
    // Whether the X server's keyboard focus is on the widget's window.
    static bool hasKeyboardFocus(const QWidget* widget);
    // The name of the window of ours that has the keyboard focus.
    static std::string focusName();
    // The name of the window of ours that a press at the point goes to.
    static std::string windowNameAt(QPoint at);
    // The front-most shown window that `before` lacks, a shield or not.
    static std::shared_ptr<platform::Window> newWindow(
        const std::vector<std::shared_ptr<platform::Window>>& before, bool shields = true);
    // A stroke along a row of the root window.
    void dragAlongRow(int y, int fromX, int toX) { drag(QPoint(fromX, y), QPoint(toX, y)); }
    // A drag between two points of the root window in steps of 10 pixels.
    void drag(QPoint from, QPoint to);
    void pressKey(std::uint16_t keyCode);
    // Types "asd" (the key codes 0, 1 and 2) once the text being typed on the canvas has the keyboard, as a user
    // types once the caret shows.
    void typeAsd(const GraphicCanvasView& canvas);
    // What the text being typed on the canvas reads.
    static std::string textTyped(const GraphicCanvasView& canvas);

    // --- Stacking -------------------------------------------------------------------------------
    // Our managed windows back to front as our levels order them, and as the window manager (or,
    // without one, the X server) stacks them.
    static std::vector<std::uint32_t> ourOrder();
    std::vector<std::uint32_t> shownOrder(const std::vector<std::uint32_t>& ours) const;
    static std::string names(const std::vector<std::uint32_t>& ids);
    // Every window the window manager stacks, back to front: ours by class and level, Qt's own
    // dialogs by class, each with the window it is transient for and its states.
    static std::string wholeStacking();
    // The window manager stacks our windows as our levels do (once it caught up).
    void expectStackingHolds(const std::string& state);
    // Whether the screen shows at the point what the window drew there (an opaque pixel of it), seen through the
    // window's alpha: the pixel drawn, and the screen's.
    bool showsOwnPixelAt(const platform::Window& window, Point screen, QColor& drawn, QColor& seen) const;
    // The window shows at the point: the screen there is what the window drew (an opaque pixel of
    // it), seen through the window's alpha.
    void expectOnTopAt(const platform::Window& window, Point screen, const std::string& state);
    // The tool bar shows at its drag strip (its opaque left end).
    void expectToolBarOnTop(const std::string& state);

    // Clicks, and handles what comes up even when the program waits in a modal loop of its own (a
    // save panel): `handler` runs from a timer once `ready` holds, inside that loop.
    void clickThenHandle(
        const std::function<void()>& clicker, const std::function<bool()>& ready, const std::function<void()>& handler);

    // Answers the alert that the step brings up: the offer to clear the screen that mouse mode begun from
    // annotation makes by its Cancel, which keeps the drawings; a notice with one button (the one-drawer notice
    // the whiteboard window shows as it opens) by that button.
    void answerAlert(const std::string& state = "mode-change-offer");

    static std::shared_ptr<platform::Window> frontWindowOfClass(const std::string& name);
    static ZAMToolBarWindowController& toolBar();
    // The tool bar's mode menu while it is shown; none otherwise.
    static ZAMModeMenuWindowController* shownModeMenu()
    {
        auto* menu = ZAMModeMenuWindowController::existingSharedController();
        return menu && menu->window().window().isVisible() ? menu : nullptr;
    }
    static ZAMEditWindowController& editWindow();
    static QAbstractButton* buttonWithText(QWidget& root, const QString& text);
    // An alert's buttons along its bottom row from the right: 0 its first button (OK), 1 its second.
    static QAbstractButton* alertButton(QWidget& root, std::size_t fromRight);

    ZAMButton& openToolBox();
    std::shared_ptr<platform::Window> openFromToolBox(int item, const std::string& state);
    ZAMCameraWindow& openCamera();
    // Whether the camera window and its annotation layer (when it has one) are up: shown, Normal at the X server,
    // and the camera drawn on the screen, as a person sees it before turning to it.
    bool cameraUp(ZAMCameraWindow& camera);
    // Enters the mode (0 annotation, 1 the full-screen whiteboard, 2 the whiteboard window, 3 mouse mode) and
    // answers what the change brings up.
    void enterMode(int mode);

    // --- The picture under a dimming shield -----------------------------------------------------
    // The alert of ours in front once it shows drawn; none when none comes in time.
    std::shared_ptr<platform::Window> shownAlert(int milliseconds = 10000);
    // Points of the root window inside the area where nothing of ours shows but full-screen clear
    // layers and shields.
    static std::vector<QPoint> desktopPointsIn(const QRect& area);
    // Whether the screen shows the colour dimmed by a half-transparent black shield at every point.
    static bool showsDimmed(const std::vector<QPoint>& points, QColor colour, std::string& seen);

    // Asks for the converter from the menu (openDZVConverter:) as the user does.
    void askForTheConverter();
    // Asks for it and waits until its first window stands in front; that window, or 0 when none maps (a failure).
    std::uint32_t converterInFront(OtherXClient& desktop);
    // Draws a stroke on the whiteboard's page and waits until it edits the whiteboard.
    void strokeOnTheWhiteboard();
    // The program asked for comes in front; the user's press on our tool bar's grip, then on our page, brings ours
    // in front at 1 s and 3 s after each; activated as a task bar does, it comes in front and stays 3 s; with our
    // windows gone its states hold nothing of ours and an xterm clicked comes over it. `ask` asks for it; `name`
    // names the screenshots.
    void expectProgramYieldsToTheUser(const std::function<void()>& ask, const std::string& name);

    // Our shown windows tell the window manager at the X server whether task switchers offer them: the main
    // windows and dialogs under readable titles, every other one skipped.
    void expectOfferedToTaskSwitchers(const std::string& state);

    // --- Windows without a compositing manager --------------------------------------------------
    void expectShowsOnlyWhatItDraws(const platform::Window& window, const std::string& name);
    OtherXClient& otherClient();

    DesktopRun& m_run = DesktopRun::current();
    platform::XTestInputInjector& m_input = m_run.input;
    const std::filesystem::path& m_shots = m_run.shots;
    int& m_shotNumber = m_run.shotNumber;
    int& m_strokeRow = m_run.strokeRow;
    std::unique_ptr<OtherXClient>& m_otherClient = m_run.otherClient;
};
