/*
 * Drops a message while output is suppressed or its level is under the threshold, and otherwise
 * writes it as a single line. Callers use the VARNEL_LOG macro, which goes through the shared
 * logger and supplies file and line.
 */
#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"

#include <iostream>

std::optional<Logging::Level> Logging::levelFromRawValue(int rawValue)
{
    for (Level level : {Level::Debug, Level::Info, Level::Warning, Level::Error, Level::Critical})
        if (static_cast<int>(level) == rawValue)
            return level;
    return std::nullopt;
}

std::string_view Logging::displayName(Level level)
{
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    return "";
}

Logging& Logging::logger()
{
    static Logging shared(Level::Debug, true, std::cerr);
    return shared;
}

// The logger keeps only a reference to the stream, so the stream must outlive it.
Logging::Logging(Level level, bool isLogOutputSuppressed, std::ostream& out)
    : m_level(level), m_isLogOutputSuppressed(isLogOutputSuppressed), m_out(out)
{
}

void Logging::log(Level level, const std::string& message, std::string_view file, int line) const
{
    // Level numbers rise with severity: at threshold Warning (20), Info (10) is dropped and Error
    // (30) passes.
    if (m_isLogOutputSuppressed || level < m_level)
        return;
    m_out << displayName(level) << ' ' << message << " (" << file << ':' << line << ")\n";
}
