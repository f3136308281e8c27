#pragma once

// One virtual mouse: the software mouse of a pen, a touch contact or the system cursor, with its
// own location, buttons, click count, tracking target, drawing tool, cursor window and tool tip.
// It finds the pen-aware view or window under a location and delivers the pen operations of
// ZAMVirtualHIDMouseObserving to it; a left release reaches only the view that tracks the mouse,
// 0.1 s late. Its tools, cursor shapes and tool tips are in ZAMVirtualHIDMouseTools.cpp and
// ZAMVirtualHIDMouseCursor.cpp.
//
// Two coordinate systems: global display coordinates (origin at the top left of the first
// screen, y down), in which the event entry points take locations and penLocation keeps them; and
// screen coordinates (origin at the bottom left of the first screen, y up), in which views and
// windows get them.
//
// Targets (tracking, rollover, tool tip, pending release) are held weakly: a target destroyed in
// between is not called, and a destroyed tracking target ends the tracking. A missing owner or
// application object answers nothing, NO or 0. Timers run on the shell's timer scheduler; click
// times are read from its steady clock. Main thread only.

#include "04_Quillan/App/QuillanPenInterfaces.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMToolTipWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ScreenProvider.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZAMCursorWindow;
class ZAMVirtualHIDMouse;

namespace platform {
class PenAwareNode;
class Window;
} // namespace platform

// Posted around a delivery, object: the virtual mouse; user information "PenTarget": the target
// (see ZAMVirtualHIDMouse::penTargetOfNotification).
inline constexpr const char* ZAMVirtualHIDMouseWillPenLeftDownNotification =
    "ZAMVirtualHIDMouseWillPenLeftDownNotification";
inline constexpr const char* ZAMVirtualHIDMouseDidPenLeftUpNotification = "ZAMVirtualHIDMouseDidPenLeftUpNotification";
inline constexpr const char* PenTarget = "PenTarget";

// The identifier of the system cursor's mouse: all 64 bits set.
inline constexpr std::uint64_t kSystemCursorIdentifier = ~std::uint64_t {0};

// The controller that owns the virtual mice.
class ZAMVirtualHIDMouseOwning {
public:
    virtual ~ZAMVirtualHIDMouseOwning() = default;
    // The mice of the mouse's unit, the mouse among them: all contacts of one touch unit; a pen
    // or the system cursor alone.
    virtual std::vector<ZAMVirtualHIDMouse*> siblingPens(const ZAMVirtualHIDMouse& mouse) = 0;
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual int penMode() const = 0;
    // The magnifier armed for all pens, any pen magnifying, and the touch unit acting as one pen.
    virtual bool isAllPenMagnifier() const { return false; }
    virtual void setAllPenMagnifier(bool /*magnify*/) {}
    virtual bool hasPenMagnifier() const { return false; }
    virtual void setSiblingPenMode(bool /*sibling*/) {}
};

// The tool of a virtual mouse: the name of the drawing-object class its strokes create, the eraser
// marker "ZAMEraser", or empty for none.
using ZAMPenClass = std::string;
// Whether the tool is the class or one of its subclasses.
bool penClassIsKindOf(const ZAMPenClass& penClass, std::string_view base);

class ZAMVirtualHIDMouse : public ZAMVirtualHIDMouseInterface, public ZAMToolTipOwning {
public:
    // Tool widths by level.
    static constexpr std::array<double, 6> kZAMPenWidthTable {1.0, 2.0, 10.0, 15.0, 20.0, 30.0};
    // How long a left release is held back, and the tool-tip delays.
    static constexpr auto kDelayedLeftUpInterval = std::chrono::milliseconds(100);
    static constexpr auto kToolTipDelay = std::chrono::milliseconds(500);
    static constexpr auto kToolTipFollowDelay = std::chrono::milliseconds(100);

    // A new mouse with its own cursor window and the fresh tools, its
    // cursor hidden until it moves.
    explicit ZAMVirtualHIDMouse(std::uint64_t identifier);
    ~ZAMVirtualHIDMouse() override;
    ZAMVirtualHIDMouse(const ZAMVirtualHIDMouse&) = delete;
    ZAMVirtualHIDMouse& operator=(const ZAMVirtualHIDMouse&) = delete;

