#include "conversion/iwb/CFFContentWriter.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>

namespace pt = boost::property_tree;

namespace {

const char* const kAttributeKey = "<xmlattr>";
const char* const kCommentKey = "<xmlcomment>";
const char* const kTextKey = "<xmltext>";
const char* const kCDATAKey = "CDATA";

// Character entities as the property-tree writer uses them; in attribute values also line breaks and tabs.
std::string encode(const std::string& text, bool attribute)
{
    if (text.empty()) {
        return text;
    }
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
    if (name == kCDATAKey) {
        std::string text = element.data();
        for (const auto& [key, child] : element) {
            if (key == kTextKey) {
                text += child.data();
            }
        }
        out += cdataSections(text);
        return;
    }
    bool attributesOnly = element.data().empty();
    for (const auto& [key, child] : element) {
        if (key != kAttributeKey) {
            attributesOnly = false;
            break;
        }
    }
    out += '<';
    out += name;
    for (const auto& [key, child] : element) {
        if (key != kAttributeKey) {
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
    for (const auto& [key, child] : element) {
        if (key == kAttributeKey) {
            continue;
        }
        if (key == kCommentKey) {
            out += "<!--" + child.data() + "-->";
        } else if (key == kTextKey) {
            out += encode(child.data(), false);
        } else {
            writeElement(out, key, child);
        }
    }
    out += "</" + name + '>';
}

void appendUTF8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character data of escaped text; nothing when it holds a reference that is not well formed.
bool decodeText(const std::string& text, std::string& decoded)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            decoded += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string::npos) {
            return false;
        }
        const std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "lt") {
            decoded += '<';
        } else if (entity == "gt") {
            decoded += '>';
        } else if (entity == "amp") {
            decoded += '&';
        } else if (entity == "quot") {
            decoded += '"';
        } else if (entity == "apos") {
            decoded += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const char* first = entity.data() + (hex ? 2 : 1);
            const char* last = entity.data() + entity.size();
            std::uint32_t code = 0;
            const auto [ptr, ec] = std::from_chars(first, last, code, hex ? 16 : 10);
            if (ec != std::errc() || ptr != last || first == last || code > 0x10FFFF) {
                return false;
            }
            appendUTF8(decoded, code);
        } else {
            return false;
        }
        i = end;
    }
    return true;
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
        } else if (key == kTextKey) {
            out += encode(child.data(), false);
        } else if (key != kAttributeKey) {
            writeElement(out, key, child);
        }
    }
    return out;
}

void CFFWriteContentXML(const boost::filesystem::path& file, const pt::ptree& tree)
{
    const std::string text = CFFContentXMLText(tree);
    boost::filesystem::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw std::runtime_error("writefile not found:" + file.string());
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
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
            if (end != std::string::npos && content.find('<') == std::string::npos && decodeText(content, decoded)) {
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
