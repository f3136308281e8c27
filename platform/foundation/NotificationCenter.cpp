/*
 * Delivers notifications on the posting thread without holding the lock while an observer runs. A
 * post copies the matching entries under m_mutex, then visits each one, checking again under the
 * lock that it is still registered and recording its own thread before the call. Removal marks and
 * erases the entry, then waits on m_callEnded until no other thread is recorded in it. m_mutex
 * guards the list, the removed flags and the caller lists.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace platform {

struct NotificationCenter::Entry {
    Token token;
    std::string name;
    Observer observer;
    // Read by posts that copied the entry before it was erased; taking it out of m_entries alone
    // would not stop them.
    bool removed = false;
    // The threads calling the observer right now, once per call under way.
    std::vector<std::thread::id> callers;
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer)
{
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->observer = std::move(observer);
    std::lock_guard lock(m_mutex);
    entry->token = m_nextToken++;
    m_entries.push_back(entry);
    return entry->token;
}

bool NotificationCenter::isCalledElsewhere(const Entry& entry) const
{
    const auto self = std::this_thread::get_id();
    return std::any_of(
        entry.callers.begin(), entry.callers.end(), [self](std::thread::id caller) { return caller != self; });
}

void NotificationCenter::removeObserver(Token token)
{
    std::unique_lock lock(m_mutex);
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [token](const auto& entry) { return entry->token == token; });
    if (found == m_entries.end())
        return;
    // Keeps the entry alive through the wait after the erase drops the list's reference.
    const std::shared_ptr<Entry> entry = *found;
    entry->removed = true;
    m_entries.erase(found);
    // The wait releases m_mutex, which an ending call needs to take its thread off the list. Calls
    // on this thread do not count, so an observer can remove itself.
    m_callEnded.wait(lock, [&] { return !isCalledElsewhere(*entry); });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        // An observer added after this copy is not told of this notification.
        for (const auto& entry : m_entries)
            if (entry->name == notification.name)
                matching.push_back(entry);
    }
    const auto self = std::this_thread::get_id();
    for (const auto& entry : matching) {
        {
            std::lock_guard lock(m_mutex);
            if (entry->removed)
                continue;
            entry->callers.push_back(self);
        }
        // The caller is taken off the list however the observer ends.
        struct CallEnd {
            NotificationCenter& center;
            Entry& entry;
            std::thread::id self;
            ~CallEnd()
            {
                {
                    std::lock_guard lock(center.m_mutex);
                    // Erases one occurrence only, so a nested post on the same thread leaves the
                    // outer call recorded.
                    entry.callers.erase(std::find(entry.callers.begin(), entry.callers.end(), self));
                }
                center.m_callEnded.notify_all();
            }
        } callEnd {*this, *entry, self};
        entry->observer(notification);
    }
}

void NotificationCenter::postNotificationName(std::string name, const void* object, Value::Dictionary userInfo)
{
    postNotification({std::move(name), object, std::move(userInfo)});
}

} // namespace platform
