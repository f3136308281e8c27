#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"

// Property-tree helpers. An XML element is a child keyed by its tag; its attributes are the children of its
// "<xmlattr>" child, in document order.

// The keys under which the property tree's XML reader keeps attributes and character data.
inline constexpr const char* kOXMAttributeKey = "<xmlattr>";
inline constexpr const char* kOXMTextKey = "<xmltext>";

// A copy of the first child with the name, with its subtree; an empty tree when there is none.
boost::property_tree::ptree findElement(const boost::property_tree::ptree& tree, const std::string& name);

// The element's "<xmlattr>" child, or nothing when it has no attributes.
boost::optional<const boost::property_tree::ptree&> findAttribute(const boost::property_tree::ptree& element);

// The text of the node's first child with the name; empty text when there is none.
std::string getAttribute(const boost::property_tree::ptree& node, const std::string& name);

// Every attribute of the element; a repeated name keeps its later value.
OXMAttrMap getAttrMap(const boost::property_tree::ptree& element);

// Writes attributes in list order: the map's value when the map holds the name (even when empty), else the
// list's default; empty values only with writeEmpty. An attribute that exists is replaced where it stands.
// Returns the number of pairs of the list.
std::size_t makeAttrTree(
    boost::property_tree::ptree& element, const OXMAttrList& list, const OXMAttrMap& values, bool writeEmpty);
// The same for a list that names each attribute once, moving the values out of the map.
std::size_t makeAttrTree(
    boost::property_tree::ptree& element, const OXMAttrList& list, OXMAttrMap&& values, bool writeEmpty);

// Sets every entry of the source with a non-empty key in the target (the source wins).
void mergeMap(OXMAttrMap& target, const OXMAttrMap& source);
// Each pair of the list whose name the map holds takes the map's value.
void mergeMap(OXMAttrList& list, const OXMAttrMap& values);

// True when the first processing instruction of the file holds the word "xml"; false otherwise, also when
// the file cannot be read.
bool hasXMLTag(const boost::filesystem::path& file);

// Place where a debugging build would dump a tree; does nothing.
void debugSavePTree(const std::string& fileName, const boost::property_tree::ptree& tree);

// Reads an XML file as the conversion steps do (no option flags: white space and comments stay), after the
// size and well-formedness checks of OXMXMLCheck.h, whose errors it raises before the property-tree
// library's.
void readXMLFile(const boost::filesystem::path& file, boost::property_tree::ptree& tree);

// Writes a tree as an XML file in UTF-8 without indentation: the text of the property-tree library's XML
// writer, with each value streamed as it is encoded (that writer copies every value twice). Raises the
// property-tree library's errors.
void writeXMLFile(const boost::filesystem::path& file, const boost::property_tree::ptree& tree);
// The text the property-tree library's XML writer gives a value, handed over in pieces: the five markup
// characters as entities, and a value of blanks only with its first blank as a character reference.
void OXMEncodeXMLValue(std::string_view value, const std::function<void(std::string_view)>& piece);
// The pieces of such a file: the XML declaration line, and one element with everything below it.
void writeXMLDeclaration(std::ostream& stream);
void writeXMLElement(std::ostream& stream, const std::string& name, const boost::property_tree::ptree& element);
