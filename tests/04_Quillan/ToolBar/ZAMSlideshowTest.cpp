// The slideshow manager and its tool bar with a scripted presentation program: the scripts sent,
// the answers taken, the pen-colour sequences on the virtual clock, begin and end reports, and
// the tool bar's sizes and places.

#include "04_Quillan/Window/WindowKitTestSupport.h"

#include "04_Quillan/ToolBar/ZAMSlideshowManager.h"
#include "04_Quillan/ToolBar/ZAMSlideshowToolBarController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMMatrix.h"

#include <QMenu>

#include <deque>
#include <fstream>
#include <iterator>
#include <map>

using namespace windowkit_test;
using platform::Color;
using platform::ScriptResult;
using platform::Size;
using platform::Value;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Answers each script with the next answer queued for it (none queued: no result); records the scripts.
class FakeScriptRunner : public platform::ScriptRunner {
public:
    // The queue for the script comes first, then its sticky answer, then an empty result. A test
    // can so put a single time-out in front of a lasting answer and have the lasting one return by
    // itself.
    ScriptResult run(const std::string& source) override
    {
        // Recorded before an answer is looked up, so scripts without any answer count as well.
        ran.push_back(source);
        std::deque<ScriptResult>& queued = answers[source];
        if (queued.empty())
            return sticky.count(source) ? sticky[source] : ScriptResult {};
        // Copied out before pop_front, which destroys the element that front refers to.
        ScriptResult answer = queued.front();
        queued.pop_front();
        return answer;
    }
    std::vector<std::string> ran;
    std::map<std::string, std::deque<ScriptResult>> answers;
    // Given every time once the queue is empty.
    std::map<std::string, ScriptResult> sticky;
};

// A successful result: the value, an optional description text and error number 0.
ScriptResult answer(Value value, std::string description = {})
{
    return ScriptResult {std::move(value), std::move(description), 0};
}
// A result without a value that carries the runner's time-out error, which the code under test
// tells apart from a plain failure.
ScriptResult timedOut()
{
    return ScriptResult {std::nullopt, {}, platform::ScriptRunner::kTimeOutError};
}
// The information answer of a full-screen show of type 1.
Value information(const std::string& version, Rect bounds = Rect(0, 0, 1920, 1080), Size slide = Size(1024, 768),
    std::int64_t showCode = 0xD50001)
{
    // The item order is the one the information script returns: version, full screen, bounds,
    // slide width, slide height, show type. The bounds are given as left, top, width and height.
    return Value::array({Value(version), Value(true),
        Value::array({Value(std::int64_t(bounds.minX())), Value(std::int64_t(bounds.minY())),
            Value(std::int64_t(bounds.width())), Value(std::int64_t(bounds.height()))}),
        Value(std::int64_t(slide.width)), Value(std::int64_t(slide.height)), Value(showCode)});
}

// Stands between the manager and the system. Actions are written to the journal in the order they
// happen, while the queries answer from public fields that a test can change in the middle of a
// sequence.
class FakeSlideshowServices : public ZAMSlideshowServices {
public:
    FakeSlideshowServices(shell_test::Journal& journal, ZAMPreferenceManager& preferences)
        : m_journal(journal), m_preferences(preferences)
    {
    }

