#include "conversion/framework/OXMXMLCheck.h"

#include <array>
#include <memory>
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

void XMLCALL startElement(void* userData, const XML_Char*, const XML_Char**)
{
    CheckState& state = stateOf(userData);
    if (++state.depth > state.maximumDepth) {
        refuse(state, "xml nesting too deep");
    }
}

void XMLCALL endElement(void* userData, const XML_Char*)
{
    --stateOf(userData).depth;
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

void OXMCheckWellFormedXML(std::istream& stream, std::size_t maximumDepth)
{
    // The encoding is fixed: a declaration of another one does not make other bytes valid.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser {XML_ParserCreate("UTF-8")};
    if (!parser) {
        throw std::runtime_error("xml check error");
    }
    CheckState state;
    state.parser = parser.get();
    state.maximumDepth = maximumDepth;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetEntityDeclHandler(parser.get(), entityDeclaration);
    XML_SetSkippedEntityHandler(parser.get(), skippedEntity);
    XML_SetExternalEntityRefHandler(parser.get(), externalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const std::istream::pos_type start = stream.tellg();
    std::array<char, 64 * 1024> buffer;
    std::uintmax_t total = 0;
    for (bool last = false; !last;) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(stream.gcount());
        if (stream.bad()) {
            throw std::runtime_error("xml read error");
        }
        last = count < buffer.size();
        total += count;
        if (total >= kOXMMaximumXMLFileSize) {
            throw std::runtime_error("xml file too large");
        }
        if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(count), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            if (!state.refusal.empty()) {
                throw std::runtime_error(state.refusal);
            }
            throw std::runtime_error(std::string("xml not well-formed:") +
                XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser.get())));
        }
    }
    stream.clear();
    stream.seekg(start);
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
