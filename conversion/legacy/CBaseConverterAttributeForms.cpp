/*
 * Colour, font size and circle conversions of `CBaseConverter` are handed on to shared functions,
 * while the transform text and the C-string replacement are worked out here. The "::" in the
 * forwarding calls selects the free function of the same name, as the member would otherwise call
 * itself. `FindAndReplaceString` hands back either its own argument or a new buffer, so its caller
 * has to tell the two apart before freeing.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/iwb/CCFFShapeWriters.h"

namespace {

// Looks up with `find` because the map is const and must not gain keys.
double valueOr0(const OXMNumberMap& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? 0.0 : found->second;
}

} // namespace

std::string CBaseConverter::convertARGBColor(const std::string& color, const std::string& opacity)
{
    // An empty colour gives the alpha pair alone.
    return ::convertARGBColor(color.empty() ? std::string("#") : color, opacity);
}

std::string CBaseConverter::convertRGBColor(const std::string& color)
{
    return ::convertRGBColor(color);
}

std::string CBaseConverter::convertAlphaColor(const std::string& color)
{
    return ::convertAlphaColor(color);
}

std::string CBaseConverter::convertTransformToZAM(const std::string&)
{
    return "rotate(0.000000)";
}

std::string CBaseConverter::convertTransformFromZAM(const std::string& rotation, const OXMNumberMap& rect)
{
    // The angle is carried over as written.
    const auto open = rotation.find('(');
    const auto close = rotation.rfind(')');
    // Text without parentheses is taken whole as the angle. "rotate(45.5)" with a box at 0,0 sized
    // 10 by 20 gives "translate(0,0) rotate(45.5,5.000000,10.000000)".
    const std::size_t begin = open == std::string::npos ? 0 : open + 1;
    const std::size_t end = close == std::string::npos ? rotation.size() : close;
    // The comparison keeps the unsigned length from wrapping round when a ")" stands before the
    // "(".
    const std::string angle = end > begin ? rotation.substr(begin, end - begin) : std::string();
    const double cx = valueOr0(rect, "x") + valueOr0(rect, "width") * 0.5;
    const double cy = valueOr0(rect, "y") + valueOr0(rect, "height") * 0.5;
    return "translate(0,0) rotate(" + angle + "," + OXMDecimalText(cx) + "," + OXMDecimalText(cy) + ")";
}

OXMAttrMap CBaseConverter::convertEllipseRectToCffCircle(
    const std::string& x, const std::string& y, const std::string& width, const std::string& height)
{
    return CCFFCircleWriter::convertEllipseRectToCffCircle(x, y, width, height);
}

std::string CBaseConverter::convertFontSizeToZAM(const std::string& size)
{
    return ::convertFontSizeToZAM(size);
}

const char* FindAndReplaceString(const char* source, const char* pattern, const char* replacement)
{
    // An empty pattern would match at the same place for ever in the counting loop.
    if (source == nullptr || pattern == nullptr || replacement == nullptr || *pattern == '\0') {
        return source;
    }
    const std::size_t patternLength = std::strlen(pattern);
    std::size_t count = 0;
    for (const char* found = std::strstr(source, pattern); found != nullptr;
         found = std::strstr(found + patternLength, pattern)) {
        ++count;
    }
    if (count == 0) {
        return source;
    }
    const std::size_t replacementLength = std::strlen(replacement);
    // Replacing "-" by "--" in "a-b-c" needs 5 - 2 + 4 + 1 = 8 bytes. Matches are counted without
    // overlap, just as the copying loop finds them, so the size fits exactly.
    const std::size_t size = std::strlen(source) - count * patternLength + count * replacementLength + 1;
    // The zeroed memory supplies the end mark, which none of the copies below writes. The buffer
    // belongs to the caller and is released with `std::free`.
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    char* out = buffer;
    const char* rest = source;
    for (const char* found = std::strstr(rest, pattern); found != nullptr; found = std::strstr(rest, pattern)) {
        std::memcpy(out, rest, static_cast<std::size_t>(found - rest));
        out += found - rest;
        std::memcpy(out, replacement, replacementLength);
        out += replacementLength;
        // The search goes on in the source, so a replacement that contains the pattern is not
        // replaced again.
        rest = found + patternLength;
    }
    std::memcpy(out, rest, std::strlen(rest));
    return buffer;
}