    std::int32_t currentZAMMode() const override { return mode; }
    int penMode() const override { return pen; }
    void setPenMode(int value) override
    {
        // The value is stored as well as noted, because the manager reads the mode back to save it
        // and restore it later.
        pen = value;
        note("penMode " + std::to_string(value));
    }
    void setMouseMode() override
    {
        // Sets the mode directly rather than through setPenMode, so the journal gets one entry and
        // "penMode" entries stand for explicit changes only.
        pen = 0;
        note("mouseMode");
    }
    void setToolBarMouseMode(bool value) override { note(std::string("toolBarMouseMode ") + (value ? "YES" : "NO")); }
    void hideAllWindows() override { note("hideAllWindows"); }
    void showAllWindows() override { note("showAllWindows"); }
    void switchZAMMode(std::int32_t value) override { note("switchZAMMode " + std::to_string(value)); }
    void forceActivateZAM() override { note("forceActivateZAM"); }
    bool isDocumentWindowMiniaturized() const override { return miniaturized; }
    void deminiaturizeDocumentWindow() override { note("deminiaturize"); }
    void setDontMoveCursor(bool value) override { note(std::string("dontMoveCursor ") + (value ? "YES" : "NO")); }
    ZAMPreferenceManager& preferences() const override { return m_preferences; }
    Rect targetFrame() const override { return Rect(0, 0, 1920, 1080); }
    // This and the tool tip call below do nothing and leave no entry, so the journal comparisons
    // need not allow for them.
    void moveInsideScreenIfNeeds(platform::Window&) const override {}
    void hideToolTips() override {}
    std::optional<std::string> frontmostBundleIdentifier() const override { return frontmost; }
    // Hands out the runner the test holds, so answers queued at any time reach the manager and the
    // scripts it ran can be counted.
    std::shared_ptr<platform::ScriptRunner> makeScriptRunner() override { return runner; }
    void sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags) override
    {
        // Only the key going down is noted, so one key stroke is one entry. Any flag at all shows
        // as " cmd".
        if (down)
            note("key " + std::to_string(keyCode) + (flags ? " cmd" : ""));
    }
    void postMouseEvent(platform::MouseEventType type, Point at) override
    {
        // Indexed by the event type's number, so the names must stay in the order of the
        // platform's enumeration.
        static const char* const kNames[] = {"move", "down", "up", "rightDown", "rightUp", "drag", "rightDrag"};
        note(std::string(kNames[static_cast<int>(type)]) + " " + std::to_string(int(at.x)) + "," +
            std::to_string(int(at.y)));
    }
    // An odd place that no sequence passes through, so "move 7,8" in the journal can only be the
    // cursor being put back.
    Point cursorLocation() const override { return Point(7, 8); }
    Rect mainDisplayBounds() const override { return Rect(0, 0, 1920, 1080); }

    std::int32_t mode = 0;
    int pen = 2;
    bool miniaturized = false;
    std::optional<std::string> frontmost = std::string("com.microsoft.PowerPoint");
    std::shared_ptr<FakeScriptRunner> runner = std::make_shared<FakeScriptRunner>();

private:
    void note(const std::string& entry) { m_journal.note("ss " + entry); }
    shell_test::Journal& m_journal;
    ZAMPreferenceManager& m_preferences;
};

