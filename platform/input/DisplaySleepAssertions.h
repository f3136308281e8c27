#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Power assertions that keep the display awake (no screen saver, no display sleep) while they are held.
class DisplaySleepAssertions {
public:
    virtual ~DisplaySleepAssertions() = default;
    // Takes one assertion named `name`; none when it could not be taken (then there is nothing to release).
    virtual std::optional<std::uint32_t> createNoDisplaySleepAssertion(const std::string& name) = 0;
    virtual void releaseAssertion(std::uint32_t assertion) = 0;
};

// The session's: org.freedesktop.ScreenSaver.Inhibit on the session bus when that service is present, else
// XScreenSaverSuspend on a connection of its own to the X server (held until released). Main thread.
std::shared_ptr<DisplaySleepAssertions> makeSystemDisplaySleepAssertions();

// Records what it is asked, in order ("create:<name>", "release:<id>"); fails creations while told to.
class RecordingDisplaySleepAssertions final : public DisplaySleepAssertions {
public:
    std::optional<std::uint32_t> createNoDisplaySleepAssertion(const std::string& name) override;
    void releaseAssertion(std::uint32_t assertion) override;
    std::vector<std::string> calls() const;
    void setFails(bool fails);

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    bool m_fails = false;
    std::uint32_t m_next = 1;
};

} // namespace platform
