/*
 * Runs one export in memory and hands back everything it produced. The native text is parsed into
 * a tree, the native reader is built on that tree, and the IWB writer pulls from the reader.
 * Copies and creators gather in the converter's queues on the way.
 */
#include "WriterTestSupport.h"

#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/iwb/CCFFWriterFactory.h"
#include "conversion/iwb/CFFContentWriter.h"
#include "conversion/native/CNativeReaderFactory.h"

namespace iwbwritertest {

namespace {

// The using declarations make the two queues public, so exportNative can read them.
class QueueConverter : public CBaseConverter {
public:
    using CBaseConverter::m_copyFiles;
    using CBaseConverter::m_fileCreators;
};

} // namespace

OXMTextRunList FakeRichTextTools::createTextSettingsListFromBase64TextData(const std::string& text)
{
    const auto found = m_runs.find(text);
    return found == m_runs.end() ? OXMTextRunList() : found->second;
}

std::string nativeDocument(const std::string& pages, const std::string& rootAttributes)
{
    // The extra attributes follow the closing quote directly, so they must begin with a blank, as
    // in ' screen="2"'.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zam version=\"1.0\" width=\"1280.000000\" "
           "height=\"800.000000\"" +
        rootAttributes + ">" + pages + "</zam>";
}

ExportOutcome exportNative(const std::string& nativeContent, const boost::filesystem::path& nativeFolder)
{
    // Declared before the factory scope, which gets its address, so it is destroyed after it.
    QueueConverter converter;
    converter.setWriteSrcPath(nativeFolder);
    boost::property_tree::ptree tree;
    std::istringstream stream(nativeContent);
    boost::property_tree::read_xml(stream, tree);
    CXMLFactoryScope factories(
        std::make_unique<CNativeReaderFactory>(), std::make_unique<CCFFWriterFactory>(), &converter);
    std::unique_ptr<CXMLDocument> reader = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
    std::unique_ptr<CXMLDocument> writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
    // generate runs only if the conversion succeeded.
    if (!writer->convertFromNative() || !writer->generate()) {
        throw std::runtime_error("export failed");
    }
    // The queues are copied out because the converter ends with this call.
    return {CFFContentXMLText(writer->m_ptree), converter.m_copyFiles, converter.m_fileCreators};
}

// m_tools uses m_folder and m_fake, so both must stay declared before it in the class.
WriterTest::WriterTest() : m_tools(m_folder / "work", m_fake)
{
    OXMSetLoggingEnabled(false);
}

} // namespace iwbwritertest