    // ==== Identity ===============================================================================
    std::uint64_t identifier() const { return m_identifier; }
    std::int64_t identifierValue() const override { return static_cast<std::int64_t>(m_identifier); }
    bool isEqualTo(const ZAMVirtualHIDMouseInterface& other) const override
    {
        return other.identifierValue() == identifierValue();
    }
    // Mice of one touch unit agree in all bits above the lowest eight.
    static bool isSiblingIdentifier(std::uint64_t a, std::uint64_t b) { return (a ^ b) <= 255; }
    int deviceType() const override { return m_deviceType; }
    // Also tells the cursor window whether it draws the touch mark.
    void setDeviceType(int deviceType);
    int reportId() const override { return m_reportId; }
    void setReportId(int reportId) { m_reportId = reportId; }
    ZAMVirtualHIDMouseOwning* ownerController() const { return m_ownerController; }
    void setOwnerController(ZAMVirtualHIDMouseOwning* owner) { m_ownerController = owner; }
    // The mice of this mouse's unit, from the owner; none without one.
    std::vector<ZAMVirtualHIDMouseInterface*> siblingPens() const override;
    std::vector<ZAMVirtualHIDMouse*> siblingMice() const;
    // Destroys the cursor window (off the screen) and answers YES; the owner calls it before it
    // drops the mouse.
    bool shouldRemove();

    // ==== Plain state ============================================================================
    void* userData() const { return m_userData; }
    void setUserData(void* data) { m_userData = data; }
    bool isMenuOpen() const override { return m_menuOpen; }
    void setMenuOpen(bool open) override { m_menuOpen = open; }
    std::uint64_t clickCount() const { return m_clickCount; }
    std::int32_t buttonState() const { return m_buttonState; }
    void setButtonState(std::int32_t state) { m_buttonState = state; }
    platform::Point penLocation() const { return m_penLocation; }
    void setPenLocation(platform::Point location) { m_penLocation = location; }
    bool sendEventImmediately() const { return m_sendEventImmediately; }
    void setSendEventImmediately(bool immediately) { m_sendEventImmediately = immediately; }
    bool cursorIsHiddenUntilMouseMoved() const { return m_cursorIsHiddenUntilMouseMoved; }
    void setCursorIsHiddenUntilMouseMoved(bool hidden) { m_cursorIsHiddenUntilMouseMoved = hidden; }
    bool canMagnifier() const { return m_canMagnifier; }
    void setCanMagnifier(bool can) { m_canMagnifier = can; }
    ZAMCursorWindow* cursorWindow() const { return m_cursorWindow.get(); }

    // ==== Events (global display coordinates) ====================================================
    void leftDown(platform::Point location, std::uint64_t modifier);
    void leftUp(platform::Point location, std::uint64_t modifier);
    void rightDown(platform::Point location, std::uint64_t modifier);
    void rightUp(platform::Point location, std::uint64_t modifier);
    void move(platform::Point location, std::uint64_t modifier);
    void leftDrag(platform::Point location, std::uint64_t modifier);
    void rightDrag(platform::Point location, std::uint64_t modifier);

    // ==== Tracking ===============================================================================
    // The first of nested calls keeps its target.
    void startTracking(ZAMVirtualHIDMouseObserving* view);
    void endTracking();
    ZAMVirtualHIDMouseObserving* trackingTarget() const { return m_trackingTarget.get(); }
    // The nesting depth; 0 once the tracking target has gone.
    std::int32_t trackingCount() const { return m_trackingTarget.get() ? m_trackingCount : 0; }
    void invalidTracking() { m_invalidTracking = true; }

    // ==== Target search and delivery =============================================================
    // The pen-aware view or window under the location (screen coordinates), front-most first.
    static ZAMVirtualHIDMouseObserving* targetOfLocation(platform::Point location, ZAMVirtualHIDMouse& pen);
    ZAMVirtualHIDMouseObserving* targetOfLocation(platform::Point location)
    {
        return targetOfLocation(location, *this);
    }
    // The pen-aware view of the subtree that claims the location, front-most subview first.
    static ZAMVirtualHIDMouseObserving* targetView(
        platform::PenAwareNode& view, platform::Point location, ZAMVirtualHIDMouse& pen);
    void sendEvent(platform::Point location, ZAMVirtualHIDMouseObserving::Operation action, std::uint64_t modifier);
    void sendEventTo(ZAMVirtualHIDMouseObserving* target, platform::Point location,
        ZAMVirtualHIDMouseObserving::Operation action, std::uint64_t modifier);
    // The first screen whose frame holds the point, else the first screen.
    static std::optional<platform::ScreenInfo> screenWithPoint(platform::Point point);
    // From global display coordinates to screen coordinates.
    static platform::Point convertQuartzPoint(platform::Point point);
    // The target named by "PenTarget" of a notification of this class, while it is told.
    static ZAMVirtualHIDMouseObserving* penTargetOfNotification(const platform::Notification& notification);
    // The window of a target: a view's window, or the window a pen-aware window object stands for.
    static std::shared_ptr<platform::Window> windowOfTarget(ZAMVirtualHIDMouseObserving* target);

