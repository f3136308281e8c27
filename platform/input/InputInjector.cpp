/*
 * Holds the process-wide injector pointer behind InputInjector::shared() and the logs of the
 * recording injector. A call to shared() gives the object last passed to setShared(), or a
 * fallback that refuses events when the pointer is null. The recorder appends under its mutex and
 * hands out copies, so a test can read while other threads post.
 */
#include "platform/input/InputInjector.h"

#include <atomic>

namespace platform {

namespace {

class SilentInputInjector : public InputInjector {
public:
    bool postKeyEvent(std::uint16_t, bool, std::uint64_t) override { return false; }
    bool postMouseEvent(MouseEventType, double, double) override { return false; }
};

std::atomic<InputInjector*>& installedInjector()
{
    static std::atomic<InputInjector*> injector {nullptr};
    return injector;
}

} // namespace

InputInjector& InputInjector::shared()
{
    // The pointer is loaded once, so the object tested is the object returned. Nothing here owns
    // it: the installer must keep it alive while callers use the reference.
    if (InputInjector* installed = installedInjector().load())
        return *installed;
    static SilentInputInjector silent;
    return silent;
}

void InputInjector::setShared(InputInjector* injector)
{
    // Null brings the silent fallback back.
    installedInjector().store(injector);
}

bool RecordingInputInjector::postKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags)
{
    std::lock_guard lock(m_mutex);
    m_keyEvents.push_back({keyCode, down, flags});
    return true;
}

bool RecordingInputInjector::postMouseEvent(MouseEventType type, double x, double y)
{
    std::lock_guard lock(m_mutex);
    m_mouseEvents.push_back({type, x, y});
    return true;
}

bool RecordingInputInjector::warpPointer(double x, double y)
{
    std::lock_guard lock(m_mutex);
    m_warps.emplace_back(x, y);
    return true;
}

std::vector<std::pair<double, double>> RecordingInputInjector::warps() const
{
    std::lock_guard lock(m_mutex);
    return m_warps;
}

std::vector<RecordingInputInjector::MouseEvent> RecordingInputInjector::mouseEvents() const
{
    std::lock_guard lock(m_mutex);
    return m_mouseEvents;
}

std::vector<RecordingInputInjector::KeyEvent> RecordingInputInjector::keyEvents() const
{
    std::lock_guard lock(m_mutex);
    return m_keyEvents;
}

} // namespace platform
