#include "conversion/iwb/CFFPagePipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/OXMOrderedEffects.h"
#include "conversion/iwb/CCFFShapeReader.h"

namespace {

struct Slot {
    CXMLPage* page = nullptr;
    // The page is made ahead on a worker, with that many bytes of attributes as read.
    bool ahead = false;
    std::size_t bytes = 0;
    bool made = false;
    CNativeWriterFactory::PageText text;
    std::exception_ptr error;
    OXMOrderedEffects effects;
};

// The bytes of the page's attributes as read when every reader of the page converts on its own; none else.
std::optional<std::size_t> bytesConvertingOnItsOwn(const CXMLPage& page)
{
    std::size_t bytes = 0;
    for (const auto& shape : page.m_shapeList) {
        const auto* reader = dynamic_cast<const CCFFShapeReader*>(shape.get());
        if (reader == nullptr || !reader->convertsOnItsOwn()) {
            return std::nullopt;
        }
        bytes += reader->m_parsedAttrs.size();
    }
    return bytes;
}

// The pages made ahead: workers take them in page order while the attributes under way leave room.
class Ahead {
public:
    Ahead(std::vector<Slot>& slots, const CNativeWriterFactory& writer) : m_slots(slots), m_writer(writer) {}

    // A worker's loop: the next page to make ahead, until there is none or the pipeline stops.
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (m_next < m_slots.size() && !m_slots[m_next].ahead) {
                ++m_next;
            }
            if (m_stopped || m_next == m_slots.size()) {
                return;
            }
            Slot& slot = m_slots[m_next];
            // The page waits for room unless nothing is under way (the calling thread waits for it then).
            if (m_underWay != 0 && m_underWay + slot.bytes > CFFPagePipeline::kAheadBytes) {
                m_changed.wait(lock);
                continue;
            }
            ++m_next;
            m_underWay += slot.bytes;
            if (!m_spareTexts.empty()) {
                slot.text.text = std::move(m_spareTexts.back());
                m_spareTexts.pop_back();
            }
            lock.unlock();
            make(slot);
            lock.lock();
            slot.made = true;
            m_changed.notify_all();
        }
    }

    // The calling thread: waits until the page is made.
    void waitFor(const Slot& slot)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return slot.made; });
    }
    // The calling thread: the page is handed on, and its room is free. The room of its text is kept for a
    // later page: memory new to a thread costs a page fault every four kilobytes.
    void handed(Slot& slot)
    {
        const std::lock_guard lock(m_mutex);
        m_underWay -= slot.bytes;
        if (slot.text.text.capacity() != 0) {
            m_spareTexts.push_back(std::exchange(slot.text.text, {}));
        }
        m_changed.notify_all();
    }
    // No further page is taken.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    void make(Slot& slot) const
    {
        const OXMOrderedEffects::Keeping keeping(slot.effects);
        try {
            CXMLDocument::convertPageToNative(*slot.page);
            // The text is about as long as the attributes read.
            slot.text.text.reserve(slot.bytes + slot.bytes / 4);
            m_writer.makePageText(*slot.page, slot.text);
        } catch (...) {
            slot.error = std::current_exception();
        }
    }

    std::vector<Slot>& m_slots;
    const CNativeWriterFactory& m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    std::size_t m_underWay = 0;
    bool m_stopped = false;
    std::vector<std::string> m_spareTexts;
};

// Stops the workers as the pipeline ends, also by an error, before they are joined.
struct StopAhead {
    Ahead& ahead;
    ~StopAhead() { ahead.stop(); }
};

} // namespace

CFFPagePipeline::CFFPagePipeline(const CNativeWriterFactory& writer, std::size_t workers)
    : m_writer(writer), m_workers(workers)
{
}

void CFFPagePipeline::convert(const std::vector<std::shared_ptr<CXMLPage>>& pages, const Hand& hand) const
{
    std::vector<Slot> slots(pages.size());
    std::size_t aheadPages = 0;
    for (std::size_t at = 0; at < pages.size(); ++at) {
        slots[at].page = pages[at].get();
        if (m_workers == 0) {
            continue;
        }
        if (const auto bytes = bytesConvertingOnItsOwn(*pages[at]); bytes && *bytes <= kLongestPageAhead) {
            slots[at].ahead = true;
            slots[at].bytes = *bytes;
            ++aheadPages;
        }
    }
    Ahead ahead(slots, m_writer);
    std::vector<std::jthread> workers;
    const StopAhead stopAhead {ahead};
    for (std::size_t n = 0; n < std::min(m_workers, aheadPages); ++n) {
        try {
            workers.emplace_back([&ahead] { ahead.work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (workers.empty()) {
        for (Slot& slot : slots) {
            slot.ahead = false;
        }
    }
    for (Slot& slot : slots) {
        if (!slot.ahead) {
            CXMLDocument::convertPageToNative(*slot.page);
            hand(*slot.page, nullptr);
            continue;
        }
        ahead.waitFor(slot);
        slot.effects.carryOutKept();
        if (slot.error) {
            std::rethrow_exception(slot.error);
        }
        hand(*slot.page, &slot.text);
        ahead.handed(slot);
    }
}
