/*
 * Checks what conversion steps write to the Boost trivial logger by catching the records in
 * memory. Each test adds a collector to the logging core, sets the logging switch, runs a
 * converter and looks at the collected text. The core and the switch outlive a test, so the
 * collector's destructor removes its sink and turns logging off again.
 */
#include <sstream>
#include <stdexcept>

#include <boost/core/null_deleter.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/trivial.hpp>
#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/CBaseConverter.h"

namespace {

namespace logging = boost::log;
using frameworktest::TemporaryFolder;
using frameworktest::TestTools;

// Collects the records of the trivial logger as "<severity> <message>" lines while it lives.
class RecordCollector {
public:
    RecordCollector()
    {
        auto backend = boost::make_shared<logging::sinks::text_ostream_backend>();
        // The stream is a member and not a heap object, so the shared pointer must not delete it.
        backend->add_stream(boost::shared_ptr<std::ostream>(&m_stream, boost::null_deleter()));
        m_sink = boost::make_shared<Sink>(backend);
        m_sink->set_formatter(
            logging::expressions::stream << logging::trivial::severity << " " << logging::expressions::smessage);
        logging::core::get()->add_sink(m_sink);
    }
    ~RecordCollector()
    {
        // The core shares ownership of the sink and would keep it writing to m_stream after that
        // member is gone.
        logging::core::get()->remove_sink(m_sink);
        OXMSetLoggingEnabled(false);
    }
    std::string text()
    {
        m_sink->flush();
        return m_stream.str();
    }

private:
    using Sink = logging::sinks::synchronous_sink<logging::sinks::text_ostream_backend>;
    std::ostringstream m_stream;
    boost::shared_ptr<Sink> m_sink;
};

class FailingUnzip : public CBaseConverter {
public:
    bool unzip() override { throw std::runtime_error("Unzip() returns invalid -1"); }
};

TEST(Logging, StepsLogWithTheConvertersClassName)
{
    TemporaryFolder folder;
    TestTools tools(folder.path() / "OXMFolder");
    RecordCollector records;
    OXMSetLoggingEnabled(true);
    {
        // The inner block destroys the converter before the text is read, so the destructor's
        // record is part of the expected list.
        CBaseConverter plain;
        plain.setReadDstPath(folder.path() / "OXMFolder" / "data");
        EXPECT_FALSE(plain.readProcess());
    }
    EXPECT_EQ(records.text(),
        "info CBaseConverter::CBaseConverter()\n"
        "info CBaseConverter::readProcess() start\n"
        "info CBaseConverter::readSetup() start\n"
        "info CBaseConverter::readSetup() ended:1\n"
        "info CBaseConverter::unzip() start\n"
        "info CBaseConverter::unzip() ended:0\n"
        "info CBaseConverter::readProcess() ended:0\n"
        "info CBaseConverter::~CBaseConverter()\n");
}

TEST(Logging, ErrorsAreLoggedAndRaisedAgain)
{
    TemporaryFolder folder;
    TestTools tools(folder.path() / "OXMFolder");
    RecordCollector records;
    OXMSetLoggingEnabled(true);
    FailingUnzip converter;
    EXPECT_THROW(converter.readProcess(), std::runtime_error);
    // The record names the derived class with its namespace, although FailingUnzip does not define
    // readProcess itself. A search is enough, since other records of the step surround this one.
    EXPECT_NE(
        records.text().find("error (anonymous namespace)::FailingUnzip::readProcess() e:Unzip() returns invalid -1"),
        std::string::npos)
        << records.text();
}

TEST(Logging, SwitchedOffWritesNothing)
{
    RecordCollector records;
    OXMSetLoggingEnabled(false);
    {
        CBaseConverter plain;
    }
    EXPECT_EQ(records.text(), "");
}

} // namespace