    // ==== Cursor =================================================================================
    // Keeps the location, moves the cursor there and answers it in screen coordinates.
    platform::Point updateCursorLocation(platform::Point location);
    void cursorHide();
    void cursorUnhide();
    void cursorSetHiddenUntilMouseMoves();
    bool hasPenCursor() const;
    void changeToArrowCursor();
    void changeToHiddenCursor();
    void changeToGraphicPenCursor();
    int getCursorShapeType() const;
    void changeToTargetCursor(ZAMVirtualHIDMouseObserving* target);
    void updateCursorShape();
    void updateCursorShapeAndTooltip(platform::Point location, bool showTooltip);
    void updateCursorShapeAndHideTooltip();
    ZAMVirtualHIDMouseObserving* rolloverTarget() const { return m_rolloverTarget.get(); }

    // ==== Tool tips ==============================================================================
    void showTooltip(const std::string& text, ZAMVirtualHIDMouseObserving* target);
    void showToolTipWindow();
    void hideToolTip() override;
    ZAMToolTipWindow* toolTipWindow() const { return m_tooltipWindow.get(); }
    // The platform's own mouse over a pen-aware view (location in the view's window coordinates).
    void systemMouseEntered(platform::PenAwareNode* view, platform::Point location);
    void systemMouseMoved(platform::PenAwareNode* view, platform::Point location);
    void systemMouseExited(platform::PenAwareNode* view, platform::Point location);

    // ==== Tools ==================================================================================
    void setPenClass(const ZAMPenClass& penClass, bool updateCursor);
    // None for a touch contact in operating mode 2.
    ZAMPenClass penClass() const;
    ZAMPenClass penClass2() const { return m_penClass; }
    void setPenSize(double size, bool updateCursor);
    double penSize() const { return m_penSize; }
    void setPenColor(const platform::Color& color, bool updateCursor);
    const platform::Color& penColor() const { return m_penColor; }
    void setPenFillColor(const std::optional<platform::Color>& color, bool updateCursor);
    const std::optional<platform::Color>& penFillColor() const { return m_penFillColor; }
    void setPenFixedAspect(bool fixedAspect, bool updateCursor);
    bool isPenFixedAspect() const { return m_penFixedAspect; }
    void setExecMagnifier(bool magnifier);
    bool execMagnifier() const { return m_execMagnifier; }

    void backupDiagramSettings();
    void setDefaultDiagramSettings();
    void backupPenSettings();
    void setDefaultPenSettings();
    void backupHighlightSettings();
    void setDefaultHighlightSettings();
    void backupEraserSettings();
    void setDefaultEraserSettings();
    void toggleEraser();
    void setDefaultPenColor();
    void resetTouchDeviceSettings();
    // Only this mouse takes the other's tools (its saved eraser width excepted).
    void copyCurrentSettingsFromVirtualMouse(ZAMVirtualHIDMouseInterface& other) override;

    int diagramType() const;
    int penWidthLevel() const;
    bool isHighlighterColor() const;

