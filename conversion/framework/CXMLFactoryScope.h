#pragma once

#include <memory>

#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/CXMLWriterFactory.h"

class CBaseConverter;

// Installs a reader and a writer factory as the current ones for one conversion step, points both at the
// running converter, and terminates both when the step ends, by return or by error.
class CXMLFactoryScope {
public:
    CXMLFactoryScope(
        std::unique_ptr<CXMLReaderFactory> reader, std::unique_ptr<CXMLWriterFactory> writer, CBaseConverter* converter)
    {
        reader->m_converter = converter;
        writer->m_converter = converter;
        CXMLReaderFactory::setReaderFactory(reader.release());
        CXMLWriterFactory::setWriterFactory(writer.release());
    }

    ~CXMLFactoryScope()
    {
        CXMLReaderFactory::terminateReaderFactory();
        CXMLWriterFactory::terminateWriterFactory();
    }

    CXMLFactoryScope(const CXMLFactoryScope&) = delete;
    CXMLFactoryScope& operator=(const CXMLFactoryScope&) = delete;
};
