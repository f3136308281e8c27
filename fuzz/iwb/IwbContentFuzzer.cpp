// libFuzzer target of the IWB import's reading: every input is taken as an IWB "content.xml", checked and read
// in one streamed pass with the IWB reader factory into the document tree, converted to native attributes and
// built into the native tree by the native writers, as an import does before any file is copied or written.
// Errors must end as exceptions; crashes, leaks, undefined behaviour and a number of the native tree that is not
// finite are findings.

#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/native/CNativeWriterFactory.h"
#include "fuzz/common/NativeNumbers.h"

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
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
        std::unique_ptr<CXMLDocument> document = CFFReadContent(stream);
        if (document->convertToNative()) {
            CNativeWriterFactory writers;
            writers.m_converter = &converter;
            const std::unique_ptr<CXMLDocument> native = writers.createDocumentWriter(document.get());
            fuzzcheck::abortOnNonFiniteNativeNumber(native->m_ptree);
        }
    } catch (const std::exception&) {
        // A refused document is an expected outcome.
    }
    CXMLReaderFactory::terminateReaderFactory();
    return 0;
}
