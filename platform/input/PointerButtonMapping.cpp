/*
 * Tells whether the X server's pointer mapping swaps the left and right buttons. The X source
 * keeps a connection open between questions, and a caching wrapper with its own lock spares the
 * server repeated round trips. The process-wide instance joins the two.
 */
#include "platform/input/PointerButtonMapping.h"

#include <X11/Xlib.h>

namespace platform {

namespace {

class XPointerButtonMapping final : public PointerButtonMapping {
public:
    explicit XPointerButtonMapping(std::string displayName) : m_displayName(std::move(displayName)) {}

    ~XPointerButtonMapping() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isLeftRightSwapped() override
    {
        std::lock_guard lock(m_mutex);
        // Opened at the first question; after a failure the next question tries again.
        if (!m_display)
            m_display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
        if (!m_display)
            return false;
        unsigned char map[256] = {};
        const int buttons = XGetPointerMapping(m_display, map, sizeof map);
        // Entry 0 is what physical button 1 acts as: a mapping of 3, 2, 1 answers true, 1, 2, 3
        // false.
        return buttons >= 1 && map[0] == 3;
    }

private:
    std::string m_displayName;
    std::mutex m_mutex;
    Display* m_display = nullptr;
};

} // namespace

std::shared_ptr<PointerButtonMapping> makeXPointerButtonMapping(std::string displayName)
{
    return std::make_shared<XPointerButtonMapping>(std::move(displayName));
}

CachedPointerButtonMapping::CachedPointerButtonMapping(
    std::shared_ptr<PointerButtonMapping> source, std::chrono::steady_clock::duration period, Clock clock)
    : m_source(std::move(source)), m_period(period), m_clock(std::move(clock))
{
}

bool CachedPointerButtonMapping::isLeftRightSwapped()
{
    std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    // With a period of one second, an answer from 10.0 s still serves at 10.9 s and is renewed at
    // 11.0 s. The lock stays held meanwhile, so concurrent callers wait for one answer.
    if (!m_asked || now - m_askedAt >= m_period) {
        m_answer = m_source->isLeftRightSwapped();
        m_asked = true;
        m_askedAt = now;
    }
    return m_answer;
}

std::shared_ptr<PointerButtonMapping> systemPointerButtonMapping()
{
    static const auto mapping = std::make_shared<CachedPointerButtonMapping>(makeXPointerButtonMapping());
    return mapping;
}

} // namespace platform
