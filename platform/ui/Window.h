#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/WindowManagerHints.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace platform {

class PenAwareNode;
class Window;
class WindowSystem;

// An application object that stands for a window as a whole (the window kit's window), so code
// that meets the platform window (the pens' target search) reaches it. It attaches itself to one
// window and detaches when it goes; the window holds it without owning it.
class WindowRepresentedObject {
public:
    WindowRepresentedObject() = default;
    virtual ~WindowRepresentedObject();
    WindowRepresentedObject(const WindowRepresentedObject&) = delete;
    WindowRepresentedObject& operator=(const WindowRepresentedObject&) = delete;

    // The window this object stands for; none before it attaches or once the window has gone.
    std::shared_ptr<Window> representedWindow() const { return m_representedWindow.lock(); }

    // The system (a window manager) resizes the window: the size the window takes instead of the
    // proposed one; the proposed one by default.
    virtual Size windowWillResizeToSize(Size proposed) { return proposed; }
    // The system changed the window's size.
    virtual void windowDidResize() {}

protected:
    // Stands for the window from now on, in place of any object before it.
    void representWindow(const std::shared_ptr<Window>& window);

private:
    std::weak_ptr<Window> m_representedWindow;
};

// Notifications of every window, posted on its window system's notification centre with the
// window as object (Window*, see WindowSystem::windowForIdentity):
// - will-move: a move by the user begins. The window kit posts it with the user information key
//   "ZAMEventSender" when a pen (not the system cursor) moves the window.
// - did-move: the frame's origin changed, whoever moved it.
// - did-resize: the frame's size changed, whoever resized it.
// - will-close: the window is about to close.
// - did-become-key, did-resign-key: the window became, or stopped being, the key window (the one
//   the desktop's focus is in), whether the application or the desktop moved the focus; ordering
//   the key window out resigns it.
// - did-change-screen: the screen that holds the largest part of the window is another one, or
//   that screen's frame changed, after a frame change or a change of the screens.
// - will-miniaturize, did-miniaturize: the window is miniaturised, by the application or by the
//   desktop (the window manager iconifies it). The desktop's miniaturising is only known once it
//   has happened: both are then posted as the state change arrives, will before did.
// - did-deminiaturize: the window is back from its miniaturised state.
// A miniaturised window counts as ordered out; its visible child windows go out with it and come
// back with it.
inline constexpr const char* kWindowWillMoveNotification = "WindowWillMoveNotification";
inline constexpr const char* kWindowDidMoveNotification = "WindowDidMoveNotification";
inline constexpr const char* kWindowDidResizeNotification = "WindowDidResizeNotification";
inline constexpr const char* kWindowWillCloseNotification = "WindowWillCloseNotification";
inline constexpr const char* kWindowDidBecomeKeyNotification = "WindowDidBecomeKeyNotification";
inline constexpr const char* kWindowDidResignKeyNotification = "WindowDidResignKeyNotification";
inline constexpr const char* kWindowDidChangeScreenNotification = "WindowDidChangeScreenNotification";
inline constexpr const char* kWindowWillMiniaturizeNotification = "WindowWillMiniaturizeNotification";
inline constexpr const char* kWindowDidMiniaturizeNotification = "WindowDidMiniaturizeNotification";
inline constexpr const char* kWindowDidDeminiaturizeNotification = "WindowDidDeminiaturizeNotification";

// The platform's own window classes, the last entries of every class chain.
inline constexpr const char* kWindowClassName = "Window";
inline constexpr const char* kPanelClassName = "Panel";