class ZAMSlideshowTest : public WindowKitTest {
protected:
    // Sets the three preferences the tool bar reads: tool 0 shows the bar, size 1 is the full one,
    // and the position (0, 0) counts as no saved place, which gives the default corner.
    void SetUp() override
    {
        WindowKitTest::SetUp();
        preferences->setSlideshowTool(0);
        preferences->setOfficeToolBarSizeImmediateSave(1, false);
        preferences->setOfficeToolBarPositionImmediateSave(Point(0, 0), false);
        services = std::make_shared<FakeSlideshowServices>(journal, *preferences);
    }
    void TearDown() override
    {
        // The manager goes first because it works on the preferences and services of the fixture.
        manager.reset();
        WindowKitTest::TearDown();
    }
    // Builds a fresh manager in place of an earlier one, with no presentation running and the pen
    // menu not yet primed.
    ZAMSlideshowManager& make()
    {
        manager = std::make_unique<ZAMSlideshowManager>(services);
        return *manager;
    }
    FakeScriptRunner& runner() { return *services->runner; }
    // A running show of the version, whose slide-number query answers 3 from now on.
    void presenting(const std::string& version, Rect bounds = Rect(0, 0, 1920, 1080), Size slide = Size(1024, 768))
    {
        // Sticky answers let the show be queried any number of times. Calling presenting again
        // replaces them, which is how a test changes the version in mid-show.
        runner().sticky[kZAMSlideNumberScript] = answer(Value(std::int64_t(3)));
        runner().sticky[kZAMPowerPointInfoScript] = answer(information(version, bounds, slide));
        runner().sticky[kZAMPresenterViewScript] = answer(Value::array({Value(false)}));
    }
    std::vector<std::string> entries() const { return entriesStartingWith("ss "); }
    // Journal entries from the index on.
    std::vector<std::string> entriesFrom(std::size_t from) const
    {
        const std::vector<std::string> all = entries();
        // The start is held to the list's size, so an index past the end gives an empty list
        // instead of an invalid range.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
    // Makes the journal entries for plain key strokes, one for each code and without the command
    // flag.
    static std::vector<std::string> keys(std::initializer_list<int> codes)
    {
        std::vector<std::string> made;
        for (int code : codes)
            made.push_back("ss key " + std::to_string(code));
        return made;
    }

    std::shared_ptr<FakeSlideshowServices> services;
    std::unique_ptr<ZAMSlideshowManager> manager;
};

TEST_F(ZAMSlideshowTest, TheScriptsArriveByteForByte)
{
    // The text is compared whole, with its tabs, spaces and line ends. It is also the key under
    // which the fake runner finds its answers, so a changed script would go unanswered in the
    // other tests.
    EXPECT_STREQ(kZAMSlideNumberScript,
        "set slideNo to -1\nwith timeout of 3 seconds\ntell application \"Microsoft PowerPoint\"\n"
        "\ttell active presentation to set currentSlide to slide (current show position of its slide show "
        "window's slide show view)\n\t\tif currentSlide is {} then\n\t\t\tset slideNo to -1\n\t\telse\n"
        "\t\t\tset slideNo to slide number of currentSlide\n\t\tend if\n\tend tell\nend timeout\nreturn slideNo\n");
    EXPECT_STREQ(kZAMPowerPointInfoScript,
        "tell application \"Microsoft PowerPoint\"\nwith timeout of 3 seconds\n\tset theVersion to version\n"
        "\tset isFullScreen to is full screen of slide show window of active presentation\n"
        "\tset theBounds to bounds of slide show window of active presentation\n"
        "\tset theWidth to width of slide master of active presentation\n"
        "\tset theHeight to height of slide master of active presentation\n"
        "\tset showType to show type of slide show settings of active presentation\nend timeout\nend tell\n"
        "return {theVersion, isFullScreen, theBounds, theWidth, theHeight, showType}");
    EXPECT_STREQ(kZAMPresenterViewScript,
        "tell application \"Microsoft PowerPoint\"\nwith timeout of 3 seconds\n"
        "\tset isPresenterMode to active of presenter view window \"Microsoft PowerPoint\"\nend timeout\nend tell\n"
        "return {isPresenterMode}");
    EXPECT_STREQ(kZAMPointerColorScript,
        "tell application \"Microsoft PowerPoint\"\nwith timeout of 3 seconds\n"
        "  set theWindow to run slide show slide show settings of active presentation\n"
        "  set theView to slide show view of theWindow\n  set rgbcolor to pointer color of theView\nend timeout\n"
        "end tell\nreturn rgbcolor");
    // The three colour parts go into the braces as plain decimal numbers from 0 to 255.
    EXPECT_EQ(ZAMPenColorScript(255, 0, 128),
        "tell application \"Microsoft PowerPoint\"\nwith timeout of 3 seconds\n"
        "\tset theWindow to run slide show slide show settings of active presentation\n"
        "\tset theView to slide show view of theWindow\n\tset pointer type of theView to slide show pointer pen\n"
        "\tset pointer color of theView to {255, 0, 128}\nend timeout\nend tell");
}

TEST_F(ZAMSlideshowTest, TheInformationQueryTakesSixItemsAndTheRememberedAnswerOnATimeOut)
{
    make();
    ZAMPowerPointInfo& info = manager->powerPointInfo();
    std::optional<std::string> version;
    bool full = false;
    Rect bounds;
    Size slide;
    std::int32_t type = -1;
    presenting("16.8.2", Rect(10, 20, 1280, 720), Size(960, 540));
    ASSERT_TRUE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    EXPECT_EQ(version, "16.8.2");
    EXPECT_TRUE(full);
    EXPECT_EQ(bounds, Rect(10, 20, 1280, 720));
    EXPECT_EQ(slide, Size(960, 540));
    // The show code 0xD50001 of the information answer is reported as type 1.
    EXPECT_EQ(type, 1);

    // A time-out of the slide number answers the remembered information.
    runner().answers[kZAMSlideNumberScript].push_back(timedOut());
    // The version and type are wiped first, so the values checked below must have been written by
    // this call and not left over from the one before.
    version.reset();
    type = -1;
    ASSERT_TRUE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    EXPECT_EQ(version, "16.8.2");
    EXPECT_EQ(type, 1);
    // So does a time-out of the information script.
    runner().answers[kZAMPowerPointInfoScript].push_back(timedOut());
    EXPECT_TRUE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    // The presenter view gives 4.
    runner().answers[kZAMPresenterViewScript].push_back(answer(Value::array({Value(true)})));
    ASSERT_TRUE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    // The information still says type 1; the presenter view overrides it.
    EXPECT_EQ(type, 4);

    // Five items are refused; so is a slide number of -1, which also forgets the answer.
    Value five = information("16.8.2");
    // Works on a copy of the items and drops the last, the show type. The other five are still
    // valid, so the count alone causes the refusal.
    Value::Array items = *five.asArray();
    items.pop_back();
    runner().answers[kZAMPowerPointInfoScript].push_back(answer(Value(items)));
    EXPECT_FALSE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    runner().answers[kZAMSlideNumberScript].push_back(answer(Value(std::int64_t(-1))));
    EXPECT_FALSE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    // The same time-out succeeded above from the remembered answer. It fails now, which shows that
    // the -1 just before cleared the memory.
    runner().answers[kZAMSlideNumberScript].push_back(timedOut());
    EXPECT_FALSE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));

    // Not frontmost: nothing is run.
    services->frontmost = std::string("org.example.Other");
    // The number of scripts run must stay the same: the frontmost program is checked before the
    // first script is sent.
    const std::size_t ran = runner().ran.size();
    EXPECT_FALSE(info.getPowerPointInfoVersion(&version, &full, &bounds, &slide, &type));
    EXPECT_EQ(runner().ran.size(), ran);
}

