#pragma once

// The window family that pens can operate, beside the system mouse. A ZAMWindow is the application
// object of one frameless platform window: pens bring it to the front and, when it is movable by
// its background, drag it; a pen-operable title strip (TitlebarView) can be laid over its title
// strip, whose close, minimise and zoom buttons are our own widgets drawn with the pressed,
// rollover and disabled looks the window chooses (customizedCoreUIState). Four switches live on
// every window: the no-capture mark, the ignore-pens switch, the keep-on-screen suspension and the
// key-down gate. ZAMEditWindow, ZAMBorderlessWindow and ZAMCanvasWindow fix which windows may
// become key or main.
//
// Geometry: the frame view (the platform window's root view) holds the content view and, for a
// titled window, the title strip of kTitleStripHeight points above it with the three buttons
// (from the left edge; from the right edge in a right-to-left layout).
// Locations of the pen operations are screen coordinates (origin bottom left, y up).
//
// Owners keep a ZAMWindow (and so its platform window) alive as long as they need it; views added
// to its content view must go before it. Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Event.h"
#include "platform/ui/PenAwareNode.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DrawnWindowShape;
}
class TitlebarView;
class ZAMActionSender;
class ZAMTitlebarButton;
class ZAMTitleStrip;
class ZAMWindow;

// Posted on the window system's notification centre with the platform window as object and
// "ZAMBorderlessWindowMouseSendEventWindowKey" = its window number.
inline constexpr const char* ZAMBorderlessWindowMouseDownOnTitlebarNotification =
    "ZAMBorderlessWindowMouseDownOnTitlebarNotification";
inline constexpr const char* ZAMBorderlessWindowMouseUpFromTitlebarNotification =
    "ZAMBorderlessWindowMouseUpFromTitlebarNotification";
inline constexpr const char* ZAMBorderlessWindowMouseSendEventWindowKey = "ZAMBorderlessWindowMouseSendEventWindowKey";
// The will-move user information of a pen move: the window's number, and at pen-down the pen's
// identifierValue.
inline constexpr const char* kZAMVirtualHIDMouseKey = "ZAMVirtualHIDMouse";

// The window's controller, when it offers the zoom of its window.
class ZAMWindowZooming {
public:
    virtual ~ZAMWindowZooming() = default;
    virtual void performZoom(ZAMWindow& window) = 0;
};

// The window's delegate, when it decides whether the window may close: answering NO keeps it (the
// delegate may close it later itself).
class ZAMWindowClosing {
public:
    virtual ~ZAMWindowClosing() = default;
    virtual bool windowShouldClose(ZAMWindow& window) = 0;
};

// The window's delegate, when it decides about resizes that the user (a pen's live resize) or the
// system (a window manager) proposes: it answers the size the window takes instead.
class ZAMWindowResizing {
public:
    virtual ~ZAMWindowResizing() = default;
    virtual platform::Size windowWillResizeToSize(ZAMWindow& window, platform::Size proposed) = 0;
};

class ZAMWindow : public platform::WindowRepresentedObject, public ZAMVirtualHIDMouseObserving {
public:
    // Style bits.
    static constexpr std::uint64_t kTitledWindowMask = 1;
    static constexpr std::uint64_t kClosableWindowMask = 2;
    static constexpr std::uint64_t kMiniaturizableWindowMask = 4;
    static constexpr std::uint64_t kResizableWindowMask = 8;
    // The standard title-strip buttons.
    static constexpr int kCloseButton = 0;
    static constexpr int kMiniaturizeButton = 1;
    static constexpr int kZoomButton = 2;
    static constexpr double kTitleStripHeight = 22.0;
    static constexpr double kOffScreenMargin = 1.0;
    static constexpr const char* kClassName = "ZAMWindow";

