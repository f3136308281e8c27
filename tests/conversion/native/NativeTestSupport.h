#pragma once

#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/testkit/TestDocuments.h"

namespace nativetest {

// The property tree of an XML text, read as the conversion steps read files.
using testkit::parseXML;
// The text the conversion steps write for a tree (declaration line, then everything on one line).
std::string writeXML(const boost::property_tree::ptree& tree);

// Reads the document with the native reader factory installed for the call.
std::unique_ptr<CXMLDocument> readNativeDocument(const boost::property_tree::ptree& tree);
// Reads the document with the native reader factory and builds its writer document with the native writer
// factory, both installed for the call; m_ptree of the result is the file tree to write.
std::unique_ptr<CXMLDocument> rewriteNativeDocument(const boost::property_tree::ptree& tree);

} // namespace nativetest
