/*
 * Keeps a capture device's configuration and tells observers when another program takes or
 * releases the device. Configuration setters work only while the lock count is above zero, and a
 * real change raises the generation number. Observers have a mutex of their own and are called
 * from a copy of the list, outside that mutex.
 */
#include "platform/media/CaptureDevice.h"

#include <algorithm>
#include <cerrno>

namespace platform {

// One registration, shared by the list and by notifications in progress, so it outlives its
// removal. `callMutex` guards `removed` and is held during the call.
struct CaptureDevice::Observer {
    Token token;
    std::function<void()> call;
    std::recursive_mutex callMutex;
    bool removed = false;
};

CaptureDevice::CaptureDevice(Description description) : m_description(std::move(description))
{
    if (!m_description.formats.empty())
        m_activeFormat = m_description.formats.front();
}

// The configuration lock is a count, not a mutex held between calls: two successful locks need two
// unlocks before the setters refuse again.
bool CaptureDevice::lockForConfiguration(Error* error)
{
    if (m_disconnected || m_refusesLock) {
        setError(
            error, makeError(kPOSIXErrorDomain, m_disconnected ? ENODEV : EBUSY, "the device cannot be configured"));
        return false;
    }
    std::lock_guard lock(m_mutex);
    ++m_lockCount;
    return true;
}

void CaptureDevice::unlockForConfiguration()
{
    std::lock_guard lock(m_mutex);
    if (m_lockCount > 0)
        --m_lockCount;
}

CaptureDeviceFormat CaptureDevice::activeFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_activeFormat;
}

bool CaptureDevice::setActiveFormat(const CaptureDeviceFormat& format)
{
    std::lock_guard lock(m_mutex);
    if (m_lockCount == 0 || std::find(formats().begin(), formats().end(), format) == formats().end())
        return false;
    // Setting the format already active succeeds without moving the generation, so running capture
    // is not disturbed.
    if (!(m_activeFormat == format)) {
        m_activeFormat = format;
        // A frame time set for the old format does not carry over, so callers set the format first
        // and the frame time after it.
        m_minFrameDuration = {};
        ++m_generation;
    }
    return true;
}

FrameDuration CaptureDevice::activeVideoMinFrameDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_minFrameDuration;
}

bool CaptureDevice::setActiveVideoMinFrameDuration(FrameDuration duration)
{
    std::lock_guard lock(m_mutex);
    if (m_lockCount == 0)
        return false;
    if (!(m_minFrameDuration == duration)) {
        m_minFrameDuration = duration;
        ++m_generation;
    }
    return true;
}

void CaptureDevice::setInUseByAnotherApplication(bool inUse)
{
    // The exchange makes test and change one step: when two threads report the same new value, one
    // of them notifies.
    if (m_inUse.exchange(inUse) == inUse)
        return;
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(m_observerMutex);
        // The copy lets an observer add or remove observers during its call without deadlocking on
        // this mutex.
        observers = m_observers;
    }
    for (const auto& observer : observers) {
        std::lock_guard call(observer->callMutex);
        // The copy may still hold an observer that was removed after it was taken.
        if (!observer->removed)
            observer->call();
    }
}

CaptureDevice::Token CaptureDevice::addInUseObserver(std::function<void()> observer)
{
    auto entry = std::make_shared<Observer>();
    entry->call = std::move(observer);
    std::lock_guard lock(m_observerMutex);
    entry->token = m_nextToken++;
    m_observers.push_back(entry);
    return entry->token;
}

void CaptureDevice::removeInUseObserver(Token token)
{
    std::shared_ptr<Observer> entry;
    {
        std::lock_guard lock(m_observerMutex);
        auto found = std::find_if(m_observers.begin(), m_observers.end(), [&](auto& o) { return o->token == token; });
        if (found == m_observers.end())
            return;
        entry = *found;
        m_observers.erase(found);
    }
    // Waits for a call running on another thread; a call on this thread itself goes on (recursive).
    std::lock_guard call(entry->callMutex);
    entry->removed = true;
}

} // namespace platform