    // A titled window's frame adds the title strip
    // above the content rectangle. Not movable by its background, pens accepted, capturable, keys
    // swallowed.
    ZAMWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0);
    // A window whose content view is the given widget (a dialog of the application), laid out to
    // the content rectangle below the title strip of a titled window.
    ZAMWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level, std::unique_ptr<QWidget> content);
    ~ZAMWindow() override;
    ZAMWindow(const ZAMWindow&) = delete;
    ZAMWindow& operator=(const ZAMWindow&) = delete;

    // The ZAMWindow a platform window stands for; none for other windows.
    static ZAMWindow* fromWindow(const platform::Window* window);

    platform::Window& window() const { return *m_window; }
    const std::shared_ptr<platform::Window>& platformWindow() const { return m_window; }
    platform::PenAwareNode& frameView() const { return m_window->frameView(); }
    platform::PenAwareNode& contentView() const { return *m_contentView; }
    QWidget* contentWidget() const { return m_contentWidget.get(); }
    std::uint64_t styleMask() const { return m_styleMask; }
    // Changes the closable, miniaturizable and resizable bits (the title bit stays as the window was
    // made): the standard buttons follow their bits and the title strip its resize edges.
    void setStyleMask(std::uint64_t styleMask);
    platform::Rect frame() const { return m_window->frame(); }
    // Lays the content view and the title strip out again for the new size.
    void setFrame(const platform::Rect& frame);
    void setFrameOrigin(platform::Point origin) { setFrame(platform::Rect(origin, frame().size)); }

    bool isMovableByWindowBackground() const { return m_movableByWindowBackground; }
    void setMovableByWindowBackground(bool movable) { m_movableByWindowBackground = movable; }
    ZAMWindowZooming* windowController() const { return m_windowController; }
    void setWindowController(ZAMWindowZooming* controller) { m_windowController = controller; }
    void setCloseDelegate(ZAMWindowClosing* delegate) { m_closeDelegate = delegate; }
    void setResizeDelegate(ZAMWindowResizing* delegate) { m_resizeDelegate = delegate; }
    // A resize the user or the system proposes: the size the resize delegate answers, else the
    // proposed one.
    platform::Size windowWillResizeToSize(platform::Size proposed) override;
    // After the system's resize: the content view and the title strip are laid out again.
    void windowDidResize() override { layoutViews(); }
    // The close button: closes unless the delegate answers NO.
    void performClose();

    // --- Switches ------------------------------------------------------------------------------
    bool ignoreVirtualMouseEvent() const { return m_ignoreVirtualMouseEvent; }
    void setIgnoreVirtualMouseEvent(bool ignore) { m_ignoreVirtualMouseEvent = ignore; }
    bool constrainingToScreenSuspended() const { return m_constrainingToScreenSuspended; }
    void setConstrainingToScreenSuspended(bool suspended) { m_constrainingToScreenSuspended = suspended; }
    bool isNoCapture() const { return m_isNoCapture; }
    void setIsNoCapture(bool noCapture) { m_isNoCapture = noCapture; }
    bool shouldSendWillMoveNotification() const { return m_shouldSendWillMoveNotification; }
    void setShouldSendWillMoveNotification(bool send) { m_shouldSendWillMoveNotification = send; }
    bool isAcceptKeyDown() const { return m_isAcceptKeyDown; }
    void setAcceptKeyDown(bool accept) { m_isAcceptKeyDown = accept; }

    // --- Key and main -------------------------------------------------------------------------
    virtual bool canBecomeKeyWindow() const { return m_window->canBecomeKeyWindow(); }
    virtual bool canBecomeMainWindow() const { return false; }
    virtual bool isKeyWindow() const { return m_window->isKeyWindow(); }

    // --- Platform behaviour -------------------------------------------------------------------
    // The proposed frame unchanged while suspended; otherwise lowered so that its top stays below
    // the top of the screen's visible frame.
    platform::Rect constrainFrameRect(
        const platform::Rect& proposed, const std::optional<platform::ScreenInfo>& screen) const;
    // performZoom of the controller when it offers it; the platform's zoom never runs.
    void zoom(ZAMActionSender* sender);
    // The title strip in the frame view's coordinates.
    platform::Rect titleFrame() const;
    // The system mouse's presses and releases, before the platform's handling.
    void sendEvent(const platform::Event& event);
    // YES when the key goes on to the platform's handling (the gate is open).
    virtual bool keyDown(const platform::Event& event);

    // --- Title strip --------------------------------------------------------------------------
    void setZAMTitlebar();
    TitlebarView* titlebarView() const { return m_titlebarView.get(); }
    // The strip with the window's title, below the buttons; none for a window without title strip.
    ZAMTitleStrip* titleStrip() const { return m_titleStrip.get(); }
    // A titled window without its title strip (full screen): the strip and its buttons hidden, the
    // content view over the frame but for its right kOffScreenMargin, which lies off the screen.
    // Window managers keep the tops of windows on the screen (xfwm4), so nothing lies above the
    // content; and they take a window without decorations that is exactly a screen for an
    // old-style full-screen window (openbox raises it above the windows that float over it while
    // it has the focus), so the window is not exactly the screen.
    void setTitleStripHidden(bool hidden);
    // The frame whose content view is the rectangle: with the title strip above it, or with the
    // margin off the screen while the strip is hidden.
    platform::Rect frameRectForContentRect(const platform::Rect& contentRect) const;
    ZAMTitlebarButton* standardWindowButton(int button) const;
    // The origin moved as little as needed for the window's shown close button to lie on a screen, so
    // that a window moved by its title strip never loses the way to close it; the origin itself when
    // the button lies on one already or the window shows none.
    platform::Point originKeepingCloseButtonOnScreen(platform::Point origin) const;
    void useCustomizedCoreUIState(bool use) { m_hasPenAwareWidget = use; }
    // The look of a standard button: "pressed", "rollover" or "disabled" (YES), or the plain one (NO).
    bool customizedCoreUIState(const ZAMTitlebarButton* button, std::string& state) const;
    void setRolloverTrafficButton(bool rollover);
    void setPressButton(int button);
    void clearPressButton(int button);
    bool rolloverTrafficButtons() const { return m_rolloverTrafficButtons; }
    std::uint64_t pressWidget() const { return m_pressWidget; }
    bool hasCustomZAMTitlebar() const { return m_hasCustomZAMTitlebar; }

    // The window's default button (a control of its own), none by default.
    const void* defaultButtonCell() const { return m_defaultButtonCell; }
    void setDefaultButtonCell(const void* cell) { m_defaultButtonCell = cell; }
    // A running animation of the window (a fade); replaced or stopped with the window.
    void setAnimationTimer(std::unique_ptr<platform::Timer> timer) { m_animationTimer = std::move(timer); }
    // Without a compositing manager the clear window shows only what its views draw: its clear
    // parts (rounded corners) show what lies below, never black, and let presses through.
    void showOnlyWhatIsDrawn();

    // --- Pen-aware protocol -------------------------------------------------------------------
    std::uint32_t answeredOperations() const override { return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    // For the subclasses: their class names before "ZAMWindow", and whether they may become key.
    ZAMWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level,
        std::vector<std::string> classNames, bool canBecomeKey, bool clear = false,
        std::unique_ptr<QWidget> content = nullptr);

