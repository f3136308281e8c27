#include "DZV2TestSupport.h"

#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace pt = boost::property_tree;

namespace dzv2test {

std::shared_ptr<CXMLShape> shape(const std::string& name, OXMAttrMap attributes)
{
    auto node = std::make_shared<CXMLShape>();
    node->m_elementName = name;
    node->m_attrMap = std::move(attributes);
    return node;
}

std::shared_ptr<CXMLShape> group(OXMAttrMap attributes, std::vector<std::shared_ptr<CXMLShape>> members)
{
    auto node = std::make_shared<CXMLGroup>();
    node->m_elementName = "zam:g";
    node->m_attrMap = std::move(attributes);
    for (auto& member : members) {
        node->addShape(std::move(member));
    }
    return node;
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
        item->m_parentDocument = node.get();
        node->addPage(std::move(item));
    }
    return node;
}

OXMAttrMap rectangle(double x, double y, double width, double height, const std::string& fill)
{
    return {{"x", OXMDecimalText(x)},
            {"y", OXMDecimalText(y)},
            {"width", OXMDecimalText(width)},
            {"height", OXMDecimalText(height)},
            {"stroke", "#FF0000FF"},
            {"stroke-width", "3.000000"},
            {"fill", fill},
            {"rectangle-type", "rectangle"},
            {"infinity", "0"}};
}

std::shared_ptr<CXMLShape> rectangleShape(double x, double y, double width, double height,
                                          const std::string& transform)
{
    OXMAttrMap attributes = rectangle(x, y, width, height);
    if (!transform.empty()) {
        attributes["transform"] = transform;
    }
    return shape("zam:rectangle", attributes);
}

WriterRun::WriterRun(CBaseConverter* converter)
{
    auto factory = std::make_unique<CDZV2WriterFactory>();
    factory->m_converter = converter;
    CXMLWriterFactory::setWriterFactory(factory.release());
}

WriterRun::~WriterRun()
{
    CXMLWriterFactory::terminateWriterFactory();
}

std::unique_ptr<CXMLDocument> WriterRun::write(CXMLDocument& reader)
{
    auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(&reader);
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
    file.add_child("svg", svg);
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    pt::write_xml(stream, file, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return stream.str();
}

std::vector<std::pair<std::string, OXMAttrMap>> elements(const pt::ptree& svg)
{
    std::vector<std::pair<std::string, OXMAttrMap>> result;
    for (const auto& [key, child] : svg) {
        if (key != "<xmlattr>") {
            result.emplace_back(key, getAttrMap(child));
        }
    }
    return result;
}

} // namespace dzv2test
