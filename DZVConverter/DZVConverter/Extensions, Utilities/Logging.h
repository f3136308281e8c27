#pragma once

// The batch converter's diagnostic logger: five levels and one shared logger, which the delivered
// program makes with its output suppressed, so that a call writes nothing anywhere.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

class Logging {
public:
    enum class Level : int { Debug = 0, Info = 10, Warning = 20, Error = 30, Critical = 40 };

    // The level of a raw value; none for any number but the five.
    static std::optional<Level> levelFromRawValue(int rawValue);
    static std::string_view displayName(Level level);

    // The shared logger: level Debug, output suppressed.
    static Logging& logger();

    // A logger that writes to `out` (when not suppressed) the lines at `level` or above.
    Logging(Level level, bool isLogOutputSuppressed, std::ostream& out);

    Level level() const { return m_level; }
    bool isLogOutputSuppressed() const { return m_isLogOutputSuppressed; }

    // One line "LEVEL message (file:line)"; nothing at all while suppressed.
    void log(Level level, const std::string& message, std::string_view file, int line) const;

private:
    const Level m_level;
    const bool m_isLogOutputSuppressed;
    std::ostream& m_out;
};

#define VARNEL_LOG(level, message) Logging::logger().log(Logging::Level::level, (message), __FILE__, __LINE__)