private:
    class EventWatcher;
    void layoutViews();
    void redisplayTrafficButtons() const;

    std::shared_ptr<platform::Window> m_window;
    std::unique_ptr<QWidget> m_contentWidget;
    std::unique_ptr<platform::PenAwareNode> m_contentView;
    std::unique_ptr<ZAMTitleStrip> m_titleStrip;
    std::array<std::unique_ptr<ZAMTitlebarButton>, 3> m_trafficButtons;
    std::unique_ptr<TitlebarView> m_titlebarView;
    bool m_titleStripHidden = false;
    std::unique_ptr<EventWatcher> m_eventWatcher;
    std::unique_ptr<platform::Timer> m_animationTimer;
    std::unique_ptr<platform::DrawnWindowShape> m_drawnShape;
    std::uint64_t m_styleMask = 0;
    bool m_movableByWindowBackground = false;
    ZAMWindowZooming* m_windowController = nullptr;
    ZAMWindowClosing* m_closeDelegate = nullptr;
    ZAMWindowResizing* m_resizeDelegate = nullptr;
    const void* m_defaultButtonCell = nullptr;

    platform::Point m_firstClickedPt;
    platform::Point m_firstClickedOrigin;
    bool m_ignoreVirtualMouseEvent = false;
    bool m_constrainingToScreenSuspended = false;
    bool m_isNoCapture = false;
    bool m_hasPenAwareWidget = false;
    bool m_rolloverTrafficButtons = false;
    std::uint64_t m_pressWidget = 0;
    bool m_shouldSendMouseUpNotification = false;
    bool m_shouldSendWillMoveNotification = true;
    bool m_hasCustomZAMTitlebar = false;
    bool m_isAcceptKeyDown = false;
};

// The edit window: may become key, never main; key too while a window on its canvas is key.
class ZAMEditWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "ZAMEditWindow";
    // A clear edit window shows what lies below wherever its views draw nothing (annotation).
    ZAMEditWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0, bool clear = false);
    bool isKeyWindow() const override;
};

// A window without title strip that never becomes key or main.
class ZAMBorderlessWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "ZAMBorderlessWindow";
    // The titled, closable, miniaturizable and resizable bits of the mask are cleared. A clear
    // window shows only what its views draw.
    ZAMBorderlessWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0, bool clear = false);

protected:
    // A subclass's panel may take the focus (become key) when it says so.
    ZAMBorderlessWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level,
        std::vector<std::string> classNames, bool clear, bool canBecomeKey = false);
};

// The window of a canvas.
class ZAMCanvasWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMCanvasWindow";
    // A clear canvas window shows what lies below wherever nothing is drawn (annotation).
    ZAMCanvasWindow(const platform::Rect& contentRect, std::uint64_t styleMask, int level = 0, bool clear = false);
};
