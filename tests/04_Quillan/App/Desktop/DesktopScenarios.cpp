// The desktop scenarios in the order they run, each a test named by its suite and scenario, and the test
// program's main: on a private desktop (QUILLAN_WINDOW_MANAGER set by tests/window-manager-session.sh) it
// starts the program once and runs the scenarios of the suite chosen with --gtest_filter inside it;
// elsewhere it has no test to run.

#include "DesktopTest.h"

#include <source_location>

namespace {

struct Scenario {
    Scenario(const char* name, std::function<void(DesktopTest&)> run,
        std::source_location where = std::source_location::current())
        : name(name), run(std::move(run)), where(where)
    {
    }
    const char* name;
    std::function<void(DesktopTest&)> run;
    std::source_location where;
};

// One program's scenarios: the first brings the program up, each of the others starts from the state the one
// before left.
struct Suite {
    const char* name;
    // Why the suite does not run on this desktop; empty where it does.
    std::function<std::string()> notHere;
    // Its screenshots are numbered from here, apart from the other suites' in the same folder.
    int firstShot;
    std::vector<Scenario> scenarios;
};

std::string composites()
{
    return desktopComposites() ? "a compositing manager runs" : "";
}

// Qt tells of a widget painted again from inside its own paint: no road of a scenario may do that.
const Scenario kNoRecursiveRepaint {"NoWidgetIsRepaintedFromInsideItsOwnPaint", [](DesktopTest&) {
                                        EXPECT_EQ(DesktopRun::current().recursiveRepaints, 0)
                                            << "widgets repainted from inside their own paint";
                                    }};

const std::vector<Suite>& suites()
{
    static const std::vector<Suite> all {
        {"EveryWindowStandsWhereItsLevelSaysAndAnswersClicks", [] { return std::string(); }, 0,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"ControlsStandClearOfEachOtherInEveryMode", [](DesktopTest& test) { test.defaultPlaces(); }},
                {"AStrokeAndClicksLeaveTheToolBarAboveThePage", [](DesktopTest& test) { test.strokeAndClicks(); }},
                {"TheObjectMenuOpensClearOfTheStroke", [](DesktopTest& test) { test.objectMenu(); }},
                {"ThePageListAndTheBackgroundChooser", [](DesktopTest& test) { test.pageListAndChooser(); }},
                {"AnAlertShowsTheStrokeUnderItsShield", [](DesktopTest& test) { test.alertWithShield(); }},
                {"TheSavePanelAnswersItsCancel", [](DesktopTest& test) { test.savePanel(); }},
                {"TheToolBoxPanelsOpenAndClose", [](DesktopTest& test) { test.toolBoxPanels(); }},
                {"TheLoupeOpensOverItsFrameAndCloses", [](DesktopTest& test) { test.loupe(); }},
                {"TheCameraShowsItsPictureWithAStroke", [](DesktopTest& test) { test.camera(); }},
                {"AnnotationAndMouseModeOverAnXterm", [](DesktopTest& test) { test.desktopWindows(); }},
                {"TheWhiteboardWindowResizesByEachEdge", [](DesktopTest& test) { test.whiteboardWindowResizing(); }},
                {"ATextEndsByEachRoad", [](DesktopTest& test) { test.textEndings(); }},
                // Without a compositing manager this scenario and the keyboard's run in a program of their own
                // (WithoutACompositor).
                {"ShieldsShowTheScreenBelowThemDimmed",
                    [](DesktopTest& test) {
                        if (!desktopComposites())
                            GTEST_SKIP() << "runs in the program without a compositing manager";
                        test.shieldPictures();
                    }},
                {"MinimisedWindowsComeBack", [](DesktopTest& test) { test.minimisedWindowsComeBack(); }},
                {"TheWhiteboardWindowIsTitledByItsDocument", [](DesktopTest& test) { test.whiteboardWindowTitle(); }},
                {"TheConverterAskedForComesUpInFront", [](DesktopTest& test) { test.converterComesUpInFront(); }},
                {"TheCameraMinimisesAloneAndTaskSwitchersSeeOnlyMainWindowsAndDialogs",
                    [](DesktopTest& test) { test.cameraMinimisesAlone(); }},
                {"TheCameraIconifiedByTheWindowManagersOwnActionStaysDown",
                    [](DesktopTest& test) { test.cameraIconifiedByTheWindowManagerStaysDown(); }},
                {"TheWhiteboardWindowsTitleStripNamesItsDocument",
                    [](DesktopTest& test) { test.titleStripNamesTheDocument(); }},
                {"TheModeMenuOpensAfterAnXtermTookTheFocus", [](DesktopTest& test) { test.modeMenuAfterAnXterm(); }},
                {"TheCameraFullScreenAndEscape", [](DesktopTest& test) { test.cameraFullScreenAndEscape(); }},
                {"TheQuitAsksOnce", [](DesktopTest& test) { test.quitAsksOnce(); }},
                {"KeysGoToAnXtermClickedInMouseMode",
                    [](DesktopTest& test) {
                        if (!desktopComposites())
                            GTEST_SKIP() << "runs in the program without a compositing manager";
                        test.keyboardInMouseMode();
                    }},
                {"ScreenSizedWindowsOnTheServer", [](DesktopTest& test) { test.screenSizedWindowsOnTheServer(); }},
                kNoRecursiveRepaint,
            }},
        // The keyboard in mouse mode, the shapes of windows partly clear, the pointer hold and the pictures
        // under shields: checked without a compositing manager (with one the shape and hold steps have nothing
        // to do).
        {"TheKeyboardShapesHoldAndShieldPicturesHoldWithoutACompositor", composites, 70,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"KeysGoToAnXtermClickedInMouseMode", [](DesktopTest& test) { test.keyboardInMouseMode(); }},
                {"OnlyDrawnPixelsShowAndTakePresses", [](DesktopTest& test) { test.onlyDrawnPixelsShow(); }},
                {"ThePointerHoldComesBack", [](DesktopTest& test) { test.pointerHoldComesBack(); }},
                {"ShieldsShowTheScreenBelowThemDimmed", [](DesktopTest& test) { test.shieldPictures(); }},
                kNoRecursiveRepaint,
            }},
        // A program asked for from the menu, and a file opened with its default application, in front as they come;
        // the user's press on ours and the user's activation of theirs decide which stands in front after.
        {"ProgramsAskedForStandInFrontUntilTheUserTurnsToOurs", [] { return std::string(); }, 130,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"TheConverterYieldsToOurClicksAndComesBackWhenActivated",
                    [](DesktopTest& test) { test.converterYieldsToTheUser(); }},
                {"AFileOpenedWithItsApplicationYieldsToOurClicksAndComesBackWhenActivated",
                    [](DesktopTest& test) { test.openedFileYieldsToTheUser(); }},
                {"TheSettingsDialogComesOverItsPrivacyStatementWhenPressed",
                    [](DesktopTest& test) { test.settingsStatementYieldsToTheDialog(); }},
                {"TheViewerTheConverterOpensBelongsToTheConverter",
                    [](DesktopTest& test) { test.converterStatementViewerBelongsToTheConverter(); }},
                {"TheQuitQuestionComesOverTheProgramInFront",
                    [](DesktopTest& test) { test.quitQuestionComesOverTheProgramInFront(); }},
                {"TheRunningConverterComesInFrontWhenAskedFor",
                    [](DesktopTest& test) { test.runningConverterComesInFrontWhenAskedFor(); }},
                kNoRecursiveRepaint,
            }},
        // Round trips through annotation and mouse mode, and the click on the mouse bar right after mouse mode,
        // 20 times each.
        {"EveryClickCountsTheFirstTimeAndEveryWindowStaysPut", [] { return std::string(); }, 110,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"RoundTripsOfModesLeaveEveryWindowWhereItStood",
                    [](DesktopTest& test) { test.modeRoundTripsKeepWindowsInPlace(); }},
                {"TheMouseBarTakesTheFirstClickRightAfterMouseMode",
                    [](DesktopTest& test) { test.mouseBarClickRightAfterMouseMode(); }},
                kNoRecursiveRepaint,
            }},
        // The road annotation, whiteboard, mouse mode and its reverse through the mode menu, 20 times at a hand's
        // pace and 20 times as fast as the windows show.
        {"EveryModeChangeShowsTheToolBarOfTheModeInForce", [] { return std::string(); }, 130,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"AtAHandsPace", [](DesktopTest& test) { test.modeChangesAtAHandsPace(); }},
                {"AsFastAsTheWindowsShow", [](DesktopTest& test) { test.modeChangesAsFastAsTheWindowsShow(); }},
                kNoRecursiveRepaint,
            }},
        {"ShieldsOpenAndCloseWhileACompositingManagerComesAndGoes",
            [] {
                return desktopName() == "openbox-alone"
                    ? std::string()
                    : std::string("starts a compositing manager of its own beside openbox");
            },
            90,
            {
                {"TheStartShowsThePageTheToolBarAndTheTitleStrip", [](DesktopTest& test) { test.startState(); }},
                {"ShieldsFollowTheCompositingManager", [](DesktopTest& test) { test.compositorChanges(); }},
                {"QuestionsAndTheSettingsDialogCancelledFiftyMillisecondsApartOverTheAnnotation",
                    [](DesktopTest& test) { test.quickCancelsInAnnotation(); }},
                kNoRecursiveRepaint,
            }},
    };
    return all;
}

