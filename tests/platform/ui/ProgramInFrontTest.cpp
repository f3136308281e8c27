// Which stands in front, ours or a window of a program the user asked for: one story of looks at the desktop,
// each with what the user did since the one before and what the decision asks of the window manager.

#include "platform/ui/ProgramInFront.h"
#include "platform/ui/ProgramsAskedFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

// Our windows: the whiteboard (takes the keyboard) and the tool bar (takes none).
constexpr std::uint32_t kWhiteboard = 1;
// Window numbers here must differ from 0, because 0 in a step or a decision means ours in front,
// or no window active, brought in front or lifted.
constexpr std::uint32_t kToolBar = 2;
// Another program's xterm, never asked for.
constexpr std::uint32_t kXterm = 20;
// The converter asked for (process 500): its privacy statement, its main window, a later window.
constexpr std::uint32_t kStatement = 10;
constexpr std::uint32_t kConverter = 11;
constexpr std::uint32_t kLater = 12;
// A window of an unrelated program given the converter's process number after the converter ended.
constexpr std::uint32_t kReused = 30;
// A page opened in the desktop's browser (another process, known by the startup identifier it was given).
constexpr std::uint32_t kPage = 31;
// The viewer the converter's privacy link opens through the desktop's opener (process 800, which inherited the
// converter's identifier in its environment), and a program that inherited an identifier we never gave.
constexpr std::uint32_t kViewer = 13;
constexpr std::uint32_t kStranger = 32;

// One look at the desktop together with the outcome expected of it. A step that names no inFront,
// bringInFront or lift expects ours in front and nothing asked of the window manager. Designated
// initialisers must follow the order of declaration, so moving a field here can stop the story's
// entries from compiling.
struct Step {
    const char* what = "";
    std::vector<std::uint32_t> stacking {}; // back to front
    std::uint32_t active = 0;
    // A press on ours decides for ours even while the converter's window stays active, and it
    // outweighs a window that comes in the same look: the page that arrives with a press expects
    // inFront 0.
    bool pressedOurs = false;
    bool questionOfOurs = false;
    // While this is set, an active whiteboard leaves the statement in front; in the Alt+Tab step,
    // without it, the active whiteboard counts as the user's turn to ours.
    bool inFrontSettling = false;
    bool roundSent = false;
    // The stacking {X, kStatement, W, T} asks for no lift while this is set, and for one in the
    // next step, where it is not: a look in the middle of a round does not count.
    bool roundSettling = false;
    std::vector<std::uint32_t> minimised {};
    // Expected: the window in front (0: ours), the window brought in front as it came, the window lifted.
    std::uint32_t inFront = 0;
    // Expected only in the step in which the window first appears; the steps after it keep the
    // window in inFront and expect 0 here.
    std::uint32_t bringInFront = 0;
    // Lifting is bounded: three settled looks in a row that find the statement below ours expect a
    // lift, the fourth expects 0.
    std::uint32_t lift = 0;
};

// The desktop's windows as the window system finds them: each window is looked at once as it comes, and the
// programs asked for claim it by its process or its startup identifier.
class Desktop {
public:
    Desktop()
    {
        // The starts must be in place before a program is added: adding process 500 reads its
        // start, 1000, and that start later tells the converter from another process with the same
        // number.
        m_starts = {{500, 1000}, {600, 1100}, {700, 1200}, {800, 1300}, {900, 1400}};
        m_programs.add(500, "varnel-1");
        // Process 0 means that only the identifier is known, so the page's window of process 700
        // can be claimed by its identifier alone.
        m_programs.add(0, "xdg-open-2");
    }

    void reuseConverterProcessNumber() { m_starts[500] = 5000; }

