/*
 * Turns a property tree into XML text, writes that text to a file, and separately rewrites
 * "<CDATA>" elements inside finished XML text. The tree path runs from the top-level nodes through
 * a recursive element writer that appends to one output string, with character data and attribute
 * values escaped on the way. The text path builds no tree: it copies the input piece by piece and
 * replaces only the elements it can convert. Both paths produce their CDATA sections with the same
 * helper, and nothing is kept between calls.
 */
#include "conversion/iwb/CFFContentWriter.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>

#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace pt = boost::property_tree;

namespace {

const char* const kCommentKey = "<xmlcomment>";
const char* const kCDATAKey = "CDATA";

// Character entities as the property-tree writer uses them; in attribute values also line breaks and tabs.
std::string encode(const std::string& text, bool attribute)
{
    if (text.empty()) {
        return text;
    }
    // Text of spaces alone starts with a character reference, so a reader that drops blank text
    // still finds content: three spaces become "&#32;" and two spaces. The size is at least 1 here
    // because empty text has already returned.
    if (text.find_first_not_of(' ') == std::string::npos) {
        return "&#32;" + std::string(text.size() - 1, ' ');
    }
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '&': result += "&amp;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&apos;"; break;
        // A parser turns literal line breaks and tabs in attribute values into spaces; as
        // references they survive.
        case '\n': result += attribute ? "&#10;" : "\n"; break;
        case '\r': result += attribute ? "&#13;" : "\r"; break;
        case '\t': result += attribute ? "&#9;" : "\t"; break;
        default: result += c; break;
        }
    }
    return result;
}

// The text as CDATA sections: a "]]>" ends one section after its "]]" and starts the next with ">".
std::string cdataSections(const std::string& text)
{
    std::string result = "<![CDATA[";
    std::size_t start = 0;
    // For "a]]>b" the match is at 1: "a]]" is written, the section is closed and reopened, and
    // ">b" follows from offset 3.
    for (std::size_t found = text.find("]]>"); found != std::string::npos; found = text.find("]]>", start)) {
        result.append(text, start, found + 2 - start);
        result += "]]><![CDATA[";
        start = found + 2;
    }
    result.append(text, start, std::string::npos);
    result += "]]>";
    return result;
}

void writeElement(std::string& out, const std::string& name, const pt::ptree& element)
{
    // Such an element loses its tags: its own data and its text children, joined in order, become
    // the section's content.
    if (name == kCDATAKey) {
        std::string text = element.data();
        for (const auto& [key, child] : element) {
            if (key == kOXMTextKey) {
                text += child.data();
            }
        }
        out += cdataSections(text);
        return;
    }
    // Any child besides the attributes, even an empty text piece, gives a start and end tag
    // instead of "/>".
    bool attributesOnly = element.data().empty();
    for (const auto& [key, child] : element) {
        if (key != kOXMAttributeKey) {
            attributesOnly = false;
            break;
        }
    }
    out += '<';
    out += name;
    // Attributes need a pass of their own, since the start tag must be complete before any content
    // is written.
    for (const auto& [key, child] : element) {
        if (key != kOXMAttributeKey) {
            continue;
        }
        for (const auto& [attribute, value] : child) {
            out += ' ' + attribute + "=\"" + encode(value.data(), true) + '"';
        }
    }
    if (attributesOnly) {
        out += "/>";
        return;
    }
    out += '>';
    out += encode(element.data(), false);
    // The remaining children go out in tree order, which keeps text, comments and elements mixed
    // as they were.
    for (const auto& [key, child] : element) {
        if (key == kOXMAttributeKey) {
            continue;
        }
        if (key == kCommentKey) {
            out += "<!--" + child.data() + "-->";
        } else if (key == kOXMTextKey) {
            out += encode(child.data(), false);
        } else {
            writeElement(out, key, child);
        }
    }
    out += "</" + name + '>';
}

// Copies from position up to and including the terminator (the rest of the text when it is missing).
std::size_t copyThrough(const std::string& xml, std::size_t position, const std::string& terminator, std::string& out)
{
    const std::size_t found = xml.find(terminator, position);
    const std::size_t end = found == std::string::npos ? xml.size() : found + terminator.size();
    out.append(xml, position, end - position);
    return end;
}

// Copies one tag from its "<" through its ">", skipping quoted attribute values.
std::size_t copyTag(const std::string& xml, std::size_t position, std::string& out)
{
    char quote = 0;
    std::size_t i = position + 1;
    for (; i < xml.size(); ++i) {
        const char c = xml[i];
        // Inside quotes only the same quote character ends the value, so in <a t="x>y"> the first
        // ">" does not end the tag.
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            ++i;
            break;
        }
    }
    out.append(xml, position, i - position);
    return i;
}

} // namespace

std::string CFFContentXMLText(const pt::ptree& tree)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += encode(tree.data(), false);
    for (const auto& [key, child] : tree) {
        if (key == kCommentKey) {
            out += "<!--" + child.data() + "-->";
        } else if (key == kOXMTextKey) {
            out += encode(child.data(), false);
        } else if (key != kOXMAttributeKey) {
            writeElement(out, key, child);
        }
    }
    return out;
}

void CFFWriteContentXML(const boost::filesystem::path& file, const pt::ptree& tree)
{
    // The text is complete before the file is opened and truncated, so an error while building it
    // leaves an existing file as it was.
    const std::string text = CFFContentXMLText(tree);
    boost::filesystem::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw std::runtime_error("writefile not found:" + file.string());
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing brings errors of buffered output into the stream state before the check below.
    stream.flush();
    if (!stream) {
        throw std::runtime_error("write error:" + file.string());
    }
}

std::string CFFReplaceCDATAElements(const std::string& xml)
{
    static const std::string open = "<CDATA>";
    static const std::string close = "</CDATA>";
    std::string out;
    out.reserve(xml.size());
    std::size_t position = 0;
    while (position < xml.size()) {
        const std::size_t tag = xml.find('<', position);
        if (tag == std::string::npos) {
            out.append(xml, position, std::string::npos);
            break;
        }
        out.append(xml, position, tag - position);
        // Sections, comments and processing instructions are copied whole, so a "<CDATA>" inside
        // them stays plain text.
        if (xml.compare(tag, 9, "<![CDATA[") == 0) {
            position = copyThrough(xml, tag, "]]>", out);
        } else if (xml.compare(tag, 4, "<!--") == 0) {
            position = copyThrough(xml, tag, "-->", out);
        } else if (xml.compare(tag, 2, "<?") == 0) {
            position = copyThrough(xml, tag, "?>", out);
        } else if (xml.compare(tag, open.size(), open) == 0) {
            const std::size_t start = tag + open.size();
            const std::size_t end = xml.find(close, start);
            std::string decoded;
            const std::string content = end == std::string::npos ? std::string() : xml.substr(start, end - start);
            // Without an end tag, with markup inside, or when decoding fails, only the start tag
            // is copied and scanning resumes right after it. Content is decoded first because a
            // section holds its characters literally.
            if (end != std::string::npos && content.find('<') == std::string::npos &&
                OXMDecodeXMLText(content, decoded)) {
                out += cdataSections(decoded);
                position = end + close.size();
            } else {
                position = copyTag(xml, tag, out);
            }
        } else {
            position = copyTag(xml, tag, out);
        }
    }
    return out;
}