// How long the termination road may take to end the program after the scenarios.
constexpr std::chrono::seconds kQuitTime {60};

// One scenario as a test of its own.
class ScenarioTest : public DesktopTest {
public:
    ScenarioTest(const Suite& suite, std::size_t index) : m_suite(suite), m_index(index) {}

    void SetUp() override
    {
        if (const std::string reason = m_suite.notHere(); !reason.empty())
            GTEST_SKIP() << reason;
        // The program runs one suite's scenarios: another suite's would start from a state not theirs.
        if (m_run.suite.empty())
            m_run.suite = m_suite.name;
        ASSERT_EQ(m_run.suite, m_suite.name) << "one suite per run of the program: choose it with --gtest_filter";
        if (m_index == 0)
            m_shotNumber = m_suite.firstShot;
        else if (!m_run.started)
            GTEST_SKIP() << "the program did not come up";
    }
    void TestBody() override
    {
        m_suite.scenarios[m_index].run(*this);
        if (m_index == 0)
            m_run.started = !HasFatalFailure();
    }

private:
    const Suite& m_suite;
    std::size_t m_index;
};

void registerScenarios()
{
    for (const Suite& suite : suites())
        for (std::size_t index = 0; index < suite.scenarios.size(); ++index) {
            const Scenario& scenario = suite.scenarios[index];
            ::testing::RegisterTest(suite.name, scenario.name, nullptr, nullptr, scenario.where.file_name(),
                static_cast<int>(scenario.where.line()),
                [&suite, index]() -> DesktopTest* { return new ScenarioTest(suite, index); });
        }
}