    // Turns a step into the input of decideInFront. It remembers windows between calls, so each
    // step must be looked at once and in the story's order; a second look at the same step would
    // report no arrival.
    platform::InFrontLook look(const Step& step)
    {
        platform::InFrontLook look;
        look.stacking = step.stacking;
        look.ours = {kWhiteboard, kToolBar};
        for (const std::uint32_t window : step.stacking) {
            if (window == kWhiteboard || window == kToolBar || m_seen.contains(window))
                continue;
            // Noted before the claim is asked for, so a refused window such as the xterm is not
            // offered again in later looks.
            m_seen.insert(window);
            const auto& [process, identifier] = m_windows.at(window);
            if (m_programs.claims(process, identifier)) {
                // The arrival is told in this look only, while m_askedFor carries the window on.
                // The statement is in both lists in the second step and in askedFor alone from the
                // third.
                look.arrived.push_back(window);
                m_askedFor.push_back(window);
            }
        }
        // A window gone from the stacking has closed. It leaves m_askedFor but stays in m_seen, so
        // the same number would not count as an arrival again.
        std::erase_if(m_askedFor, [&](std::uint32_t window) {
            return std::find(step.stacking.begin(), step.stacking.end(), window) == step.stacking.end();
        });
        // A minimised window is held back, not dropped, so a later look that does not list it as
        // minimised offers it again. With kLater minimised, askedFor holds kConverter alone, and
        // ours are expected in front although kLater is still active.
        for (const std::uint32_t window : m_askedFor)
            if (std::find(step.minimised.begin(), step.minimised.end(), window) == step.minimised.end())
                look.askedFor.push_back(window);
        look.active = step.active;
        look.pressedOurs = step.pressedOurs;
        look.questionOfOurs = step.questionOfOurs;
        look.inFrontSettling = step.inFrontSettling;
        look.roundSent = step.roundSent;
        look.roundSettling = step.roundSettling;
        return look;
    }

private:
    std::map<std::int64_t, std::uint64_t> m_starts;
    // The first callback gives the start of a process, or nothing for one that does not run; the
    // second gives the startup identifiers in its environment. The member stands after m_starts so
    // that the map outlives the callback reading it.
    platform::ProgramsAskedFor m_programs {
        [this](std::int64_t process) -> std::optional<std::uint64_t> {
            const auto found = m_starts.find(process);
            return found == m_starts.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
        },
        [](std::int64_t process) {
            // The viewer's window tells no identifier and its process was never added, so its
            // claim rests on this list. The list of process 900 holds none that we gave, so that
            // window is refused.
            return process == 800 ? std::vector<std::string> {"xdg-open-2", "varnel-1"}
                : process == 900  ? std::vector<std::string> {"someone-elses-9"}
                                  : std::vector<std::string> {};
        }};
    // The process and startup identifier of each window. The converter's three windows and the
    // reused one all tell process 500 and no identifier, so only the start of the process can
    // separate them.
    const std::map<std::uint32_t, std::pair<std::int64_t, std::string>> m_windows {{kXterm, {600, ""}},
        {kStatement, {500, ""}}, {kConverter, {500, ""}}, {kLater, {500, ""}}, {kReused, {500, ""}},
        {kPage, {700, "xdg-open-2"}}, {kViewer, {800, ""}}, {kStranger, {900, ""}}};
    std::set<std::uint32_t> m_seen;
    std::vector<std::uint32_t> m_askedFor;
};

} // namespace

