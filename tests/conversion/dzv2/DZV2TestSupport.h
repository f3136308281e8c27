#pragma once

// Shared pieces of the new-format writer tests: reader nodes built by hand, a converter that keeps the
// queued file requests, and a run of the writer tree as the converter drives it.

#include <cstdint>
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
std::shared_ptr<CXMLShape> rectangleShape(
    double x, double y, double width, double height, const std::string& transform = "");

// The first 24 bytes of a PNG file of the given pixel size (all the picture writer reads).
std::string pngHeader(std::uint32_t width, std::uint32_t height);

// The native points of a spiral: every step of 50 turns by 20 degrees. With a stroke 100 wide each point
// costs 57, so 80 points are written in three pieces.
std::string spiral(int count);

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
// An element of a page tree: its name and its attributes in the order of the file.
struct Element {
    std::string name;
    OXMAttrList attributes;
    // The value of the attribute, empty when absent.
    std::string operator[](const std::string& attribute) const;
    bool operator==(const Element&) const = default;
};
// The child elements of a page tree in order (the root attributes left out).
std::vector<Element> elements(const boost::property_tree::ptree& svg);
// The elements of every generated page.
std::vector<std::vector<Element>> pageElements(const CXMLDocument& writer);

} // namespace dzv2test
