// Round trips through the modes leave every window of ours where it stood, and a click on the mouse bar right
// after mouse mode came counts the first time.

#include "DesktopTest.h"

namespace {

// 20 rounds without a compositing manager (Xvfb alone, openbox alone), where first clicks went uncounted and the
// tool bar moved a point a trip; with one as many as the window manager's timing steps take (2, or as
// QUILLAN_SMOKE_REPEATS says).
int rounds()
{
    return desktopComposites() ? repeats() : 20;
}

// A window of ours the X server shows, and where: by class and level, its id and its geometry in the root window.
struct ShownWindow {
    std::string name;
    std::uint32_t id = 0;
    QRect geometry;
};

// Every window of ours shown now, but the ones that come and go or follow the pointer (menus, notices, tool tips,
// the pens' cursors), as the X server has it.
std::vector<ShownWindow> windowsOnTheServer()
{
    using platform::WindowRole;
    std::vector<ShownWindow> shown;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        const WindowRole role = window->role();
        if (!window->isVisible() || role == WindowRole::Menu || role == WindowRole::Notification ||
            role == WindowRole::ToolTip || role == WindowRole::Cursor)
            continue;
        const std::uint32_t id = nativeId(*window);
        shown.push_back({window->className() + "/" + std::to_string(window->level()), id, xGeometry(id)});
    }
    return shown;
}

std::string geometryText(const QRect& geometry)
{
    return std::to_string(geometry.width()) + "x" + std::to_string(geometry.height()) + "+" +
        std::to_string(geometry.x()) + "+" + std::to_string(geometry.y());
}

// The windows of `before` that stand elsewhere on the X server now (those no longer shown left aside).
std::string movedSince(const std::vector<ShownWindow>& before)
{
    std::string moved;
    const auto ours = platform::WindowSystem::shared().windows();
    for (const ShownWindow& window : before) {
        const auto now =
            std::find_if(ours.begin(), ours.end(), [&](const auto& shown) { return nativeId(*shown) == window.id; });
        if (now == ours.end() || !(*now)->isVisible())
            continue;
        const QRect geometry = xGeometry(window.id);
        if (geometry != window.geometry)
            moved += window.name + " " + geometryText(window.geometry) + " > " + geometryText(geometry) + "; ";
    }
    return moved;
}

} // namespace

void DesktopTest::modeRoundTripsKeepWindowsInPlace()
{
    // From annotation to mouse mode (its offer to clear the screen cancelled) and back, trip after trip: after each
    // trip every window of ours stands where it stood before the first, and in mouse mode the mouse bar where it
    // stood the first time, to the pixel at the X server.
    enterMode(0);
    const auto barOnTheServer = [] { return xGeometry(nativeId(*toolBar().window())); };
    const auto barSized = [&] {
        const QRect bar = barOnTheServer();
        return bar.size() == rootRect(toolBar().window()->frame()).size() ? std::optional(bar) : std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return barSized().has_value(); })) << "the annotation bar at the X server";
    const std::vector<ShownWindow> before = windowsOnTheServer();
    keepScreen("annotation-before-round-trips");
    std::string names;
    for (const ShownWindow& window : before)
        names += window.name + " " + geometryText(window.geometry) + "; ";
    ASSERT_TRUE(std::any_of(before.begin(), before.end(),
        [](const ShownWindow& window) { return window.id == nativeId(*toolBar().window()); }))
        << "the tool bar is not among the windows shown: " << names;
    std::optional<QRect> mouseBar;
    for (int trip = 0; trip < rounds(); ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip) + " of windows " + names);
        QuillanApplicationClass::switchZAMMode(3, nullptr);
        ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 3; })) << "mouse mode";
        answerAlert("mode-change-offer");
        if (HasFatalFailure())
            return;
        std::optional<QRect> bar;
        ASSERT_TRUE(waitUntil([&] { return (bar = barSized()).has_value(); })) << "the mouse bar at the X server";
        if (!mouseBar)
            mouseBar = bar;
        EXPECT_EQ(geometryText(*bar), geometryText(*mouseBar)) << "the mouse bar";
        QuillanApplicationClass::switchZAMMode(0, nullptr);
        ASSERT_TRUE(waitUntil([] { return QuillanApplicationClass::currentZAMMode() == 0; })) << "annotation";
        ASSERT_TRUE(waitUntil([&] { return barSized().has_value(); })) << "the annotation bar at the X server";
        std::string moved;
        ASSERT_TRUE(waitUntil([&] { return (moved = movedSince(before)).empty(); })) << "moved: " << moved;
    }
    expectToolBarOnTop("annotation after the round trips");
    keepScreen("annotation-after-round-trips");
}