// Each step is judged against the state the one before it left, so removing or moving a step
// changes what the following ones test. The converter active again after no window was expects
// ours, since the keyboard had been there before; the converter active after a click on the
// whiteboard expects the converter in front.
TEST(ProgramInFrontTest, TheUsersLastPressOrActivationDecidesWhichStandsInFront)
{
    const std::uint32_t W = kWhiteboard;
    const std::uint32_t T = kToolBar;
    const std::uint32_t X = kXterm;
    const Step story[] = {
        {.what = "the whiteboard, active, floats over an xterm", .stacking = {X, W, T}, .active = W},
        {.what = "the converter asked for shows its statement: in front",
            .stacking = {X, W, T, kStatement},
            .active = W,
            .inFront = kStatement,
            .bringInFront = kStatement},
        {.what = "the window manager makes it active",
            .stacking = {X, W, T, kStatement},
            .active = kStatement,
            .inFront = kStatement},
        {.what = "a round of our restack requests goes out: lifted after it",
            .stacking = {X, W, T, kStatement},
            .active = kStatement,
            .roundSent = true,
            .inFront = kStatement,
            .lift = kStatement},
        {.what = "the round stood ours over it; it still settles",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .roundSettling = true,
            .inFront = kStatement},
        {.what = "found below ours once settled: lifted",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .inFront = kStatement,
            .lift = kStatement},
        {.what = "again",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .inFront = kStatement,
            .lift = kStatement},
        {.what = "and again",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .inFront = kStatement,
            .lift = kStatement},
        {.what = "a window manager that keeps it there is asked no more",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .inFront = kStatement},
        {.what = "seen in front, it may be lifted again",
            .stacking = {X, W, T, kStatement},
            .active = kStatement,
            .inFront = kStatement},
        {.what = "the window manager hands the keyboard to ours of its own as it comes in front: it stays in front",
            .stacking = {X, W, T, kStatement},
            .active = W,
            .inFrontSettling = true,
            .inFront = kStatement},
        {.what = "and back to the converter",
            .stacking = {X, W, T, kStatement},
            .active = kStatement,
            .inFront = kStatement},
        {.what = "a press on the tool bar, which takes no keyboard: ours",
            .stacking = {X, W, T, kStatement},
            .active = kStatement,
            .pressedOurs = true},
        {.what = "the active window unchanged changes nothing",
            .stacking = {X, kStatement, W, T},
            .active = kStatement},
        {.what = "our restack rounds lift nothing",
            .stacking = {X, W, kStatement, T},
            .active = kStatement,
            .roundSent = true},
        {.what = "the keyboard passing through none", .stacking = {X, kStatement, W, T}, .active = 0},
        {.what = "and back to the converter is no turn of the user's",
            .stacking = {X, kStatement, W, T},
            .active = kStatement},
        {.what = "a click on the page: active and pressed",
            .stacking = {X, kStatement, W, T},
            .active = W,
            .pressedOurs = true},
        {.what = "the converter activated as a task bar does: in front, lifted",
            .stacking = {X, kStatement, W, T},
            .active = kStatement,
            .inFront = kStatement,
            .lift = kStatement},
        {.what = "the statement closes, the window manager activates ours, the converter's window comes: in front",
            .stacking = {X, W, T, kConverter},
            .active = W,
            .inFront = kConverter,
            .bringInFront = kConverter},
        {.what = "the user turns to the xterm: ours float over it again",
            .stacking = {X, W, T, kConverter},
            .active = X},
        {.what = "the converter's window activated again",
            .stacking = {W, T, X, kConverter},
            .active = kConverter,
            .inFront = kConverter},
        {.what = "the user turns to our whiteboard (Alt+Tab): ours come in front, the keyboard on a window seen",
            .stacking = {T, X, kConverter, W},
            .active = W},
        {.what = "the converter's window activated from the task bar",
            .stacking = {W, T, X, kConverter},
            .active = kConverter,
            .inFront = kConverter},
        {.what = "another window of the converter comes",
            .stacking = {W, T, X, kConverter, kLater},
            .active = kConverter,
            .inFront = kLater,
            .bringInFront = kLater},
        {.what = "a question of ours comes up on its own (a quit from the session): ours, to be answered",
            .stacking = {W, T, X, kConverter, kLater},
            .active = kConverter,
            .questionOfOurs = true},
        {.what = "the user turns to the later window",
            .stacking = {W, T, X, kConverter, kLater},
            .active = kLater,
            .inFront = kLater},
        {.what = "minimised by the user: ours",
            .stacking = {W, T, X, kConverter, kLater},
            .active = kLater,
            .minimised = {kLater}},
        {.what = "the converter's windows close: ours", .stacking = {X, W, T}, .active = W},
        {.what = "the viewer the converter's privacy link opened comes: in front",
            .stacking = {X, W, T, kViewer},
            .active = W,
            .inFront = kViewer,
            .bringInFront = kViewer},
        {.what = "the window manager makes the viewer active",
            .stacking = {X, W, T, kViewer},
            .active = kViewer,
            .inFront = kViewer},
        {.what = "a program that names an identifier we never gave is another program's: ours float over it",
            .stacking = {X, W, T, kViewer, kStranger},
            .active = kStranger},
        {.what = "the viewer closes", .stacking = {X, W, T, kStranger}, .active = W},
        {.what = "a page opened in the browser comes as the user presses ours: the press holds",
            .stacking = {X, W, T, kPage},
            .active = W,
            .pressedOurs = true},
        {.what = "the page activated by the user", .stacking = {X, W, T, kPage}, .active = kPage, .inFront = kPage},
        {.what = "the page closes", .stacking = {X, W, T}, .active = kPage},
    };
    Desktop desktop;
    platform::ProgramInFront state;
    for (const Step& step : story) {
        SCOPED_TRACE(step.what);
        const platform::InFrontDecision decision = platform::decideInFront(state, desktop.look(step));
        EXPECT_EQ(decision.next.window, step.inFront);
        EXPECT_EQ(decision.oursStepDown, step.inFront != 0);
        EXPECT_EQ(decision.bringInFront, step.bringInFront);
        EXPECT_EQ(decision.lift, step.lift);
        // Without this the next step would have no earlier active window to compare with and no
        // count of the lifts already asked.
        state = decision.next;
    }
    // The converter has ended; its process number, given to an unrelated program, claims nothing.
    desktop.reuseConverterProcessNumber();
    // The window is new and so is offered to the programs asked for, but process 500 now starts at
    // 5000 instead of 1000. The claim fails, arrived stays empty and nothing comes in front.
    const Step reused {.what = "a window of the process number reused", .stacking = {X, W, T, kReused}, .active = W};
    const platform::InFrontDecision decision = platform::decideInFront(state, desktop.look(reused));
    EXPECT_EQ(decision.next.window, 0u);
    EXPECT_EQ(decision.bringInFront, 0u);
    EXPECT_FALSE(decision.oursStepDown);
}