TEST(ZAMSlideshowVersions, OnlyTheFirstTwoNumbersCompare)
{
    const struct {
        const char* version;
        const char* target;
        // The parts compare as numbers, not text, so 16.10 is above 16.9, and 16.9.5 equals 16.9.0
        // because the third part is ignored. A bare "16" is not less than 16.9.0 either.
        bool less;
    } cases[] = {{"16.8.2", "16.9.0", true}, {"16.9.5", "16.9.0", false}, {"16.10", "16.9.0", false},
        {"15.41", "16.0.0", true}, {"16", "16.9.0", false}, {"12.3", "16.0.0", true}, {"17.0", "16.9", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ZAMSlideshowManager::isLessThanVersion(c.version, c.target), c.less) << c.version;
}

TEST(ZAMSlideshowPenControl, ThePenControlLiesAboveTheShownSlidesBottomLeft)
{
    // The slide is fitted into the screen: min(1920 / 1024, 1080 / 768) = 1.40625 makes it 1440
    // wide, leaving 240 on each side. The control lies 50 in and 20 up from its bottom left: 240 +
    // 50 = 290 and 1080 - 20 = 1060.
    EXPECT_EQ(ZAMPenControlLocation(Rect(0, 0, 1920, 1080), Size(1024, 768)), Point(290, 1060));
    // Here the bars are above and below: the scale 0.64 gives a height of 576 and a margin of 96,
    // so the slide ends at 672 and the control lies at 672 - 20 = 652.
    EXPECT_EQ(ZAMPenControlLocation(Rect(0, 0, 1024, 768), Size(1600, 900)), Point(50, 652));
}

TEST_F(ZAMSlideshowTest, PenColourSequencesFollowTheVersion)
{
    const std::vector<std::string> tail {"ss move 290,1060", "ss down 290,1060", "ss up 290,1060"};
    // The 125s after the second 124 count out the colour: two of them for index 2. The strokes
    // before lead to the colour list.
    const std::vector<std::string> older = keys({124, 125, 125, 125, 125, 124, 125, 125, 36});
    std::vector<std::string> newer = keys({124});
    // The newer menu is reached with fifteen 125s and a single 126, in place of the four 125s of
    // the older one; the colour is then counted in the same way.
    newer.insert(newer.end(), 15, "ss key 125");
    const std::vector<std::string> rest = keys({126, 124, 125, 125, 36});
    newer.insert(newer.end(), rest.begin(), rest.end());
    // The version decides two things separately: Command-A is sent from 15 on, while the longer
    // menu path starts at 16.9. So 15.41 and 16.8.2 have the first without the second.
    const struct {
        const char* version;
        bool commandA;
        const std::vector<std::string>* menu;
    } cases[] = {{"14.1", false, &older}, {"15.41", true, &older}, {"16.8.2", true, &older}, {"16.9.0", true, &newer},
        {"16.10", true, &newer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        make();
        presenting(c.version);
        manager->slideshowDidStart();
        // The first change of the show primes the menu; the second is measured.
        manager->setColor(Color::slideshowColorWithIndex(2), 2);
        // Long enough on the virtual clock for the priming and the whole first sequence to end, so
        // that none of its entries fall after the index taken next.
        advance(5000ms);
        const std::size_t from = entries().size();
        bool done = false;
        manager->setColor(Color::slideshowColorWithIndex(2), 2, [&] { done = true; });
        std::vector<std::string> expected {"ss mouseMode", "ss dontMoveCursor YES"};
        if (c.commandA) {
            // Command-A, then 50 ms before the pen control is clicked.
            expected.push_back("ss key 0 cmd");
            EXPECT_THAT(entriesFrom(from), ElementsAreArray(expected));
            advance(50ms);
        }
        // The callback must wait for the whole sequence; at this point the menu has not been
        // worked through.
        EXPECT_FALSE(done);
        expected.insert(expected.end(), tail.begin(), tail.end());
        // The click itself needs no further wait: at once for 14.1, and as soon as the 50 ms are
        // over for the others.
        EXPECT_THAT(entriesFrom(from), ElementsAreArray(expected));
        advance(300ms);
        expected.insert(expected.end(), c.menu->begin(), c.menu->end());
        // The cursor returns to where it was, its block is lifted, and the pen mode comes last.
        // That mode is 0 because the start of the show had already switched to the mouse.
        expected.insert(expected.end(), {"ss move 7,8", "ss dontMoveCursor NO", "ss penMode 0"});
        EXPECT_THAT(entriesFrom(from), ElementsAreArray(expected));
        EXPECT_TRUE(done);
        // Each version gets its own manager and show, so the first change in the next round primes
        // again.
        manager.reset();
    }
}

TEST_F(ZAMSlideshowTest, TheFirstChangeOfAShowPrimesTheMenuOnceAndIndexZeroSendsNoDown)
{
    make();
    // Version 14.1 sends no Command-A, so the priming entries follow the two opening ones
    // directly.
    presenting("14.1");
    manager->slideshowDidStart();
    // Set after the start, which has switched the pen to 0. The final "penMode 1" then shows that
    // the colour change saved the mode itself.
    services->pen = 1;
    const std::size_t from = entries().size();
    manager->setColor(Color::slideshowColorWithIndex(0), 0);
    advance(10000ms);
    // Priming clicks the control without a move before it, then goes 100 to the right: 290 + 100 =
    // 390. The steps down begin there.
    std::vector<std::string> expected {
        "ss mouseMode", "ss dontMoveCursor YES", "ss down 290,1060", "ss up 290,1060", "ss move 390,1060"};
    // Six moves of one row each, from 1061 to 1066.
    for (int y = 1061; y <= 1066; ++y)
        expected.push_back("ss move 390," + std::to_string(y > 1079 ? 1079 : y));
    // Moves go on 5 apart until past the display's height (clamped to its last row).
    for (int y = 1071; y <= 1081; y += 5) {
        expected.push_back("ss move 390," + std::to_string(std::min(y, 1079)));
    }
    // Key 53 ends the priming; the ordinary sequence follows from the move to the control.
    expected.push_back("ss key 53");
    expected.insert(expected.end(), {"ss move 290,1060", "ss down 290,1060", "ss up 290,1060"});
    // Colour index 0 has no 125 between the second 124 and the closing 36.
    const std::vector<std::string> menu = keys({124, 125, 125, 125, 125, 124, 36});
    expected.insert(expected.end(), menu.begin(), menu.end());
    expected.insert(expected.end(), {"ss move 7,8", "ss dontMoveCursor NO", "ss penMode 1"});
    EXPECT_THAT(entriesFrom(from), ElementsAreArray(expected));

    // The second change of the same show does not prime again.
    const std::size_t second = entries().size();
    manager->setColor(Color::slideshowColorWithIndex(0), 0);
    advance(10000ms);
    // The third entry, after mouse mode and the cursor block, tells the two cases apart: priming
    // would begin with "down" here.
    EXPECT_EQ(entriesFrom(second)[2], "ss move 290,1060");
}

TEST_F(ZAMSlideshowTest, AFrontmostChangeMidSequenceStopsItAndRestoresPenModeAndCursor)
{
    make();
    presenting("16.10");
    manager->slideshowDidStart();
    // A mode other than 0 makes the restore visible, since the sequence itself switches to the
    // mouse.
    services->pen = 2;
    manager->setColor(Color::slideshowColorWithIndex(1), 1);
    advance(150ms); // past the priming click and its first moves
    services->frontmost = std::string("org.example.Other");
    // Lets every step still waiting come due, so a sequence that did not stop would show its later
    // entries.
    advance(10000ms);
    const std::vector<std::string> all = entries();
    // Key 53 closes the priming, so its absence shows that the sequence broke off before that
    // point.
    EXPECT_EQ(std::count(all.begin(), all.end(), "ss key 53"), 0);
    EXPECT_EQ(all.back(), "ss penMode 2");
    // The cursor block is lifted before the pen mode comes back, the same order as at a normal
    // end.
    EXPECT_EQ(all[all.size() - 2], "ss dontMoveCursor NO");
    EXPECT_FALSE(manager->isApplyingColor());
}

TEST_F(ZAMSlideshowTest, NoColourChangeWithoutAFullScreenShowOfTypeOne)
{
    make();
    manager->slideshowDidStart();
    const std::size_t from = entries().size();
    int done = 0;
    // No answer is set up yet, so the show's information cannot be read and the change is refused.
    manager->setColor(Color::slideshowColorWithIndex(1), 1, [&] { ++done; });
    runner().sticky[kZAMSlideNumberScript] = answer(Value(std::int64_t(3)));
    runner().sticky[kZAMPowerPointInfoScript] =
        answer(information("16.10", Rect(0, 0, 1920, 1080), Size(4, 3), 0xD50002));
    manager->setColor(Color::slideshowColorWithIndex(1), 1, [&] { ++done; });
    // A refusal leaves no trace: not even the switch to the mouse or the cursor block may happen
    // first.
    EXPECT_TRUE(entriesFrom(from).empty());
    // The callback runs for a refused change too, so a caller waiting for it is not left hanging.
    EXPECT_EQ(done, 2);
    // This system's runner answers nothing and nothing is frontmost: no version and no colour.
    class SystemServices : public FakeSlideshowServices {
    public:
        using FakeSlideshowServices::FakeSlideshowServices;
        std::optional<std::string> frontmostBundleIdentifier() const override
        {
            // The qualified call goes past the fake to the base class's own version; the other
            // services stay faked.
            return ZAMSlideshowServices::frontmostBundleIdentifier();
        }
        std::shared_ptr<platform::ScriptRunner> makeScriptRunner() override
        {
            return ZAMSlideshowServices::makeScriptRunner();
        }
    };
    // A second manager beside the fixture's, built on the system answers. Both queries must come
    // back empty rather than fail.
    ZAMSlideshowManager system(std::make_shared<SystemServices>(journal, *preferences));
    system.slideshowDidStart();
    EXPECT_FALSE(system.getPowerPointVersionString());
    EXPECT_FALSE(system.color());
}

TEST_F(ZAMSlideshowTest, BeginAndEndReportsShowTheToolBarAndKeepTheFirstSavedPenMode)
{
    make();
    services->pen = 1;
    manager->slideshowDidStart();
    EXPECT_TRUE(manager->isPresentation());
    EXPECT_TRUE(manager->slideshowToolBarController().window().window().isVisible());
    services->pen = 0;
    // A second start report during the same show. By now the mode is 0, and saving it again would
    // lose the 1 to return to; the journal below shows that nothing else is repeated either.
    manager->slideshowDidStart();
    EXPECT_EQ(manager->savePenMode(), 1);
    EXPECT_THAT(entries(), ElementsAre("ss mouseMode", "ss hideAllWindows"));
    manager->slideshowDidEnd();
    EXPECT_FALSE(manager->isPresentation());
    EXPECT_FALSE(manager->slideshowToolBarController().window().window().isVisible());
    EXPECT_THAT(entries(), ElementsAre("ss mouseMode", "ss hideAllWindows", "ss penMode 1", "ss showAllWindows"));
    manager->slideshowDidEnd();
    // An end report without a running show adds nothing, so the saved mode is not applied twice.
    EXPECT_EQ(entries().size(), 4u);

    // Without the tool bar, in the whiteboard window: mouse mode; in other modes only the flag.
    preferences->setSlideshowTool(1);
    services->mode = 2;
    manager->slideshowDidStart();
    EXPECT_THAT(entriesFrom(4), ElementsAre("ss switchZAMMode 3", "ss toolBarMouseMode YES"));
    // In the whiteboard case the end leaves no entry: the four from before and the two of the
    // start are the six counted at the close of the test.
    manager->slideshowDidEnd();
    services->mode = 0;
    manager->slideshowDidStart();
    EXPECT_TRUE(manager->isPresentation());
    EXPECT_EQ(entries().size(), 6u);
}

TEST_F(ZAMSlideshowTest, PointerCommandsNeedThePresentingFrontmostProgramButPageKeysDoNot)
{
    make();
    ZAMSlideshowToolBarController& bar = manager->slideshowToolBarController();
    // The frontmost program is already the right one here, but no show has been reported, so this
    // button sends nothing while the next three do.
    bar.selectCursorButton();
    bar.selectPageUpButton();
    bar.selectPageDownButton();
    bar.selectExitButton();
    EXPECT_THAT(entries(), ElementsAre("ss key 116", "ss key 121", "ss key 53"));
    manager->slideshowDidStart();
    const std::size_t from = entries().size();
    bar.selectCursorButton();
    bar.selectPenButton();
    bar.selectClearButton();
    // The three pointer buttons each send one stroke now; only the clear button's goes without the
    // command flag.
    EXPECT_THAT(entriesFrom(from), ElementsAre("ss key 0 cmd", "ss key 35 cmd", "ss key 14"));
}

TEST_F(ZAMSlideshowTest, ThePointerColourIsReadFromTheDescription)
{
    make();
    manager->slideshowDidStart();
    // The value is an empty array on purpose: the numbers can come only from the description text.
    runner().sticky[kZAMPointerColorScript] = answer(Value::array({}), "<NSAppleEventDescriptor: [ 255, 0, 0 ]>");
    const std::optional<Color> red = manager->color();
    ASSERT_TRUE(red);
    EXPECT_EQ(Color::indexWithSlideshowColor(*red), 2);
    // The same numbers without the descriptor text around them are not accepted, so no colour is
    // returned.
    runner().sticky[kZAMPointerColorScript] = answer(Value::array({}), "[ 255, 0, 0 ]");
    EXPECT_FALSE(manager->color());
}

TEST_F(ZAMSlideshowTest, TheToolBarOpensAtTheBottomRightOrItsSavedPlaceHeldInsideTheScreen)
{
    make();
    ZAMSlideshowToolBarController& bar = manager->slideshowToolBarController();
    bar.showSlideshowToolBar();
    // With no saved place the bar keeps 20 from the right and bottom edges: 1920 - 310 - 20 =
    // 1590.
    EXPECT_EQ(bar.window().frame(), Rect(1590, 20, 310, 40));
    preferences->setOfficeToolBarSizeImmediateSave(0, false);
    bar.showSlideshowToolBar();
    // The small bar is 154 wide and keeps the same margin, so it starts further right: 1920 - 154
    // - 20 = 1746.
    EXPECT_EQ(bar.window().frame(), Rect(1746, 20, 154, 40));
    EXPECT_TRUE(bar.button(ZAMSlideshowToolBarController::kColor).isHidden());
    EXPECT_EQ(bar.button(ZAMSlideshowToolBarController::kResize).frame(), Rect(90, 4, 20, 32));
    EXPECT_EQ(bar.button(ZAMSlideshowToolBarController::kExit).frame(), Rect(110, 16, 32, 20));

    // Back to the full size, as the positions below are worked out for a width of 310.
    preferences->setOfficeToolBarSizeImmediateSave(1, false);
    const struct {
        Point saved;
        // A saved place is held inside the screen on each axis by itself: x -50 becomes 0, and y
        // 1070 becomes 1080 - 40 = 1040.
        Point origin;
    } places[] = {{Point(-50, 900), Point(0, 900)}, {Point(100, 1070), Point(100, 1040)}};
    for (const auto& place : places) {
        preferences->setOfficeToolBarPositionImmediateSave(place.saved, false);
        bar.showSlideshowToolBar();
        EXPECT_EQ(bar.window().frame().origin, place.origin);
    }
    // Closing keeps the place.
    bar.window().setFrameOrigin(Point(300, 400));
    bar.closeSlideshowToolBar();
    EXPECT_EQ(preferences->officeToolBarPosition(), Point(300, 400));

    // Codes 0 to 2 end the bar at the spot, 3 begins it there.
    for (unsigned code : {0u, 1u, 2u}) {
        bar.showSlideshowToolBarWithLocation(code, Point(1000, 5));
        // The right edge goes to the given x: 1000 - 310 = 690. The y of 5 is not used; the bar
        // takes 400 from its saved place.
        EXPECT_EQ(bar.window().frame().origin, Point(690, 400));
    }
    bar.showSlideshowToolBarWithLocation(3, Point(1000, 5));
    EXPECT_EQ(bar.window().frame().origin, Point(1000, 400));
    bar.showSlideshowToolBarWithLocation(3, Point(1800, 5));
    // Beginning at 1800 the bar would reach 2110, so it is held at 1920 - 310 = 1610.
    EXPECT_EQ(bar.window().frame().origin, Point(1610, 400));
}

TEST_F(ZAMSlideshowTest, ChoosingTheCurrentSizeWritesNothing)
{
    make();
    ZAMSlideshowToolBarController& bar = manager->slideshowToolBarController();
    // Reads the settings file as raw bytes, so any rewrite that changes the content shows. A file
    // that cannot be opened reads as empty text.
    const auto settingsFile = [&] {
        std::ifstream file(ZAMUserDefaults::settingsPathInHome(home()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string before = settingsFile();
    // Size 1 is already set. The width and the check mark are still brought up to date, but the
    // file stays as it was.
    bar.selectFullMenuItem();
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(bar.window().frame().width(), 310);
    EXPECT_TRUE(bar.resizeMenu().actions()[1]->isChecked());
    // A real change: the preference, the file, the width and the check mark all have to follow.
    bar.selectSimpleMenuItem();
    EXPECT_EQ(preferences->officeToolBarSize(), 0);
    EXPECT_NE(settingsFile(), before);
    EXPECT_EQ(bar.window().frame().width(), 154);
    EXPECT_TRUE(bar.resizeMenu().actions()[0]->isChecked());
}

TEST_F(ZAMSlideshowTest, TheColourPanelHangsBelowTheButtonAndSelectsForOlderVersionsOnly)
{
    make();
    ZAMSlideshowToolBarController& bar = manager->slideshowToolBarController();
    bar.showSlideshowToolBar();
    manager->slideshowDidStart();
    presenting("15.41");
    // Blue, which the panel below must show as its fifth row, since 15.41 is old enough for the
    // pointer colour to be shown.
    runner().sticky[kZAMPointerColorScript] = answer(Value::array({}), "<NSAppleEventDescriptor: [ 0, 0, 255 ]>");
    bar.selectColorButton();
    ZAMSlideshowColorPanelController& panel = bar.colorPanel();
    EXPECT_TRUE(panel.isVisible());
    // Below the colour button; the bar is at y 20, too low for it: above the button.
    EXPECT_EQ(panel.window().frame().origin, Point(1590 + 168, 20 + 4 + 32));
    EXPECT_EQ(panel.colorMatrix().selectedCell(), panel.colorMatrix().cellAtRowColumn(4, 0));
    // A second press of the same button hides the panel again.
    bar.selectColorButton();
    EXPECT_FALSE(panel.isVisible());

    // High enough for the panel to hang under the button: 800 + 4 - 240 = 564.
    bar.window().setFrameOrigin(Point(1590, 800));
    // Only the version changes; the pointer colour script would still answer blue. The missing
    // selection therefore comes from the version.
    presenting("16.10");
    bar.selectColorButton();
    EXPECT_EQ(panel.window().frame().origin, Point(1590 + 168, 800 + 4 - 240));
    EXPECT_EQ(panel.colorMatrix().selectedCell(), nullptr);
}

} // namespace
