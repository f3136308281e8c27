#include "conversion/framework/OXMXMLCheck.h"

#include "conversion/framework/OXMStringUtility.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <expat.h>

namespace {

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// What the handlers see of one check.
struct CheckState {
    XML_Parser parser = nullptr;
    std::size_t depth = 0;
    std::size_t maximumDepth = 0;
    // Set by a handler that stops the parse.
    std::string refusal;
    // The listener of a parse, its attributes of the element at hand and the error it raised.
    OXMXMLListener* listener = nullptr;
    OXMXMLListener::Attributes attributes;
    std::vector<std::string> rawValues;
    std::exception_ptr listenerError;
    // A document type declaration can give attributes defaults and types that change their values.
    bool hasDoctype = false;
    // The text run being collected for a listener that hears text, and whether it is a CDATA section.
    std::string text;
    bool inCDATA = false;
    // Whether the listener keeps the text run at hand.
    bool keepsText = true;
};

CheckState& stateOf(void* userData)
{
    return *static_cast<CheckState*>(userData);
}

void refuse(CheckState& state, const char* reason)
{
    if (state.refusal.empty()) {
        state.refusal = reason;
    }
    XML_StopParser(state.parser, XML_FALSE);
}

// The attributes of a start tag read from its text: the values keep their tabs and line breaks.
void readRawAttributes(std::string_view tag, CheckState& state)
{
    state.attributes.clear();
    state.rawValues.clear();
    std::vector<std::pair<std::string_view, std::string_view>> found;
    std::size_t at = 1;
    while (at < tag.size() && !OXMIsXMLSpace(tag[at]) && tag[at] != '/' && tag[at] != '>') {
        ++at;
    }
    for (;;) {
        while (at < tag.size() && OXMIsXMLSpace(tag[at])) {
            ++at;
        }
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') {
            break;
        }
        const std::size_t nameStart = at;
        while (at < tag.size() && !OXMIsXMLSpace(tag[at]) && tag[at] != '=') {
            ++at;
        }
        const std::string_view name = tag.substr(nameStart, at - nameStart);
        while (at < tag.size() && (OXMIsXMLSpace(tag[at]) || tag[at] == '=')) {
            ++at;
        }
        const char quote = tag[at++];
        const std::size_t close = tag.find(quote, at);
        found.emplace_back(name, tag.substr(at, close - at));
        at = close + 1;
    }
    state.rawValues.reserve(found.size());
    for (const auto& [name, value] : found) {
        std::string& decoded = state.rawValues.emplace_back();
        OXMDecodeXMLText(value, decoded);
        state.attributes.emplace_back(name, state.rawValues.back());
    }
}

// Whether a start tag holds a tab or line break, which the parser would turn into a blank in a value.
bool holdsTabOrLineBreak(std::string_view tag)
{
    for (const char c : {'\t', '\n', '\r'}) {
        if (tag.find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The text of the event at hand, when the parser still holds it.
std::string_view currentEventText(XML_Parser parser)
{
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    const int count = XML_GetCurrentByteCount(parser);
    if (context == nullptr || count <= 0 || offset < 0 || offset + count > size) {
        return {};
    }
    return std::string_view(context + offset, static_cast<std::size_t>(count));
}

// Runs a listener's handler; its error stops the parse and is kept to be raised again.
template <typename Handler>
void hear(CheckState& state, Handler handler)
{
    if (state.listener == nullptr || state.listenerError) {
        return;
    }
    try {
        handler(*state.listener);
    } catch (...) {
        state.listenerError = std::current_exception();
        XML_StopParser(state.parser, XML_FALSE);
    }
}

// Hands the text run collected so far to the listener: a CDATA section, even an empty one, or a run of
// character data.
void endTextRun(CheckState& state)
{
    if (state.keepsText && (state.inCDATA || !state.text.empty())) {
        hear(state, [&](OXMXMLListener& listener) { listener.takeText(state.text); });
    }
    // A long run's buffer goes at once; a short one's is used again.
    if (state.text.capacity() > kOXMXMLBlockSize) {
        std::string().swap(state.text);
    } else {
        state.text.clear();
    }
}

// Asks the listener, after an element started or ended, whether it keeps the text that follows.
void askWhetherTextIsKept(CheckState& state)
{
    if (state.listener != nullptr && !state.listenerError) {
        state.keepsText = state.listener->keepsTextHere();
    }
}

// Character data, taken as written where the parser still holds it (so that line breaks stay as they are); a
// reference is taken decoded.
void XMLCALL characterData(void* userData, const XML_Char* data, int length)
{
    CheckState& state = stateOf(userData);
    if (!state.keepsText) {
        return;
    }
    const std::string_view raw = currentEventText(state.parser);
    const bool reference = raw.empty() || raw.front() == '&';
    state.text.append(reference ? std::string_view(data, static_cast<std::size_t>(length)) : raw);
}

void XMLCALL startCDATA(void* userData)
{
    CheckState& state = stateOf(userData);
    endTextRun(state);
    state.inCDATA = true;
}

void XMLCALL endCDATA(void* userData)
{
    CheckState& state = stateOf(userData);
    endTextRun(state);
    state.inCDATA = false;
}

// A processing instruction ends a text run.
void XMLCALL processingInstruction(void* userData, const XML_Char*, const XML_Char*)
{
    endTextRun(stateOf(userData));
}

void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    CheckState& state = stateOf(userData);
    endTextRun(state);
    if (++state.depth > state.maximumDepth) {
        refuse(state, "xml nesting too deep");
        return;
    }
    hear(state, [&](OXMXMLListener& listener) {
        if (!listener.hearsAttributes()) {
            state.attributes.clear();
            listener.startElement(name, state.attributes);
            return;
        }
        const std::string_view tag = currentEventText(state.parser);
        if (state.hasDoctype || holdsTabOrLineBreak(tag)) {
            readRawAttributes(tag, state);
        } else {
            state.attributes.clear();
            const int specified = XML_GetSpecifiedAttributeCount(state.parser);
            for (int index = 0; index + 1 < specified; index += 2) {
                state.attributes.emplace_back(attributes[index], attributes[index + 1]);
            }
        }
        listener.startElement(name, state.attributes);
    });
    askWhetherTextIsKept(state);
}

void XMLCALL endElement(void* userData, const XML_Char* name)
{
    CheckState& state = stateOf(userData);
    endTextRun(state);
    --state.depth;
    hear(state, [&](OXMXMLListener& listener) { listener.endElement(name); });
    askWhetherTextIsKept(state);
}

void XMLCALL comment(void* userData, const XML_Char* text)
{
    CheckState& state = stateOf(userData);
    endTextRun(state);
    hear(state, [&](OXMXMLListener& listener) { listener.comment(text); });
}

void XMLCALL startDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    stateOf(userData).hasDoctype = true;
}

// Any entity declaration: internal ones could expand without end, external ones reach outside the file.
void XMLCALL entityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
    const XML_Char*, const XML_Char*, const XML_Char*)
{
    refuse(stateOf(userData), "xml not well-formed:entity declaration");
}

