#pragma once

#include "platform/foundation/Value.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// A posted notification: its name, the identity of the object that posted it (none when null)
// and a user-information dictionary (empty when there is none).
struct Notification {
    std::string name;
    const void* object = nullptr;
    Value::Dictionary userInfo;
};

// Observers by notification name, told on the thread that posts, in the order they were added.
// Adding, removing and posting may happen on any thread. Observers may add, remove and post while
// they are told; one removed before its turn is not called. Once removeObserver has returned the
// observer is not called again, and calls of it running on other threads have ended (a call
// running on the removing thread itself goes on), so an object may remove its observers in its
// destructor. Two observers must therefore not remove each other while both are being told on
// different threads.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    // Never 0, so 0 can stand for "not observing".
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    Token addObserver(std::string name, Observer observer);
    // Unknown tokens and tokens already removed are ignored.
    void removeObserver(Token token);
    void postNotification(const Notification& notification);
    void postNotificationName(std::string name, const void* object = nullptr, Value::Dictionary userInfo = {});

private:
    struct Entry;
    bool isCalledElsewhere(const Entry& entry) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_callEnded;
    std::vector<std::shared_ptr<Entry>> m_entries;
    Token m_nextToken = 1;
};

} // namespace platform
