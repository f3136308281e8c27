#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace platform {

// User defaults: the values the program reads by key. This holds the registration domain, the
// defaults that the program registers at start-up; the settings store that keeps the user's own
// values builds on it and falls back to these. Safe to use from any thread.
class UserDefaults {
public:
    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process's shared defaults.
    static UserDefaults& standard();

    // Adds the entries to the registration domain; a key registered again takes the new value.
    void registerDefaults(const Value::Dictionary& defaults);

    // The registered value of `key`; null when none is registered.
    Value objectForKey(std::string_view key) const;

    // Readers as user defaults read values: numbers and bools as numbers, and texts such as
    // "YES", "true", "1" or "2.5" by their leading characters. Unregistered keys give false / 0.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;

    // A copy of the whole registration domain.
    Value::Dictionary registeredDefaults() const;

private:
    mutable std::mutex m_mutex;
    Value::Dictionary m_registered;
};

} // namespace platform
