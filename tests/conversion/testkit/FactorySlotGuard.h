#pragma once

// Keeps the process-wide reader and writer factory slots of one test from leaking into the next: records
// the installed factories, and at the end deletes whatever a test left installed in their place and puts
// the recorded ones back.

#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/CXMLWriterFactory.h"

namespace testkit {

class FactorySlotGuard {
public:
    FactorySlotGuard()
        : m_reader(CXMLReaderFactory::sharedReaderFactory()), m_writer(CXMLWriterFactory::sharedWriterFactory())
    {
    }
    ~FactorySlotGuard()
    {
        if (CXMLReaderFactory::sharedReaderFactory() != m_reader) {
            CXMLReaderFactory::terminateReaderFactory();
            CXMLReaderFactory::setReaderFactory(m_reader);
        }
        if (CXMLWriterFactory::sharedWriterFactory() != m_writer) {
            CXMLWriterFactory::terminateWriterFactory();
            CXMLWriterFactory::setWriterFactory(m_writer);
        }
    }
    FactorySlotGuard(const FactorySlotGuard&) = delete;
    FactorySlotGuard& operator=(const FactorySlotGuard&) = delete;

private:
    CXMLReaderFactory* m_reader;
    CXMLWriterFactory* m_writer;
};

} // namespace testkit