// A reference to an entity that an external subset might declare; nothing outside the file is read.
void XMLCALL skippedEntity(void* userData, const XML_Char*, int)
{
    refuse(stateOf(userData), "xml not well-formed:undefined entity");
}

int XMLCALL externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

} // namespace

namespace {

void parseWellFormed(std::istream& stream, OXMXMLListener* listener, std::size_t maximumDepth)
{
    // The encoding is fixed: a declaration of another one does not make other bytes valid.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser {XML_ParserCreate("UTF-8")};
    if (!parser) {
        throw std::runtime_error("xml check error");
    }
    CheckState state;
    state.parser = parser.get();
    state.maximumDepth = maximumDepth;
    state.listener = listener;
    askWhetherTextIsKept(state);
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    if (listener != nullptr) {
        XML_SetCommentHandler(parser.get(), comment);
        XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
        if (listener->hearsText()) {
            XML_SetCharacterDataHandler(parser.get(), characterData);
            XML_SetCdataSectionHandler(parser.get(), startCDATA, endCDATA);
            XML_SetProcessingInstructionHandler(parser.get(), processingInstruction);
        }
    }
    XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
    XML_SetSkippedEntityHandler(parser.get(), skippedEntity);
    XML_SetExternalEntityRefHandler(parser.get(), externalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const std::istream::pos_type start = stream.tellg();
    // The parser re-reads a token that a block leaves unfinished from its start with every further block, so a
    // token far longer than a block would be read over and over. The next block is therefore at least half of
    // what waits unparsed: every byte is read a few times at most, and the parser holds at most about one and a
    // half times its longest token.
    std::size_t blockSize = kOXMXMLBlockSize;
    std::uintmax_t total = 0;
    for (bool last = false; !last;) {
        auto* buffer = static_cast<char*>(XML_GetBuffer(parser.get(), static_cast<int>(blockSize)));
        if (buffer == nullptr) {
            throw std::bad_alloc();
        }
        stream.read(buffer, static_cast<std::streamsize>(blockSize));
        const auto count = static_cast<std::size_t>(stream.gcount());
        if (stream.bad()) {
            throw std::runtime_error("xml read error");
        }
        last = count < blockSize;
        total += count;
        if (total >= kOXMMaximumXMLFileSize) {
            throw std::runtime_error("xml file too large");
        }
        if (XML_ParseBuffer(parser.get(), static_cast<int>(count), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (state.listenerError) {
                std::rethrow_exception(state.listenerError);
            }
            if (!state.refusal.empty()) {
                throw std::runtime_error(state.refusal);
            }
            throw std::runtime_error(std::string("xml not well-formed:") +
                XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser.get())));
        }
        const XML_Index parsed = XML_GetCurrentByteIndex(parser.get());
        const std::uintmax_t waiting = parsed >= 0 ? total - std::min<std::uintmax_t>(total, parsed) : 0;
        blockSize = std::max<std::size_t>(kOXMXMLBlockSize, static_cast<std::size_t>(waiting / 2));
    }
    stream.clear();
    stream.seekg(start);
}

} // namespace

void OXMCheckWellFormedXML(std::istream& stream, std::size_t maximumDepth)
{
    parseWellFormed(stream, nullptr, maximumDepth);
}

void OXMParseWellFormedXML(std::istream& stream, OXMXMLListener& listener, std::size_t maximumDepth)
{
    parseWellFormed(stream, &listener, maximumDepth);
}

void OXMCheckXMLFileSize(const boost::filesystem::path& file)
{
    boost::system::error_code error;
    const std::uintmax_t size = boost::filesystem::file_size(file, error);
    if (!error && size >= kOXMMaximumXMLFileSize) {
        throw std::runtime_error("xml file too large:" + file.string());
    }
}

void OXMCheckXMLFile(const boost::filesystem::path& file, std::size_t maximumDepth)
{
    OXMCheckXMLFileSize(file);
    boost::filesystem::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("readfile not found:" + file.string());
    }
    OXMCheckWellFormedXML(stream, maximumDepth);
}