// Starts the program and runs the chosen scenarios inside it, then ends the program as its user quits it:
// through its termination road, the questions about unsaved work answered by their No, and its teardown. The
// verdict is the scenarios', or a failure when the program did not end so.
int runScenarios(int argc, char** argv)
{
    QApplication application(argc, argv);
    auto owned = std::make_unique<DesktopRun>();
    DesktopRun& run = *owned;
    int result = 1;
    if (!platform::x11::isAvailable()) {
        std::cerr << "no X server" << std::endl;
    } else if (desktopName() != "none" && !waitUntil([] {
                   return platform::x11::windowManagerName().has_value() &&
                       (platform::x11::compositingManagerWindow() != 0) == desktopComposites();
               })) {
        // The window manager and the compositing manager have taken the screen.
        std::cerr << "no window manager or compositing manager on the screen" << std::endl;
    } else {
        registerScenarios();
        QApplication::setQuitOnLastWindowClosed(false);
        static QtMessageHandler previous = nullptr;
        previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.contains(QLatin1String("Recursive repaint")))
                    ++DesktopRun::current().recursiveRepaints;
                if (previous)
                    previous(type, context, message);
            });
        int seen = 0;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [] { DesktopTest::answerCloseQuestionsWithNo(); });
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [&result] {
            std::cerr << "the termination road did not end the program in " << kQuitTime.count() << " s" << std::endl;
            result = 1;
            QCoreApplication::exit(1);
        });
        {
            QuillanProgram program;
            program.run([&] {
                result = RUN_ALL_TESTS();
                seen = run.recursiveRepaints;
                answering.start(100);
                stuck.start(kQuitTime);
                QuillanApplication::sharedApplication()->terminate(nullptr);
            });
        }
        qInstallMessageHandler(previous);
        if (run.recursiveRepaints != seen) {
            std::cerr << "widgets repainted from inside their own paint as the program ended" << std::endl;
            result = 1;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (desktopName().empty()) {
        std::cout << "The desktop scenarios run on the private desktops of tests/window-manager-session.sh."
                  << std::endl;
        return RUN_ALL_TESTS();
    }
    return runScenarios(argc, argv);
}