    const ZAMPenClass& defaultDiagramPenClass() const { return m_defaultDiagramPenClass; }
    double defaultDiagramPenSize() const { return m_defaultDiagramPenSize; }
    const platform::Color& defaultDiagramPenColor() const { return m_defaultDiagramPenColor; }
    const std::optional<platform::Color>& defaultDiagramPenFillColor() const { return m_defaultDiagramPenFillColor; }
    bool defaultDiagramPenFixedAspect() const { return m_defaultDiagramPenFixedAspect; }
    double defaultPenSize() const { return m_defaultPenSize; }
    const platform::Color& defaultPenColor() const { return m_defaultPenColor; }
    double defaultHighlightPenSize() const { return m_defaultHighlightPenSize; }
    const platform::Color& defaultHighlightPenColor() const { return m_defaultHighlightPenColor; }
    double defaultEraserSize() const { return m_defaultEraserSize; }
    const ZAMPenClass& prevPenClass() const { return m_prevPenClass; }
    const platform::Color& prevPenColor() const { return m_prevPenColor; }
    double prevPenWidth() const { return m_prevPenWidth; }
    const std::optional<platform::Color>& prevPenFillColor() const { return m_prevPenFillColor; }
    bool prevPenFixedAspect() const { return m_prevPenFixedAspect; }
    double prevPenEraserWidth() const { return m_prevPenEraserWidth; }

private:
    struct DelayedLeftUp {
        ZAMWeakObserver target;
        platform::Point location;
        std::uint64_t modifier = 0;
    };

    void delayedLeftUp();
    // Every sibling saves its width and colour as the pen or highlighter tool / takes that tool.
    void savePenTool(double ZAMVirtualHIDMouse::*size, platform::Color ZAMVirtualHIDMouse::*color);
    void takeSavedPenTool(double ZAMVirtualHIDMouse::*size, platform::Color ZAMVirtualHIDMouse::*color);
    void deliver(ZAMVirtualHIDMouseObserving& target, platform::Point location,
        ZAMVirtualHIDMouseObserving::Operation action, std::uint64_t modifier);
    // Runs the change on every sibling.
    template <class Change>
    void forEachSibling(Change change) const
    {
        for (ZAMVirtualHIDMouse* sibling : siblingMice())
            change(*sibling);
    }
    // Seconds on the scheduler's steady clock.
    static double now();

    std::uint64_t m_identifier;
    std::int32_t m_trackingCount = 0;
    ZAMWeakObserver m_trackingTarget;
    std::unique_ptr<ZAMCursorWindow> m_cursorWindow;
    bool m_cursorIsHiddenUntilMouseMoved = false;
    ZAMVirtualHIDMouseOwning* m_ownerController = nullptr;
    std::int32_t m_deviceType = 0;
    std::int32_t m_reportId = 0;
    ZAMPenClass m_penClass;
    double m_penSize = 0.0;
    platform::Color m_penColor;
    std::optional<platform::Color> m_penFillColor;
    bool m_penFixedAspect = false;
    std::int32_t m_buttonState = 0;
    platform::Point m_penLocation;
    bool m_invalidTracking = false;
    ZAMWeakObserver m_rolloverTarget;
    ZAMWeakObserver m_tooltipTarget;
    std::string m_tooltipString;
    std::unique_ptr<platform::Timer> m_tooltipTimer;
    std::unique_ptr<ZAMToolTipWindow> m_tooltipWindow;
    bool m_execMagnifier = false;
    bool m_canMagnifier = false;
    ZAMPenClass m_defaultDiagramPenClass;
    double m_defaultDiagramPenSize = 0.0;
    platform::Color m_defaultDiagramPenColor;
    std::optional<platform::Color> m_defaultDiagramPenFillColor;
    bool m_defaultDiagramPenFixedAspect = false;
    double m_defaultPenSize = 0.0;
    platform::Color m_defaultPenColor;
    double m_defaultHighlightPenSize = 0.0;
    platform::Color m_defaultHighlightPenColor;
    double m_defaultEraserSize = 0.0;
    ZAMPenClass m_prevPenClass;
    platform::Color m_prevPenColor;
    double m_prevPenWidth = 0.0;
    std::optional<platform::Color> m_prevPenFillColor;
    bool m_prevPenFixedAspect = false;
    double m_prevPenEraserWidth = 0.0;
    double m_clickTime = 0.0;
    platform::Point m_clickLocation;
    std::uint64_t m_clickCount = 0;
    bool m_menuOpen = false;
    bool m_tempraryArrowCursor = false;
    bool m_tempraryOpenHandCursor = false;
    bool m_tempraryClosedHandCursor = false;
    bool m_tempraryDiagramCursor = false;
    std::optional<DelayedLeftUp> m_delayedLeftUpInfo;
    std::unique_ptr<platform::Timer> m_delayedLeftUpTimer;
    bool m_inRightClick = false;
    bool m_sendEventImmediately = false;
    void* m_userData = nullptr;
    double m_timeOfCursorHidden = 0.0;
};
