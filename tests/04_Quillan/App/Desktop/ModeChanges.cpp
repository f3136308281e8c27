// Mode changes through the tool bar's mode menu as a user makes them: after every change the tool bar of the
// mode in force shows, with that mode's buttons.

#include "DesktopTest.h"

namespace {

// Rounds of the road and its reverse at each pace.
constexpr int kModeChangeRounds = 20;

// The button set the bar shows: the one whose buttons are exactly the bar's shown buttons; none when no set is.
std::optional<ZAMToolBarLayout::ButtonSet> shownButtonSet(const ZAMToolBarWindowController& bar)
{
    using namespace ZAMToolBarLayout;
    for (int set = 0; set < kSetCount; ++set) {
        const std::vector<Control> wanted = visibleButtons(static_cast<ButtonSet>(set));
        bool same = true;
        for (int control = 0; control < kControlCount && same; ++control) {
            const ZAMButton* button = bar.button(static_cast<Control>(control));
            if (!button)
                continue;
            const bool listed = std::find(wanted.begin(), wanted.end(), control) != wanted.end();
            same = listed == !button->isHidden();
        }
        if (same)
            return static_cast<ButtonSet>(set);
    }
    return std::nullopt;
}

const char* modeName(int mode)
{
    switch (mode) {
    case 0: return "annotation";
    case 1: return "full-screen whiteboard";
    case 2: return "whiteboard window";
    case 3: return "mouse";
    default: return "none";
    }
}

} // namespace

std::string DesktopTest::toolBarOfModeInForce()
{
    ZAMToolBarWindowController& bar = toolBar();
    const platform::Window& window = *bar.window();
    const int mode = QuillanApplicationClass::currentZAMMode();
    const ZAMToolBarLayout::ButtonSet wanted =
        ZAMToolBarLayout::buttonSetForMode(mode, mode == 1 || mode == 2 ? bar.whiteboardToolBarSizeType() : 0);
    const std::optional<ZAMToolBarLayout::ButtonSet> shown = shownButtonSet(bar);
    std::ostringstream wrong;
    if (shown != wanted)
        wrong << "the bar shows set " << (shown ? std::to_string(*shown) : "none") << ", not " << wanted << "; ";
    if (!window.isVisible())
        wrong << "the bar is ordered out; ";
    const std::uint32_t id = nativeId(window);
    if (const std::string state = xProperty(id, "WM_STATE"); desktopName() != "none" && state != "Normal")
        wrong << "its WM_STATE is '" << state << "'; ";
    if (!otherClient().isViewable(id))
        wrong << "the X server does not show it; ";
    else if (!windowShownOnScreen(window))
        wrong << "the screen does not show it drawn; ";
    if (const std::string text = wrong.str(); !text.empty())
        return std::string("in ") + modeName(mode) + " mode the tool bar (window " + std::to_string(id) + "): " + text;
    return {};
}

void DesktopTest::modeChangesAtAHandsPace()
{
    modeChanges(Pace::Hand);
}

void DesktopTest::modeChangesAsFastAsTheWindowsShow()
{
    modeChanges(Pace::Quick);
}

void DesktopTest::modeChanges(Pace pace)
{
    // In annotation a stroke, then round after round through the mode button's menu: the whiteboard, mouse mode, the
    // whiteboard again and annotation. Each row is clicked once the menu shows and takes a choice; the next change
    // begins once the tool bar of the mode chosen shows.
    enterMode(0);
    dragAlongRow(300, 350, 650);
    ZAMButton& modeButton = *toolBar().button(ZAMToolBarLayout::kModeButton);
    const auto choose = [&](ZAMSubPanelMenuButton& (ZAMModeMenuWindowController::*row)() const, int mode) {
        SCOPED_TRACE(std::string("to ") + modeName(mode));
        ASSERT_TRUE(clickUntil([&] { return middleOnRoot(modeButton); }, [] { return shownModeMenu() != nullptr; },
            nativeId(*toolBar().window()), "the mode button", pace))
            << "the mode menu opens";
        // The menu takes a choice once its showing is half a second old (a release before is the release of the
        // press that opened it).
        QElapsedTimer seen;
        seen.start();
        ZAMModeMenuWindowController* menu = shownModeMenu();
        platform::Window& menuWindow = menu->window().window();
        ASSERT_TRUE(waitUntil([&] {
            return menuWindow.isVisible() && shownOnScreen(*menuWindow.widget()) &&
                seen.elapsed() > ZAMMenuWindowController::kReleaseDelay.count();
        })) << "the mode menu shows drawn";
        ASSERT_TRUE(clickUntil([&] { return middleOnRoot((menu->*row)()); },
            [&] { return QuillanApplicationClass::currentZAMMode() == mode; }, nativeId(menuWindow), "the mode menu",
            pace))
            << "its row of " << modeName(mode) << " is taken; the mode is "
            << modeName(QuillanApplicationClass::currentZAMMode());
        std::string wrong;
        const bool shows = waitUntil([&] { return (wrong = toolBarOfModeInForce()).empty(); });
        if (!shows)
            keepScreen("mode-change-without-its-bar");
        ASSERT_TRUE(shows) << wrong;
    };
    using Menu = ZAMModeMenuWindowController;
    for (int round = 0; round < kModeChangeRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& [row, mode] : {std::pair {&Menu::whiteboardButton, 1}, std::pair {&Menu::mouseButton, 3},
                 std::pair {&Menu::whiteboardButton, 1}, std::pair {&Menu::annotationButton, 0}}) {
            choose(row, mode);
            if (HasFatalFailure())
                return;
        }
    }
    keepScreen(pace == Pace::Hand ? "mode-changes-at-a-hands-pace" : "mode-changes-as-fast-as-the-windows-show");
}
