// libFuzzer target of the IWB import's reading: every input is taken as an IWB "content.xml", parsed with
// the IWB reader factory into the document tree and converted to native attributes, as an import does
// before any file is copied or written. Errors must end as exceptions; crashes, leaks and undefined
// behaviour are findings.

#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace {

// Holds the queued copies and picture requests of one input; nothing is run from them.
class QueueOnlyConverter : public CBaseConverter {};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OXMSetLoggingEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QueueOnlyConverter converter;
    auto factory = std::make_unique<CCFFReaderFactory>();
    factory->m_converter = &converter;
    CXMLReaderFactory::setReaderFactory(factory.release());
    try {
        boost::property_tree::ptree tree;
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
        CFFReadContentXML(stream, tree);
        std::unique_ptr<CXMLDocument> document = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
        document->convertToNative();
    } catch (const std::exception&) {
        // A refused document is an expected outcome.
    }
    CXMLReaderFactory::terminateReaderFactory();
    return 0;
}