// The waiting ends by time or by a claim with the identifier. The same moment, given + 1s, is
// asked before and after the claim, so the time cannot explain the change.
TEST(ProgramInFrontTest, AnIdentifierGivenIsAwaitedOnAWindowForAWhile)
{
    using namespace std::chrono_literals;
    // Every process has the same start here, so none seems ended or replaced, and no environment
    // names an identifier. A claim can rest only on the window's own identifier or on a process
    // claimed before.
    platform::ProgramsAskedFor programs([](std::int64_t) { return std::optional<std::uint64_t>(1); },
        [](std::int64_t) { return std::vector<std::string> {}; });
    // Taken before the identifier is added, which is told no time; the extra second past the limit
    // leaves room for what passes in between.
    const auto given = std::chrono::steady_clock::now();
    EXPECT_FALSE(programs.awaitsWindow(given)) << "nothing given";
    programs.add(0, "varnel-2");
    EXPECT_TRUE(programs.awaitsWindow(given + 1s)) << "a second start hands the request to the running converter";
    // Asking about a late moment does not itself end the waiting: given + 1s is answered with true
    // again further down.
    EXPECT_FALSE(programs.awaitsWindow(given + platform::ProgramsAskedFor::kStartupWait + 1s))
        << "a request no program took is not awaited for ever";
    EXPECT_FALSE(programs.claims(40, "someone-elses")) << "another identifier";
    EXPECT_TRUE(programs.awaitsWindow(given + 1s));
    // The match both ends the waiting and ties process 40 to the programs asked for, which is why
    // an empty identifier is enough afterwards.
    EXPECT_TRUE(programs.claims(40, "varnel-2")) << "the running converter's window carries it now";
    EXPECT_FALSE(programs.awaitsWindow(given + 1s)) << "seen";
    EXPECT_TRUE(programs.claims(40, "")) << "its process belongs to the programs asked for from now on";
}
