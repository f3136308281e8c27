#pragma once

// Documents that the conversion tests build or read: XML texts as property trees, and small PNG pictures
// made without Qt.

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"

namespace testkit {

// The property tree of an XML text (the property-tree library's parse errors are raised).
boost::property_tree::ptree parseXML(const std::string& text);

// A reader element with the name and attributes, as a format reader leaves it after conversion, and a
// group element ("zam:g") of members.
std::shared_ptr<CXMLShape> shapeNode(const std::string& name, OXMAttrMap attributes);
std::shared_ptr<CXMLGroup> groupNode(OXMAttrMap attributes, std::vector<std::shared_ptr<CXMLShape>> members);

// A small valid PNG picture of the given size, filled with one colour.
std::string pngBytes(int width, int height);

// Writes the IWB package of tests/fixtures/iwb/other-maker: a lesson shaped like those of another maker's
// software, its "content.xml" and its background picture "images/background.png" (a PNG of one colour);
// "images/missing.png", which its third page names, is left out.
void writeOtherMakerPackage(const boost::filesystem::path& archive);

} // namespace testkit
