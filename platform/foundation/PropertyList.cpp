/*
 * Converts between Value trees and property list bytes. Writing chooses the binary or the XML form
 * from the requested format, while reading chooses by looking at the data. The XML writer builds
 * its text by recursion over the Value. The XML reader first checks the raw text for NUL
 * characters and deep nesting, then has libplist parse it in the "C" locale, and last copies the
 * node tree into a Value. In the XML code a failure is described in the caller's Error and ends
 * the conversion at once.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/PropertyListDetail.h"
#include "platform/foundation/Utf8.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>

namespace platform {

namespace detail {

namespace {

// libplist parses XML numbers with the C library, which follows the thread's locale: under a
// comma-decimal locale "0.5" would read as 0. Reading runs in the "C" locale for the calling
// thread only.
class CLocaleScope {
public:
    // The locale object is made on first use and shared by all later scopes, so it is never freed.
    // If it cannot be made, the thread keeps the locale it has.
    CLocaleScope()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    // Null means the locale was not switched and there is nothing to put back. A thread without a
    // locale of its own gets LC_GLOBAL_LOCALE from uselocale, which is not null, so that case is
    // restored too.
    locale_t m_previous = locale_t(nullptr);
};

// plist_free releases a node together with its children, so only the root may be held this way;
// nodes reached from it are borrowed.
struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

// For what libplist allocates and leaves to the caller to free: data bytes, dictionary keys and
// the dictionary iterator.
struct MallocFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using MallocHolder = std::unique_ptr<T, MallocFree>;

// Always false, so that a writer can report and give up in one return statement.
bool writeFailure(Error* error, std::string description)
{
    setError(error, makeError(PropertyList::kErrorDomain, PropertyList::CannotWrite, std::move(description)));
    return false;
}

// The nullopt_t result converts to any optional, so a reader can report and return none in one
// statement.
std::nullopt_t readFailure(Error* error, std::string description)
{
    setError(error, makeError(PropertyList::kErrorDomain, PropertyList::CannotRead, std::move(description)));
    return std::nullopt;
}

// Writes the XML form. Written here rather than by libplist, which loses the sign of -0.0 and
// formats numbers with the C library.
class XMLWriter {
public:
    explicit XMLWriter(Error* error) : m_error(error) {}

    // Assigning m_out clears what an earlier call left. On failure the partial text stays in m_out
    // and is not handed out.
    std::optional<Bytes> write(const Value& value)
    {
        m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        if (!writeValue(value, 0))
            return std::nullopt;
        m_out += "</plist>\n";
        return Bytes(m_out.begin(), m_out.end());
    }

private:
    // Appends the element for one value, indented by one tab per level and ended by a line break.
    // False travels straight up through the recursion, with the error set at the place that
    // failed.
    bool writeValue(const Value& value, int depth)
    {
        // The top value has depth 0, so kMaxDepth levels are accepted. fromPlist starts at 1 and
        // compares with ">", which gives the same limit.
        if (depth >= PropertyList::kMaxDepth)
            return writeFailure(m_error, "property list nests too deeply");
        const std::string indent(depth, '\t');
        // The accessors are dereferenced without a check below because each case has already
        // settled the type.
        switch (value.type()) {
        case Value::Type::Null: return writeFailure(m_error, "null cannot be written to a property list");
        case Value::Type::Bool: m_out += indent + (*value.asBool() ? "<true/>\n" : "<false/>\n"); return true;
        case Value::Type::Integer:
            m_out += indent + "<integer>" + std::to_string(*value.asInteger()) + "</integer>\n";
            return true;
        case Value::Type::Real: m_out += indent + "<real>" + realText(*value.asReal()) + "</real>\n"; return true;
        case Value::Type::String:
            if (!checkText(*value.asString()))
                return false;
            m_out += indent + "<string>" + escaped(*value.asString()) + "</string>\n";
            return true;
        case Value::Type::Data:
            m_out += indent + "<data>" + stringByBase64Encode(*value.asData()) + "</data>\n";
            return true;
        case Value::Type::Date: {
            auto text = dateText(value.asDate()->timeIntervalSinceReferenceDate);
            if (!text)
                return writeFailure(m_error, "date outside the range of XML property lists");
            m_out += indent + "<date>" + *text + "</date>\n";
            return true;
        }
        case Value::Type::Array:
            if (value.asArray()->empty()) {
                m_out += indent + "<array/>\n";
                return true;
            }
            m_out += indent + "<array>\n";
            for (const Value& item : *value.asArray())
                if (!writeValue(item, depth + 1))
                    return false;
            m_out += indent + "</array>\n";
            return true;
        case Value::Type::Dictionary:
            if (value.asDictionary()->empty()) {
                m_out += indent + "<dict/>\n";
                return true;
            }
            m_out += indent + "<dict>\n";
            for (const auto& [key, item] : *value.asDictionary()) {
                // Keys need the same check and escaping as string values, since they too become
                // element text.
                if (!checkText(key))
                    return false;
                m_out += indent + "\t<key>" + escaped(key) + "</key>\n";
                if (!writeValue(item, depth + 1))
                    return false;
            }
            m_out += indent + "</dict>\n";
            return true;
        }
        return false;
    }

    // XML cannot hold NUL characters; everything else of UTF-8 is written as it is.
    bool checkText(const std::string& text)
    {
        if (text.find('\0') != std::string::npos)
            return writeFailure(m_error, "string holds a NUL character");
        if (!isValidUtf8(text))
            return writeFailure(m_error, "string is not valid UTF-8");
        return true;
    }

    // Quotation marks can stay as they are because the result is placed only between tags, never
    // inside an attribute.
    static std::string escaped(const std::string& text)
    {
        std::string result;
        result.reserve(text.size());
        for (char c : text) {
            switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '\r': result += "&#13;"; break; // kept through line-break normalisation
            default: result += c;
            }
        }
        return result;
    }

    // Infinities and NaN are handled before formatShortest, which would give "inf", or "-nan" for
    // a NaN with its sign bit set. Every NaN is written as "nan".
    static std::string realText(double value)
    {
        if (std::isinf(value))
            return value > 0 ? "+infinity" : "-infinity";
        if (std::isnan(value))
            return "nan";
        return formatShortest(value);
    }

    // "2001-01-01T00:00:00Z" in whole seconds (rounded down), within the 32-bit range of seconds
    // around the reference date that readers accept.
    static std::optional<std::string> dateText(double interval)
    {
        using namespace std::chrono;
        // Rounding down also holds before the reference date: -0.5 becomes -1, which is written as
        // "2000-12-31T23:59:59Z".
        const double seconds = std::floor(interval);
        // Written as a negated test so that NaN, for which both comparisons are false, is refused
        // too. It must come before the cast to an integer, which is undefined for values that do
        // not fit.
        if (!(seconds >= std::numeric_limits<std::int32_t>::min() &&
                seconds <= std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        constexpr std::int64_t referenceDate = 978307200; // 2001-01-01 in Unix time
        const sys_seconds time {std::chrono::seconds(static_cast<std::int64_t>(seconds) + referenceDate)};
        // Times before 1970 are negative, and the range reaches back to 1932. Rounding down to the
        // day keeps the remaining clock time between 00:00:00 and 23:59:59.
        const sys_days day = floor<days>(time);
        const year_month_day date {day};
        const hh_mm_ss clock {time - day};
        // The range test above keeps the year at four digits, so the text is 20 characters and its
        // ending NUL fits.
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
            unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
            int(clock.seconds().count()));
        return std::string(text);
    }

    Error* m_error;
    std::string m_out;
};

// Copies a node and everything below it into a Value; the nodes stay owned by the tree they hang
// in. Where a child fails, its error is already set and the levels above only return none.
std::optional<Value> fromPlist(plist_t node, int depth, Error* error)
{
    if (depth > PropertyList::kMaxDepth)
        return readFailure(error, "property list nests too deeply");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // Negative integers arrive as their unsigned 64-bit pattern, and the cast brings the sign
        // back: all bits set gives -1.
        return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        // The pointer leads into the node itself, so the text is copied and must not be freed
        // here.
        const char* text = plist_get_string_ptr(node, &length);
        std::string result = text ? std::string(text, length) : std::string();
        // Refuses the same strings that checkText refuses when writing.
        if (result.find('\0') != std::string::npos || !isValidUtf8(result))
            return readFailure(error, "string is not valid UTF-8");
        return Value(std::move(result));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The fraction follows the sign of the seconds: -2 and 500000 give -2.5, while 3 and
        // 250000 give 3.25.
        const double fraction = std::abs(microseconds) / 1e6;
        return Value(Date {seconds < 0 ? seconds - fraction : seconds + fraction});
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        // Takes ownership of the allocated bytes before they are copied, so they are freed even if
        // the copy throws. A null pointer gives empty data.
        MallocHolder<char> data(raw);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.get());
        return Value(bytes ? Bytes(bytes, bytes + length) : Bytes());
    }
    case PLIST_UID: {
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        // A UID becomes a dictionary with one entry, so the XML writer needs no case of its own
        // for it.
        return Value(Value::Dictionary {{"CF$UID", Value(static_cast<std::int64_t>(uid))}});
    }
    case PLIST_ARRAY: {
        Value::Array items;
        const std::uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            plist_t item = plist_array_get_item(node, i);
            // A missing item is reported here, so that fromPlist is not called with a null node.
            auto value = item ? fromPlist(item, depth + 1, error) : readFailure(error, "bad array");
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
        }
        return Value(std::move(items));
    }
    case PLIST_DICT: {
        Value::Dictionary entries;
        plist_dict_iter rawIterator = nullptr;
        plist_dict_new_iter(node, &rawIterator);
        // Held by an owner because the loop has early returns, which would otherwise leak the
        // iterator.
        MallocHolder<void> iterator(rawIterator);
        while (true) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator.get(), &rawKey, &item);
            // Owned before the end test and the failure returns, so the key is freed on each way
            // out of the loop body.
            MallocHolder<char> key(rawKey);
            // A null item marks the end of the dictionary.
            if (!item)
                break;
            if (!key || !isValidUtf8(key.get()))
                return readFailure(error, "bad dictionary key");
            auto value = fromPlist(item, depth + 1, error);
            if (!value)
                return std::nullopt;
            entries.emplace(key.get(), std::move(*value));
        }
        return Value(std::move(entries));
    }
    default: return readFailure(error, "unsupported object");
    }
}

// Deepest nesting of array and dict elements, counted from the raw text so that libplist's own
// recursive parser is never handed a document that could exhaust the stack.
int xmlNestingDepth(std::string_view text)
{
    // Opening tags add one and closing tags take one away: "<dict><array/><array></array></dict>"
    // reaches 2, as the empty element is not counted.
    int depth = 0;
    int deepest = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        const bool closing = rest.starts_with('/');
        const std::string_view name = closing ? rest.substr(1) : rest;
        std::size_t length = 0;
        if (name.starts_with("array"))
            length = 5;
        else if (name.starts_with("dict"))
            length = 4;
        else
            continue;
        // The name has to end here, or "<dictionary>" would be counted as a dict. A name cut off
        // by the end of the text still counts.
        if (name.size() > length && name[length] != '>' && name[length] != '/' &&
            !std::isspace(static_cast<unsigned char>(name[length])))
            continue;
        if (closing) {
            --depth;
            continue;
        }
        // The position is relative to the name, and the slash is looked for just before the ">",
        // so "<array />" is recognised as well.
        const std::size_t end = name.find('>');
        if (end != std::string_view::npos && end > 0 && name[end - 1] == '/')
            continue; // <array/>
        deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace

std::optional<Bytes> writeXMLPropertyList(const Value& value, Error* error)
{
    return XMLWriter(error).write(value);
}

std::optional<Value> readXMLPropertyList(std::span<const std::uint8_t> data, Error* error)
{
    // The parser takes a 32-bit length, and the cast below would cut a larger size short.
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        return readFailure(error, "property list too large");
    // A NUL-terminated copy: the parser must never run past the end of the input.
    const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    // XML never holds NUL characters, and libplist aborts on strings that contain them.
    if (text.find('\0') != std::string::npos)
        return readFailure(error, "not a property list");
    // Has to run before plist_from_xml; the depth test in fromPlist comes only after the whole
    // document has been parsed.
    if (xmlNestingDepth(text) > PropertyList::kMaxDepth)
        return readFailure(error, "property list nests too deeply");
    // Must be in place before the parse. The thread's own locale returns when the function is
    // left, on failure too.
    CLocaleScope locale;
    plist_t raw = nullptr;
    plist_from_xml(text.c_str(), static_cast<std::uint32_t>(text.size()), &raw);
    // The result code of the parser is not looked at; whether there is a root node decides.
    PlistHolder root(raw);
    if (!root)
        return readFailure(error, "not a property list");
    return fromPlist(root.get(), 1, error);
}

} // namespace detail

std::optional<Bytes> PropertyList::dataFromPropertyList(const Value& value, PropertyListFormat format, Error* error)
{
    // Any format other than Binary is written as XML.
    return format == PropertyListFormat::Binary ? detail::writeBinaryPropertyList(value, error)
                                                : detail::writeXMLPropertyList(value, error);
}

std::optional<Value> PropertyList::propertyListFromData(
    std::span<const std::uint8_t> data, Error* error, PropertyListFormat* format)
{
    // Empty input is answered here, so both readers get at least one byte.
    if (data.empty()) {
        setError(error, makeError(kErrorDomain, CannotRead, "no data"));
        return std::nullopt;
    }
    // Data not recognised as binary goes to the XML reader, which then reports input that is
    // neither form.
    const bool binary = detail::isBinaryPropertyList(data);
    auto value = binary ? detail::readBinaryPropertyList(data, error) : detail::readXMLPropertyList(data, error);
    // *format is written only on success; after a failure the caller's variable keeps its value.
    if (value && format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return value;
}

} // namespace platform
