#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The system's setting for left-handed use: whether the primary and secondary buttons are swapped.
class PointerButtonMapping {
public:
    virtual ~PointerButtonMapping() = default;
    virtual bool isLeftRightSwapped() = 0;
};

// The X server's pointer mapping: swapped when button 1 is mapped to button 3. Answers NO without an X display.
// Safe to use from any thread (it keeps its own connection under a lock).
std::shared_ptr<PointerButtonMapping> makeXPointerButtonMapping(std::string displayName = {});

// Asks its source at most once per period and answers the last answer in between.
class CachedPointerButtonMapping final : public PointerButtonMapping {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit CachedPointerButtonMapping(std::shared_ptr<PointerButtonMapping> source,
        std::chrono::steady_clock::duration period = std::chrono::seconds(1),
        Clock clock = &std::chrono::steady_clock::now);
    bool isLeftRightSwapped() override;

private:
    std::shared_ptr<PointerButtonMapping> m_source;
    std::chrono::steady_clock::duration m_period;
    Clock m_clock;
    std::mutex m_mutex;
    bool m_asked = false;
    bool m_answer = false;
    std::chrono::steady_clock::time_point m_askedAt;
};

// The process's X pointer mapping, asked at most once a second.
std::shared_ptr<PointerButtonMapping> systemPointerButtonMapping();

} // namespace platform
