#pragma once

// Virtual mice on the application shell under test (in-memory windows, one 1920 x 1080 screen,
// the virtual clock): an owner that keeps the mice and answers for their units, and pen-aware fake
// views and windows that write what they receive into one journal.

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ShellTestSupport.h"
#include "04_Quillan/CursorController/ZAMCursorWindow.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/ui/PenAwareNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mouse_test {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;
using Operation = ZAMVirtualHIDMouseObserving::Operation;

inline constexpr std::uint32_t kAllOperations = 0x7FFF;

inline std::string describe(Point point)
{
    std::ostringstream text;
    text << point.x << "," << point.y;
    return text.str();
}

inline std::string hex(std::uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// What a fake receiver does; shared by views and windows.
class FakeReceiver : public ZAMVirtualHIDMouseObserving {
public:
    FakeReceiver(std::string name, shell_test::Journal& journal) : m_name(std::move(name)), m_journal(journal) {}

    std::uint32_t answeredOperations() const override { return answered; }
    void penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier) override
    {
        note("leftDown", location, modifier);
        if (tracks)
            pen.startTracking(this);
    }
    void penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier) override
    {
        note("leftUp", location, modifier);
        if (pen.trackingTarget() == this)
            pen.endTracking();
    }
    void penRightDown(ZAMVirtualHIDMouse&, Point location, std::uint64_t modifier) override
    {
        note("rightDown", location, modifier);
    }
    void penRightUp(ZAMVirtualHIDMouse&, Point location, std::uint64_t modifier) override
    {
        note("rightUp", location, modifier);
    }
    void penMove(ZAMVirtualHIDMouse&, Point location, std::uint64_t modifier) override
    {
        note("move", location, modifier);
    }
    void penLeftDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t modifier) override
    {
        note("leftDrag", location, modifier);
    }
    void penRightDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t modifier) override
    {
        note("rightDrag", location, modifier);
    }
    std::optional<std::string> tooltipString(ZAMVirtualHIDMouse&, Point) override { return tooltip; }
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return arrow; }
    void penTargetDidChange(ZAMVirtualHIDMouse&, ZAMVirtualHIDMouseObserving* target) override
    {
        const auto* other = dynamic_cast<FakeReceiver*>(target);
        m_journal.note(m_name + ".targetDidChange:" + (other ? other->m_name : "none"));
    }
    void penRollover(ZAMVirtualHIDMouse&, Point) override { ++rollovers; }

    const std::string& name() const { return m_name; }

    std::uint32_t answered = kAllOperations;
    bool tracks = true;
    bool arrow = false;
    std::optional<std::string> tooltip;
    int rollovers = 0;

private:
    void note(const char* what, Point location, std::uint64_t modifier)
    {
        m_journal.note(m_name + "." + what + " " + describe(location) + (modifier ? " m" + hex(modifier) : ""));
    }

    std::string m_name;
    shell_test::Journal& m_journal;
};

// A pen-aware view: claims the locations inside its frame on the screen (or every location).
class FakeView : public platform::PenAwareNode, public FakeReceiver {
public:
    FakeView(std::string name, shell_test::Journal& journal, Rect frame) : FakeReceiver(std::move(name), journal)
    {
        setFrame(frame);
    }
    bool hitTestLocation(ZAMVirtualHIDMouse&, Point location) override
    {
        return claimsEverything || (window() && convertRectToScreen(bounds()).containsPoint(location));
    }
    bool claimsEverything = false;
};

// A pen-aware window object: claims the locations inside its window's frame.
class FakeWindow : public platform::WindowRepresentedObject, public FakeReceiver {
public:
    FakeWindow(std::string name, shell_test::Journal& journal, const std::shared_ptr<platform::Window>& window)
        : FakeReceiver(std::move(name), journal)
    {
        representWindow(window);
    }
    bool hitTestLocation(ZAMVirtualHIDMouse&, Point location) override
    {
        const auto window = representedWindow();
        return claimsEverything || (window && window->frame().containsPoint(location));
    }
    bool claimsEverything = false;
};

// Keeps the virtual mice; a touch unit's contacts are siblings. Serves the facade as its
// virtual-mouse controller too.
class TestMice : public ZAMVirtualHIDMouseOwning, public shell_test::FakeMouseController {
public:
    explicit TestMice(shell_test::Journal& journal) : FakeMouseController(journal) {}

