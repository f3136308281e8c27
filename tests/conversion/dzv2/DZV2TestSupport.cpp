/*
 * Builds native reader documents by hand, runs the new-format writer tree over them and reads the
 * result back in forms a test can compare. Shapes come first, then pages, then the document, which
 * makes itself the parent of its pages. WriterRun::write turns that document into a writer
 * document, from which pageTrees picks the pages and pageElements flattens them into names and
 * attributes. A WriterRun has to be alive while writing, because its constructor installs the
 * shared writer factory and its destructor terminates it.
 */
#include "DZV2TestSupport.h"

#include <cmath>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/testkit/TestDocuments.h"

namespace pt = boost::property_tree;

namespace dzv2test {

namespace {
// Conversion log records are not wanted in the test output.
const bool kLoggingOff = [] {
    OXMSetLoggingEnabled(false);
    return true;
}();
} // namespace

std::shared_ptr<CXMLShape> shape(const std::string& name, OXMAttrMap attributes)
{
    return testkit::shapeNode(name, std::move(attributes));
}

std::shared_ptr<CXMLShape> group(OXMAttrMap attributes, std::vector<std::shared_ptr<CXMLShape>> members)
{
    return testkit::groupNode(std::move(attributes), std::move(members));
}

std::shared_ptr<CXMLPage> page(std::vector<std::shared_ptr<CXMLShape>> items)
{
    auto node = std::make_shared<CXMLPage>();
    for (auto& item : items) {
        node->addShape(std::move(item));
    }
    return node;
}

std::unique_ptr<CXMLDocument> document(std::vector<std::shared_ptr<CXMLPage>> pages)
{
    auto node = std::make_unique<CXMLDocument>();
    node->m_attrMap = {{"width", "1280.000000"}, {"height", "800.000000"}, {"version", "1.0"}};
    for (auto& item : pages) {
        // The pointer from get() shares no ownership, so the document has to outlive its use by
        // the pages. It is set first because the next line moves the item away.
        item->m_parentDocument = node.get();
        node->addPage(std::move(item));
    }
    return node;
}

OXMAttrMap rectangle(double x, double y, double width, double height, const std::string& fill)
{
    return {{"x", OXMDecimalText(x)}, {"y", OXMDecimalText(y)}, {"width", OXMDecimalText(width)},
        {"height", OXMDecimalText(height)}, {"stroke", "#FF0000FF"}, {"stroke-width", "3.000000"}, {"fill", fill},
        {"rectangle-type", "rectangle"}, {"infinity", "0"}};
}

std::shared_ptr<CXMLShape> rectangleShape(double x, double y, double width, double height, const std::string& transform)
{
    OXMAttrMap attributes = rectangle(x, y, width, height);
    // Without a transform text the key is left out altogether, so a test can offer a shape that
    // has no "transform" attribute.
    if (!transform.empty()) {
        attributes["transform"] = transform;
    }
    return shape("zam:rectangle", attributes);
}

std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end: 8 signature bytes, 4 length bytes and "IHDR" make 16.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height}) {
        // PNG stores numbers with the highest byte first, so 64 becomes 00 00 00 40.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return bytes;
}

std::string spiral(int count)
{
    std::string points;
    double x = 0;
    double y = 0;
    for (int i = 0; i < count; ++i) {
        // The point is written before the step is added, so the list starts at 0,0 and the second
        // point is 50,0.
        points += (i ? "," : "") + OXMDecimalText(x) + "," + OXMDecimalText(y);
        x += 50 * std::cos(i * 20 * 3.141592653589793 / 180.0);
        y += 50 * std::sin(i * 20 * 3.141592653589793 / 180.0);
    }
    return points;
}

WriterRun::WriterRun(CBaseConverter* converter)
{
    auto factory = std::make_unique<CDZV2WriterFactory>();
    factory->m_converter = converter;
    // release() gives up ownership here; the destructor ends the installation through
    // terminateWriterFactory.
    CXMLWriterFactory::setWriterFactory(factory.release());
}

WriterRun::~WriterRun()
{
    CXMLWriterFactory::terminateWriterFactory();
}

std::unique_ptr<CXMLDocument> WriterRun::write(CXMLDocument& reader)
{
    auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(&reader);
    // Generation runs only after a successful conversion, and a failure throws so that no test
    // goes on with a half-built tree.
    if (!writer->convertFromNative() || !writer->generate()) {
        throw std::runtime_error("writer run failed");
    }
    return writer;
}

std::vector<pt::ptree> pageTrees(const CXMLDocument& writer)
{
    std::vector<pt::ptree> pages;
    for (const auto& [key, child] : writer.m_ptree.get_child("root")) {
        if (key == "svg") {
            pages.push_back(child);
        }
    }
    return pages;
}

std::string pageText(const pt::ptree& svg)
{
    pt::ptree file;
    // write_xml writes the children of the tree it gets, so the page needs a parent that carries
    // the name "svg".
    file.add_child("svg", svg);
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    pt::write_xml(stream, file, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return stream.str();
}

std::string Element::operator[](const std::string& attribute) const
{
    for (const auto& [name, value] : attributes) {
        if (name == attribute) {
            return value;
        }
    }
    return {};
}

std::vector<Element> elements(const pt::ptree& svg)
{
    std::vector<Element> result;
    for (const auto& [key, child] : svg) {
        // The property tree keeps attributes as a child of this name; it is not a drawing element.
        if (key == "<xmlattr>") {
            continue;
        }
        Element element {key, {}};
        if (const auto attributes = child.get_child_optional("<xmlattr>")) {
            for (const auto& [name, value] : *attributes) {
                element.attributes.emplace_back(name, value.data());
            }
        }
        result.push_back(std::move(element));
    }
    return result;
}

std::vector<std::vector<Element>> pageElements(const CXMLDocument& writer)
{
    std::vector<std::vector<Element>> result;
    for (const auto& svg : pageTrees(writer)) {
        result.push_back(elements(svg));
    }
    return result;
}

} // namespace dzv2test
