#pragma once

// Shared pieces of the new-format writer tests: reader nodes built by hand, a converter that keeps the
// queued file requests, and a run of the writer tree as the converter drives it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/OXMTypes.h"

namespace dzv2test {

// A converter that only holds the queues the writers fill.
class QueueConverter : public CBaseConverter {
public:
    const std::vector<std::pair<std::string, std::string>>& copies() const { return m_copyFiles; }
    const std::vector<std::shared_ptr<CFileCreator>>& creators() const { return m_fileCreators; }
};

std::shared_ptr<CXMLShape> shape(const std::string& name, OXMAttrMap attributes);
std::shared_ptr<CXMLShape> group(OXMAttrMap attributes, std::vector<std::shared_ptr<CXMLShape>> members);
std::shared_ptr<CXMLPage> page(std::vector<std::shared_ptr<CXMLShape>> items);
// A reader document of the given pages with a page size of 1280 by 800.
std::unique_ptr<CXMLDocument> document(std::vector<std::shared_ptr<CXMLPage>> pages);

// A native rectangle, ellipse, line, text, picture.
OXMAttrMap rectangle(double x, double y, double width, double height, const std::string& fill = "#FF0000FF");
std::shared_ptr<CXMLShape> rectangleShape(double x, double y, double width, double height,
                                          const std::string& transform = "");

// Installs a new-format writer factory (working for the converter) for the life of the object, and runs
// the writer tree: createDocumentWriter, convertFromNative, generate.
class WriterRun {
public:
    explicit WriterRun(CBaseConverter* converter);
    ~WriterRun();
    WriterRun(const WriterRun&) = delete;
    WriterRun& operator=(const WriterRun&) = delete;

    std::unique_ptr<CXMLDocument> write(CXMLDocument& reader);
};

// The "svg" page trees of a generated document writer, in order.
std::vector<boost::property_tree::ptree> pageTrees(const CXMLDocument& writer);
// The page tree as the page file holds it: the XML declaration, a line break and the unindented "svg".
std::string pageText(const boost::property_tree::ptree& svg);
// The child elements of a page tree (the attributes left out), as (name, attributes) in order.
std::vector<std::pair<std::string, OXMAttrMap>> elements(const boost::property_tree::ptree& svg);

} // namespace dzv2test
