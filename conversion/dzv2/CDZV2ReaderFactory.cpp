/*
 * Picks the reader of a drawing element by looking its name up in a table of maker functions, then
 * gives the reader its page and lets it parse the element. Two accessors cast the shared reader
 * factory to this type: one answers null when the cast fails, the other raises.
 */
#include "conversion/dzv2/CDZV2ReaderFactory.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "conversion/dzv2/CDZV2DocumentReader.h"
#include "conversion/dzv2/CDZV2ShapeReaders.h"

namespace {

using ReaderMaker = std::function<std::shared_ptr<CDZV2ShapeReader>()>;

template <typename Reader>
ReaderMaker maker()
{
    return [] { return std::make_shared<Reader>(); };
}

const std::map<std::string, ReaderMaker>& readerMakers()
{
    // Built once, on the first call, and only looked up afterwards. A new element name needs an
    // entry here, or createShape skips the element.
    static const std::map<std::string, ReaderMaker> makers {{"polyline", maker<CDZV2PolyLineReader>()},
        {"line", maker<CDZV2LineReader>()}, {"polygon", maker<CDZV2TriangleReader>()},
        {"rect", maker<CDZV2RectReader>()}, {"ellipse", maker<CDZV2CircleReader>()},
        {"image", maker<CDZV2ImageReader>()}};
    return makers;
}

} // namespace

CDZV2ReaderFactory::~CDZV2ReaderFactory() = default;

CDZV2ReaderFactory* CDZV2ReaderFactory::sharedInstance()
{
    return dynamic_cast<CDZV2ReaderFactory*>(sharedReaderFactory());
}

CDZV2ReaderFactory& CDZV2ReaderFactory::requiredInstance()
{
    auto* factory = sharedInstance();
    if (factory == nullptr) {
        throw std::runtime_error("reader factory not installed");
    }
    return *factory;
}

std::unique_ptr<CXMLDocument> CDZV2ReaderFactory::createDocument()
{
    return std::make_unique<CDZV2DocumentReader>();
}

std::shared_ptr<CXMLPage> CDZV2ReaderFactory::createPage()
{
    return std::make_shared<CDZV2PageReader>();
}

bool CDZV2ReaderFactory::createShape(CXMLPage* page, const Element& item, std::shared_ptr<CXMLShape>& shape)
{
    const auto found = readerMakers().find(item.first);
    if (found == readerMakers().end()) {
        return true;
    }
    auto reader = found->second();
    // Set before parse, so the caller holds the reader even when parse answers false.
    shape = reader;
    reader->m_parentPage = page;
    return reader->parse(page, item);
}
