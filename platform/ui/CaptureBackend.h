#pragma once

// What screen captures ask of the desktop: the windows on screen from front to back, a picture of
// a rectangle of the screen as it shows now, and a wait in which the windows below repaint.
//
// X11 without a compositing manager keeps no picture of a hidden window, so leaving our own
// windows out of a capture means ordering them out, letting the windows below repaint, grabbing
// the root window and ordering them back. The wait runs the event loop without user input; a
// capture that starts while one is under way is refused (beginCapture answers NO).
//
// Two backends: QtCaptureBackend (the X root window through QScreen::grabWindow, our windows'
// order from the level manager, other programs' windows from the X server) and
// ScriptedCaptureBackend for tests. Rectangles are in screen coordinates (origin bottom left of
// the main screen, y up). Main thread only.

#include "platform/foundation/ScopedInstallation.h"
#include "platform/graphics/Geometry.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class WindowSystem;

class CaptureBackend {
public:
    // Other programs' windows carry this bit in the window list, beside our windows' numbers.
    static constexpr std::uint64_t kForeignWindowBit = std::uint64_t(1) << 63;

    virtual ~CaptureBackend() = default;

    // The numbers of the windows on screen, front to back: our visible windows by their number,
    // then other programs' windows (kForeignWindowBit set). None when the list cannot be had.
    virtual std::optional<std::vector<std::uint64_t>> windowListOnScreen() = 0;
    // The screen's content within the rectangle as it shows now, in pixels; none on failure.
    virtual std::optional<QImage> grabRect(const Rect& rect) = 0;
    // Waits for the duration while windows repaint; user input waits meanwhile.
    virtual void waitWithoutUserInput(std::chrono::milliseconds duration) = 0;

    // One capture at a time: NO while another is under way.
    bool beginCapture();
    void endCapture() { m_capturing = false; }
    bool isCapturing() const { return m_capturing; }

    // The backend in use: the one installed, else the Qt one.
    static CaptureBackend& shared();
    static void setShared(CaptureBackend* backend);

private:
    bool m_capturing = false;
};

using ScopedCaptureBackend = ScopedInstallation<CaptureBackend, &CaptureBackend::setShared>;

class QtCaptureBackend : public CaptureBackend {
public:
    std::optional<std::vector<std::uint64_t>> windowListOnScreen() override;
    std::optional<QImage> grabRect(const Rect& rect) override;
    void waitWithoutUserInput(std::chrono::milliseconds duration) override;
};

// For tests: a scripted list of other programs' windows, a picture made by the test from the
// windows visible at the moment of the grab, and a record of grabs and waits.
class ScriptedCaptureBackend : public CaptureBackend {
public:
    explicit ScriptedCaptureBackend(WindowSystem& windows) : m_windows(windows) {}

    std::optional<std::vector<std::uint64_t>> windowListOnScreen() override;
    std::optional<QImage> grabRect(const Rect& rect) override;
    void waitWithoutUserInput(std::chrono::milliseconds duration) override;

    // Other programs' windows, front to back (without kForeignWindowBit).
    std::vector<std::uint64_t> foreignWindows;
    // No window list (the server refused it).
    bool listFails = false;
    // Makes the grab's picture; none gives a failed grab. Default: a white picture of the size.
    std::function<std::optional<QImage>(const Rect& rect)> picture;
    // Each grab: its rectangle and the numbers of our windows visible at that moment.
    struct Grab {
        Rect rect;
        std::vector<std::uint64_t> visibleWindows;
    };
    std::vector<Grab> grabs;
    std::vector<std::chrono::milliseconds> waits;
    // Runs during each wait (a test's second capture, for example).
    std::function<void()> duringWait;

private:
    WindowSystem& m_windows;
};

} // namespace platform