// What a new window is.
struct WindowDescription {
    // The window's class chain: its exact class first, then each direct base class, for example
    // {"ZAMEditWindow", "ZAMWindow", "Window"}. Rules that look at exact classes ("a window whose
    // class is exactly ZAMResizableWindow", "whose base class is exactly Panel") read it, so they
    // work on plain window objects. "Window" is added at the end when missing.
    std::vector<std::string> classNames;
    // In screen coordinates.
    Rect frame;
    // Higher levels stack above lower ones (0 normal windows; 1999 the pens' cursor windows).
    int level = 0;
    std::string title;
    // A transparent background: only what the window draws is seen.
    bool clear = false;
    // Clicks pass through the window to what lies below it.
    bool ignoresMouseEvents = false;
    // Placed and stacked by us alone, past the desktop's window manager (cursor windows).
    bool bypassesWindowManager = false;
    // Shown on every virtual desktop.
    bool joinsAllSpaces = false;
    bool canBecomeKey = true;
    double alphaValue = 1.0;
    // What the window is to the desktop (see WindowManagerHints.h).
    WindowRole role = WindowRole::Standard;
    // Covers its screen as the desktop's full-screen window (taken where the frame is exactly one
    // screen's frame).
    bool fullScreen = false;
    // With its child windows, a group of its own to the desktop: minimised and raised apart from the
    // program's other windows (see WindowManagerHints.h).
    bool groupOfItsOwn = false;

    // A description of the class chain, frame and level; the other fields keep their defaults.
    static WindowDescription make(std::vector<std::string> classNames, Rect frame = Rect(), int level = 0)
    {
        WindowDescription description;
        description.classNames = std::move(classNames);
        description.frame = frame;
        description.level = level;
        return description;
    }
};

// A top-level window. Application objects own their windows (shared_ptr); the window system only
// knows them while they exist, and windows must go before their window system. Every window is
// frameless: title strips are the application's own views. Windows start ordered out.
// Main thread only.
class Window : public std::enable_shared_from_this<Window> {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowSystem& windowSystem() const { return m_system; }
    // Unique among the windows of the process, from 1.
    std::uint64_t windowNumber() const { return m_number; }

    // --- Class chain -------------------------------------------------------------------------
    const std::vector<std::string>& classNames() const { return m_description.classNames; }
    const std::string& className() const { return m_description.classNames.front(); }
    // The direct base class; empty for "Window" itself.
    std::string superclassName() const;
    bool isMemberOfClass(std::string_view name) const { return className() == name; }
    bool isKindOfClass(std::string_view name) const;

    // --- Frame -------------------------------------------------------------------------------
    // In screen coordinates.
    const Rect& frame() const { return m_description.frame; }
    // Child windows keep their place relative to this window. Posts did-move when the origin
    // changes.
    void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin) { setFrame(Rect(origin, frame().size)); }
    // A move by the user (pen or system cursor) begins; see kWindowWillMoveNotification.
    void postWillMove(Value::Dictionary userInfo = {});

    // --- Order -------------------------------------------------------------------------------
    int level() const { return m_description.level; }
    void setLevel(int level);
    bool isVisible() const { return m_visible; }
    // Shows the window at the front of its level. The application decides about activation
    // itself, so orderFrontRegardless is the same.
    void orderFront();
    void orderFrontRegardless() { orderFront(); }
    // Shows the window at the back of its level.
    void orderBack();
    void orderOut();
    // Posts will-close and orders the window out; it can be shown again.
    void close();
    bool isMiniaturized() const { return m_miniaturized; }
    void miniaturize();
    void deminiaturize();
    // The picture the desktop shows for the window while it is miniaturised: on X11 the window's
    // icon, which task bars and window switchers show. Out of that state, or without a picture,
    // the window shows the program's icon.
    const std::optional<Image>& miniwindowImage() const { return m_miniwindowImage; }
    void setMiniwindowImage(std::optional<Image> image);

    // --- Key window --------------------------------------------------------------------------
    bool canBecomeKeyWindow() const { return m_description.canBecomeKey; }
    bool isKeyWindow() const;
    // Nothing for a window that cannot become key.
    void makeKeyWindow();
    void makeKeyAndOrderFront();

    // --- Looks and behaviour -----------------------------------------------------------------
    const std::string& title() const { return m_description.title; }
    void setTitle(std::string title);
    bool isClear() const { return m_description.clear; }
    bool ignoresMouseEvents() const { return m_description.ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores);
    bool bypassesWindowManager() const { return m_description.bypassesWindowManager; }
    bool joinsAllSpaces() const { return m_description.joinsAllSpaces; }
    void setJoinsAllSpaces(bool joins);
    double alphaValue() const { return m_description.alphaValue; }
    void setAlphaValue(double alpha);
    WindowRole role() const { return m_description.role; }
    // A menu, tool tip or cursor role takes effect the next time the window is ordered front.
    void setRole(WindowRole role);
    bool isFullScreen() const { return m_description.fullScreen; }
    void setFullScreen(bool fullScreen);
    bool isGroupOfItsOwn() const { return m_description.groupOfItsOwn; }
    void setGroupOfItsOwn(bool own);

    // --- Child windows -----------------------------------------------------------------------
    Window* parentWindow() const { return m_parent; }
    std::vector<std::shared_ptr<Window>> childWindows() const;
    // The child stacks right above this window and moves with it. A child has one parent: it
    // leaves its former one.
    void addChildWindow(Window& child);
    void removeChildWindow(Window& child);

    // The root of the window's views (its frame view): its frame is the window's size at (0, 0).
    PenAwareNode& frameView() { return *m_frameView; }
    // The window's widget in the Qt backend; none in memory.
    virtual QWidget* widget() const { return nullptr; }
    // The application object that stands for the window; none by default.
    WindowRepresentedObject* representedObject() const { return m_representedObject; }

