/*
 * Turns string keys into display text, with the table lookup at the bottom and the multi-line and
 * QString forms built on top of it.
 */
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

namespace {
constexpr const char* kInvalidKey = "# INVALID KEY #";
}

std::string localized(const std::string& key, const platform::LocalizedStrings& table)
{
    // The placeholder is passed as the fallback, so one comparison below catches it wherever it
    // came from.
    const std::string text = table.localizedString(key, kInvalidKey);
    return text == kInvalidKey ? "!!UNLOCALIZED!!" : text;
}

std::string localized(const std::string& key)
{
    return localized(key, platform::LocalizedStrings::main());
}

std::string localizedLines(std::initializer_list<std::string> keys)
{
    std::string lines;
    bool first = true;
    for (const std::string& key : keys) {
        // The break goes before each text but the first, so no newline trails.
        lines += (first ? "" : "\n") + localized(key);
        first = false;
    }
    return lines;
}

QString qLocalized(const std::string& key)
{
    return QString::fromStdString(localized(key));
}

QString qLocalizedLines(std::initializer_list<std::string> keys)
{
    return QString::fromStdString(localizedLines(keys));
}
