/*
 * Lists the windows on screen, grabs a rectangle and waits for repaints, either on the real
 * desktop through Qt and X11 or from a script that records what was asked. shared() picks the
 * backend through one process-wide pointer. The capturing flag belongs to each backend object, and
 * the lists, grabs and waits do not check it, so callers bracket them with beginCapture and
 * endCapture.
 */
#include "platform/ui/CaptureBackend.h"

#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <memory>
#include <set>

namespace platform {

namespace {

CaptureBackend*& installedBackend()
{
    static CaptureBackend* backend = nullptr;
    return backend;
}

} // namespace

bool CaptureBackend::beginCapture()
{
    // A refused caller must not call endCapture: that would clear the flag of the capture still
    // running.
    if (m_capturing)
        return false;
    m_capturing = true;
    return true;
}

CaptureBackend& CaptureBackend::shared()
{
    if (CaptureBackend* backend = installedBackend())
        return *backend;
    // Built on the first call that finds nothing installed, then kept for the rest of the process.
    static QtCaptureBackend qt;
    return qt;
}

void CaptureBackend::setShared(CaptureBackend* backend)
{
    // Only the pointer is stored, so the backend must outlive its installation; null brings the Qt
    // backend back.
    installedBackend() = backend;
}

// ---- Qt ----------------------------------------------------------------------------------------------

std::optional<std::vector<std::uint64_t>> QtCaptureBackend::windowListOnScreen()
{
    if (!QGuiApplication::primaryScreen())
        return std::nullopt;
    std::vector<std::uint64_t> list;
    std::set<std::uint32_t> ours;
    for (const auto& window : WindowSystem::shared().orderedWindows()) {
        list.push_back(window->windowNumber());
        // Our windows are in the X server's stack too; their native ids are kept to skip them
        // there, else they would be listed twice.
        ours.insert(QtWindowSystem::nativeWindowId(*window));
    }
    // The X server's stack runs from bottom to top.
    const std::vector<std::uint32_t> stack = x11::rootStackingOrder();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (!ours.contains(*it))
            list.push_back(kForeignWindowBit | *it);
    return list;
}

std::optional<QImage> QtCaptureBackend::grabRect(const Rect& rect)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    // The root window in Qt's global coordinates, relative to the main screen's place on it.
    const Rect global = ScreenProvider::shared().displaySpace().globalRectFromScreen(rect);
    // grabWindow takes offsets from the screen's own corner: with the main screen at x 1920,
    // global x 2020 becomes 100.
    const QRect main = primary->geometry();
    const QPixmap pixmap = primary->grabWindow(0, static_cast<int>(std::lround(global.minX())) - main.x(),
        static_cast<int>(std::lround(global.minY())) - main.y(), static_cast<int>(std::lround(global.width())),
        static_cast<int>(std::lround(global.height())));
    if (pixmap.isNull())
        return std::nullopt;
    return pixmap.toImage();
}

void QtCaptureBackend::waitWithoutUserInput(std::chrono::milliseconds duration)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Each round sleeps until the next event or the end of the wait: processEvents with a time returns at
    // once when nothing is queued, and a spinning wait takes the processor from the X server and the
    // compositing manager that are repainting the screen below.
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    // The time left is measured anew each round: if an event ends the first sleep of a 50 ms wait
    // after 20 ms, the timer restarts with 30. A duration of zero or less processes no events.
    for (qint64 left = duration.count(); left > 0; left = duration.count() - elapsed.elapsed()) {
        // Nothing is connected to the timer; its firing only wakes processEvents, which could
        // otherwise sleep past the end.
        end.start(static_cast<int>(left));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
    }
}

// ---- Scripted ----------------------------------------------------------------------------------------

std::optional<std::vector<std::uint64_t>> ScriptedCaptureBackend::windowListOnScreen()
{
    if (listFails)
        return std::nullopt;
    std::vector<std::uint64_t> list;
    for (const auto& window : m_windows.orderedWindows())
        list.push_back(window->windowNumber());
    for (const std::uint64_t foreign : foreignWindows)
        list.push_back(kForeignWindowBit | foreign);
    return list;
}

std::optional<QImage> ScriptedCaptureBackend::grabRect(const Rect& rect)
{
    Grab grab {rect, {}};
    for (const auto& window : m_windows.orderedWindows())
        grab.visibleWindows.push_back(window->windowNumber());
    // Recorded before the picture is made, so a grab that the test makes fail is recorded too.
    grabs.push_back(std::move(grab));
    if (picture)
        return picture(rect);
    // The casts cut fractions off: a width of 10.6 gives 10 pixels.
    QImage white(static_cast<int>(rect.width()), static_cast<int>(rect.height()), QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    return white;
}

void ScriptedCaptureBackend::waitWithoutUserInput(std::chrono::milliseconds duration)
{
    waits.push_back(duration);
    // No time passes here; the hook runs inside the wait, after it is recorded.
    if (duringWait)
        duringWait();
}

} // namespace platform