protected:
    // What changed, for the backend to apply from the window's state.
    enum class Aspect {
        Frame,
        Visibility,
        Level,
        Title,
        MouseEvents,
        Spaces,
        Alpha,
        Miniaturized,
        MiniwindowImage,
        Key,
        Role
    };

    Window(WindowSystem& system, WindowDescription description);
    virtual void apply(Aspect) {}
    // The system moved or resized the window (a window manager placing it): the frame is taken
    // over, with did-move when the origin changed; the child windows keep their place relative to it. A new size is the represented object's answer
    // to it (windowWillResizeToSize), its top-left corner where the system put it; a size other
    // than the system's goes back to the backend.
    void noteFrameChangedBySystem(const Rect& frame);
    // The backend's widget of the whole window: widget-backed views added to the frame view become
    // its children.
    void setFrameViewWidget(QWidget* widget);
    // The desktop miniaturised the window or brought it back: the backend keeps showing it to the
    // desktop, the window counts as ordered out meanwhile, with the notifications. The windows of ours
    // that the desktop holds miniaturised come back together (window managers miniaturise a window's
    // family with it, windows that no task bar entry can bring back): when one of them comes back or
    // is ordered front, and when one is ordered out while miniaturised.
    void noteMiniaturizedBySystem(bool miniaturized);

private:
    friend class WindowSystem;
    friend class WindowRepresentedObject;
    void setFrameInternal(const Rect& frame);
    // The child windows move by the way the origin goes from the present one to `origin`.
    void moveChildrenWithOrigin(Point origin);
    void setVisible(bool visible, bool front);
    // The visible child windows go out with their miniaturised parent and come back with it.
    void orderOutChildrenForMiniaturize();
    void orderFrontChildrenAfterMiniaturize();
    // Ordered out while the desktop holds it miniaturised.
    void leaveDesktopMiniaturized();

    WindowSystem& m_system;
    WindowDescription m_description;
    std::uint64_t m_number = 0;
    // Position in its level: later stamps stack higher.
    std::int64_t m_orderStamp = 0;
    bool m_visible = false;
    bool m_miniaturized = false;
    // Miniaturised by the desktop, which holds the backend's window so.
    bool m_miniaturizedByDesktop = false;
    std::optional<Image> m_miniwindowImage;
    Window* m_parent = nullptr;
    std::vector<std::weak_ptr<Window>> m_children;
    std::vector<std::weak_ptr<Window>> m_childrenOutWhileMiniaturized;
    std::unique_ptr<PenAwareNode> m_frameView;
    WindowRepresentedObject* m_representedObject = nullptr;
    // The screen that held the largest part of the window when last looked at (did-change-screen).
    struct ScreenMark {
        std::string name;
        std::uint32_t displayID = 0;
        Rect frame;
        friend bool operator==(const ScreenMark&, const ScreenMark&) = default;
    };
    std::optional<ScreenMark> m_screen;
};

// The windows of a list of weak references that still exist, in the list's order.
std::vector<std::shared_ptr<Window>> existingWindows(const std::vector<std::weak_ptr<Window>>& windows);

} // namespace platform