void DesktopTest::mouseBarClickRightAfterMouseMode()
{
    // Round after round as a user goes: in annotation a stroke, the mode menu's Mouse row, the offer to clear the
    // screen cancelled, and right then one click on the mouse bar's mode button: its menu opens and stays open
    // until it takes a choice (half a second after it shows), and its Annotation row brings annotation back.
    enterMode(0);
    ZAMButton& modeButton = *toolBar().button(ZAMToolBarLayout::kModeButton);
    const auto menuShown = [] { return shownModeMenu() != nullptr; };
    const auto modeButtonPoint = [&] { return middleOnRoot(modeButton); };
    // The menu shown until it takes a choice; what was seen when it did not stay.
    const auto staysUntilItTakesAChoice = [&](std::string& seen) {
        QElapsedTimer shown;
        shown.start();
        waitUntil([&] {
            return !menuShown() ||
                shown.elapsed() > static_cast<qint64>(ZAMMenuWindowController::kReleaseDelay.count());
        });
        if (menuShown())
            return true;
        std::ostringstream what;
        what << "the menu closed " << shown.elapsed() << " ms after it was seen; the program is "
             << (QGuiApplication::applicationState() == Qt::ApplicationActive ? "active" : "inactive")
             << ", the keys go to " << focusName() << ", the X server's focus " << std::hex
             << platform::x11::inputFocus();
        seen = what.str();
        return false;
    };
    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(QuillanApplicationClass::currentZAMMode(), 0);
        dragAlongRow(300 + 20 * (round % 10), 350, 650);
        std::string seen;
        ASSERT_TRUE(clickUntil(modeButton, menuShown)) << "the mode menu opens in annotation";
        ASSERT_TRUE(staysUntilItTakesAChoice(seen)) << seen;
        ASSERT_TRUE(clickUntil(shownModeMenu()->mouseButton(), [] {
            return QuillanApplicationClass::currentZAMMode() == 3;
        })) << "its Mouse row";
        answerAlert("mode-change-offer");
        if (HasFatalFailure())
            return;
        // Right after: the mouse bar's mode button, pressed once for 0.12 s as a hand clicks.
        ASSERT_TRUE(waitUntil([&] { return pressGoesTo(modeButtonPoint(), nativeId(*toolBar().window())); }))
            << "the mouse bar takes no press at its mode button (" << windowNameAt(modeButtonPoint()) << " does)";
        const QPoint at = modeButtonPoint();
        m_input.postMouseEvent(MouseEventType::Moved, at.x(), at.y());
        m_input.postMouseEvent(MouseEventType::LeftDown, at.x(), at.y());
        handPause(120);
        m_input.postMouseEvent(MouseEventType::LeftUp, at.x(), at.y());
        ASSERT_TRUE(waitUntil(menuShown))
            << "the mouse bar's menu opens at the first click; the program is "
            << (QGuiApplication::applicationState() == Qt::ApplicationActive ? "active" : "inactive")
            << ", the keys go to " << focusName();
        if (round < 2)
            keepScreen("mouse-bar-menu-at-the-first-click");
        ASSERT_TRUE(staysUntilItTakesAChoice(seen)) << seen;
        ASSERT_TRUE(clickUntil(shownModeMenu()->annotationButton(), [] {
            return QuillanApplicationClass::currentZAMMode() == 0;
        })) << "its Annotation row";
    }
}
