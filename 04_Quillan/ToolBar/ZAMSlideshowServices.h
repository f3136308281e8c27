#pragma once

// What the slideshow manager and its tool bar use of the rest of the program: the application
// object's modes and windows, the pen controller's cursor switch, the presentation program (its
// scripting and whether it is frontmost: neither exists on this system), the shell's key poster,
// synthesized pointer events, the settings and the timers. Every operation has a default that
// reaches the running program; tests override them. Main thread only.

#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Geometry.h"
#include "platform/input/InputInjector.h"
#include "platform/ipc/ScriptRunner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {
class Window;
}

class ZAMPreferenceManager;

class ZAMSlideshowServices {
public:
    virtual ~ZAMSlideshowServices() = default;

    // --- Application object -----------------------------------------------------------------------
    virtual std::int32_t currentZAMMode() const;
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual int penMode() const;
    virtual void setPenMode(int penMode);
    // The virtual mice go to mouse mode.
    virtual void setMouseMode();
    // The main tool bar's click mode.
    virtual void setToolBarMouseMode(bool mouseMode);
    virtual void hideAllWindows();
    virtual void showAllWindows();
    virtual void switchZAMMode(std::int32_t mode);
    virtual void forceActivateZAM();
    virtual bool isDocumentWindowMiniaturized() const;
    virtual void deminiaturizeDocumentWindow();
    // Pen moves stop moving the cursor while YES.
    virtual void setDontMoveCursor(bool dontMove);
    virtual ZAMPreferenceManager& preferences() const;
    // The target frame the tool bar keeps inside (screen coordinates), and keeping a window inside it.
    virtual platform::Rect targetFrame() const;
    virtual void moveInsideScreenIfNeeds(platform::Window& window) const;
    virtual void hideToolTips();

    // --- Presentation program -----------------------------------------------------------------------
    // The frontmost program's bundle identifier and process: none here, as X11 names no frontmost
    // program by bundle and no presentation program can be driven by script.
    virtual std::optional<std::string> frontmostBundleIdentifier() const { return std::nullopt; }
    virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> frontmostProcessSerialNumber() const
    {
        return std::nullopt;
    }
    virtual void setFrontProcess(std::pair<std::uint32_t, std::uint32_t> /*process*/) {}
    // The scripts' runner: one that answers nothing here.
    virtual std::shared_ptr<platform::ScriptRunner> makeScriptRunner();

    // --- Synthesized input (global display coordinates: origin top left of the main display) ------
    virtual void sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags);
    virtual void postMouseEvent(platform::MouseEventType type, platform::Point location);
    virtual platform::Point cursorLocation() const;
    virtual platform::Rect mainDisplayBounds() const;

    virtual platform::TimerScheduler& scheduler() const { return platform::TimerScheduler::main(); }
};
