#include "conversion/framework/OXMPTreeUtility.h"

#include <iterator>
#include <locale>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMStringUtility.h"
#include "conversion/framework/OXMXMLCheck.h"

namespace pt = boost::property_tree;

namespace {

// The first child with the key in the order of the children (the tree's own lookup does not promise which
// of several equal keys it finds).
template <typename Tree>
auto firstChild(Tree& tree, const std::string& key) -> decltype(tree.begin())
{
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (it->first == key) {
            return it;
        }
    }
    return tree.end();
}

// Sets an attribute in place when the element has it, otherwise appends it (and "<xmlattr>" on first need).
void putAttribute(pt::ptree& element, const std::string& name, const std::string& value)
{
    auto attributes = firstChild(element, kOXMAttributeKey);
    pt::ptree* attributeTree = nullptr;
    if (attributes == element.end()) {
        attributeTree = &element.push_back(pt::ptree::value_type(kOXMAttributeKey, pt::ptree()))->second;
    } else {
        attributeTree = &attributes->second;
    }
    auto existing = firstChild(*attributeTree, name);
    if (existing != attributeTree->end()) {
        existing->second.put_value(value);
    } else {
        attributeTree->push_back(pt::ptree::value_type(name, pt::ptree(value)));
    }
}

} // namespace

pt::ptree findElement(const pt::ptree& tree, const std::string& name)
{
    const auto found = firstChild(tree, name);
    return found == tree.end() ? pt::ptree() : found->second;
}

boost::optional<const pt::ptree&> findAttribute(const pt::ptree& element)
{
    const auto found = firstChild(element, kOXMAttributeKey);
    if (found == element.end()) {
        return boost::none;
    }
    return boost::optional<const pt::ptree&>(found->second);
}

std::string getAttribute(const pt::ptree& node, const std::string& name)
{
    const auto found = firstChild(node, name);
    return found == node.end() ? std::string() : found->second.data();
}

OXMAttrMap getAttrMap(const pt::ptree& element)
{
    OXMAttrMap map;
    if (const auto attributes = findAttribute(element)) {
        for (const auto& [name, value] : *attributes) {
            map[name] = value.data();
        }
    }
    return map;
}

std::size_t makeAttrTree(pt::ptree& element, const OXMAttrList& list, const OXMAttrMap& values, bool writeEmpty)
{
    for (const auto& [name, defaultValue] : list) {
        const auto found = values.find(name);
        const std::string& value = found == values.end() ? defaultValue : found->second;
        if (writeEmpty || !value.empty()) {
            putAttribute(element, name, value);
        }
    }
    return list.size();
}

void mergeMap(OXMAttrMap& target, const OXMAttrMap& source)
{
    for (const auto& [key, value] : source) {
        if (!key.empty()) {
            target[key] = value;
        }
    }
}

void mergeMap(OXMAttrList& list, const OXMAttrMap& values)
{
    for (auto& [name, value] : list) {
        const auto found = values.find(name);
        if (found != values.end()) {
            value = found->second;
        }
    }
}

bool hasXMLTag(const boost::filesystem::path& file)
{
    try {
        boost::filesystem::ifstream stream(file, std::ios::binary);
        if (!stream) {
            throw std::runtime_error(OXMFormat("readfile not found:%1%", file.string()));
        }
        const std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        const auto open = content.find("<?");
        const auto close = content.find("?>");
        if (open == std::string::npos || close == std::string::npos) {
            throw std::runtime_error("<?~?>tag not found");
        }
        const auto begin = open + 2;
        const std::string inside = close >= begin ? content.substr(begin, close - begin) : content.substr(begin);
        for (const auto& piece : splitWithSeparator(inside, " ")) {
            if (piece == "xml") {
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void debugSavePTree(const std::string&, const pt::ptree&)
{
}

void readXMLFile(const boost::filesystem::path& file, pt::ptree& tree)
{
    boost::filesystem::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("cannot open file", file.string(), 0);
    }
    OXMCheckXMLFileSize(file);
    OXMCheckWellFormedXML(stream);
    stream.imbue(std::locale::classic());
    pt::read_xml(stream, tree);
}

void writeXMLFile(const boost::filesystem::path& file, const pt::ptree& tree)
{
    boost::filesystem::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("cannot open file", file.string(), 0);
    }
    stream.imbue(std::locale::classic());
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    stream.flush();
    if (!stream) {
        throw pt::xml_parser::xml_parser_error("write error", file.string(), 0);
    }
}
