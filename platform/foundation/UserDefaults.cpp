/*
 * Answers typed reads from a table of registered default values. The typed readers fetch a copy
 * through objectForKey(), which holds the lock only for the lookup, and convert it afterwards.
 * Texts take their own route, because the number readers of Value give just the fallback for them.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Numbers.h"

namespace platform {

namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed,
// whatever the locale.
std::string_view trimmedStart(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    return text;
}

// A text as a bool, the way property-list readers take "YES" and "NO": true when it starts with
// "Y", "y", "T", "t" or a non-zero digit (after white space, a sign and leading zeros).
bool textAsBool(std::string_view text)
{
    text = trimmedStart(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    // "007" leaves "7" and is true; "0" leaves nothing and is false. "0.5" leaves ".5" and is
    // false too, although it reads as a non-zero double.
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double textAsDouble(std::string_view text)
{
    return parseLeadingDouble(text).value_or(0.0);
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults)
{
    // One lock spans the whole batch, so a reader on another thread sees all of it or none.
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : defaults)
        m_registered.insert_or_assign(key, value);
}

Value UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_registered.find(std::string(key));
    return it == m_registered.end() ? Value() : it->second;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (const std::string* text = value.asString())
        return textAsBool(*text);
    return value.boolValue();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    // Going through double lets a fraction count: "2.9" becomes 2.9 and is then cut to 2, with
    // Value clamping what exceeds the int64 range.
    if (const std::string* text = value.asString())
        return Value(textAsDouble(*text)).integerValue();
    return value.integerValue();
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    const Value value = objectForKey(key);
    if (const std::string* text = value.asString())
        return textAsDouble(*text);
    return value.doubleValue();
}

Value::Dictionary UserDefaults::registeredDefaults() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

} // namespace platform