    ZAMVirtualHIDMouse& add(std::uint64_t identifier, int deviceType, int reportId = 0)
    {
        auto& mouse = *m_mice.emplace_back(std::make_unique<ZAMVirtualHIDMouse>(identifier));
        mouse.setOwnerController(this);
        mouse.setDeviceType(deviceType);
        mouse.setReportId(reportId);
        return mouse;
    }
    void remove(ZAMVirtualHIDMouse& mouse)
    {
        std::erase_if(m_mice, [&](const auto& held) { return held.get() == &mouse; });
    }

    std::vector<ZAMVirtualHIDMouse*> siblingPens(const ZAMVirtualHIDMouse& mouse) override
    {
        std::vector<ZAMVirtualHIDMouse*> siblings;
        for (const auto& other : m_mice)
            if (other.get() == &mouse ||
                (mouse.deviceType() == ZAMVirtualHIDMouseInterface::kDeviceTypeTouch &&
                    other->deviceType() == mouse.deviceType() &&
                    ZAMVirtualHIDMouse::isSiblingIdentifier(other->identifier(), mouse.identifier())))
                siblings.push_back(other.get());
        return siblings;
    }
    int penMode() const override { return mode; }

    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() override
    {
        for (const auto& mouse : m_mice)
            if (mouse->identifier() == kSystemCursorIdentifier)
                return mouse.get();
        return nullptr;
    }
    // System mouse events come from the system cursor's virtual mouse, once a test has added it.
    ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event) override
    {
        if (ZAMVirtualHIDMouseInterface* cursor = virtualMouseOfSystemCursor())
            return cursor;
        return FakeMouseController::virtualMouseFromNSEvent(event);
    }
    std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() override
    {
        std::vector<ZAMVirtualHIDMouseInterface*> all;
        for (const auto& mouse : m_mice)
            all.push_back(mouse.get());
        return all;
    }

private:
    std::vector<std::unique_ptr<ZAMVirtualHIDMouse>> m_mice;
};

// The shell launched with the test mice as its virtual-mouse controller; no application window
// stands in the way unless a test makes one.
class VirtualMouseTest : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        factory->mouseControllerMaker = [this]() -> std::unique_ptr<ZAMVirtualHIDMouseControlling> {
            auto made = std::make_unique<TestMice>(journal);
            mice = made.get();
            return made;
        };
        launch();
        // Launching shows the tool bar; the tests place their own windows.
        for (const auto& window : windowSystem.windows())
            window->orderOut();
        application->setCurrentZAMMode(0);
    }

    // A window of the classes at the frame (screen coordinates), shown.
    std::shared_ptr<platform::Window> shownWindow(std::vector<std::string> classNames, Rect frame)
    {
        return makeWindow(std::move(classNames), frame);
    }
    // A view filling the window, added in front of its other views.
    FakeView& viewIn(platform::Window& window, std::string name, Rect frame = Rect())
    {
        if (frame.isEmpty())
            frame = Rect(0, 0, window.frame().width(), window.frame().height());
        auto& view = *views.emplace_back(std::make_unique<FakeView>(std::move(name), journal, frame));
        window.frameView().addSubview(view);
        return view;
    }
    // Global display coordinates of a screen point (the screen is 1080 high).
    static Point display(Point screen) { return Point(screen.x, 1080 - screen.y); }

    void advance(std::chrono::milliseconds step) { scheduler.advanceBy(step); }

    ZAMVirtualHIDMouse& pen(std::uint64_t identifier = 0x1000, int type = ZAMVirtualHIDMouseInterface::kDeviceTypePen)
    {
        return mice->add(identifier, type, 1);
    }

    // The journal without the shell's own entries.
    std::vector<std::string> received() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : journal.entries())
            if (entry.find('.') != std::string::npos && entry.rfind("vc.", 0) != 0 && entry.rfind("toolbar.", 0) != 0 &&
                entry.rfind("usage.", 0) != 0 && entry.rfind("quick.", 0) != 0 && entry.rfind("halvern.", 0) != 0)
                entries.push_back(entry);
        return entries;
    }

    // The journal's entries that begin with the prefix, in order.
    std::vector<std::string> entriesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& entry : journal.entries())
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry);
        return found;
    }

    TestMice* mice = nullptr;
    std::vector<std::unique_ptr<FakeView>> views;
};

} // namespace mouse_test
