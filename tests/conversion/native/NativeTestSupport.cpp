/*
 * Takes native documents through the reader and writer factories and turns trees into text. Both
 * document functions build a CXMLFactoryScope first, because the shared factories they fetch next
 * are installed only while it lives.
 */
#include "NativeTestSupport.h"

#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/native/CNativeReaderFactory.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace pt = boost::property_tree;

namespace nativetest {

std::string writeXML(const pt::ptree& tree)
{
    std::ostringstream stream;
    // A new stream starts with the global locale, which a test may have changed.
    stream.imbue(std::locale::classic());
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return stream.str();
}

std::unique_ptr<CXMLDocument> readNativeDocument(const pt::ptree& tree)
{
    CXMLFactoryScope scope(std::make_unique<CNativeReaderFactory>(), std::make_unique<CNativeWriterFactory>(), nullptr);
    return CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
}

std::unique_ptr<CXMLDocument> rewriteNativeDocument(const pt::ptree& tree)
{
    CXMLFactoryScope scope(std::make_unique<CNativeReaderFactory>(), std::make_unique<CNativeWriterFactory>(), nullptr);
    const auto reader = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
    // The writer document is built while the reader is alive, and outlives it.
    return CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
}

} // namespace nativetest
