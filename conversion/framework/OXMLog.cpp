/*
 * Passes messages, step records and error records to the Boost.Log trivial logger.
 */
#include "conversion/framework/OXMLog.h"

#include <boost/log/core.hpp>

#include "conversion/framework/OXMFormat.h"

void OXMSetLoggingEnabled(bool enabled)
{
    boost::log::core::get()->set_logging_enabled(enabled);
}

void OXMLogInfo(const std::string& message)
{
    BOOST_LOG_TRIVIAL(info) << message;
}

void OXMLogError(const std::string& message)
{
    BOOST_LOG_TRIVIAL(error) << message;
}

void OXMLogStart(const std::string& name)
{
    BOOST_LOG_TRIVIAL(info) << OXMFormat("%1% start", name);
}

void OXMLogEnded(const std::string& name, bool result)
{
    BOOST_LOG_TRIVIAL(info) << OXMFormat("%1% ended:%2%", name, (result ? 1 : 0));
}

void OXMLogException(const std::string& name, const std::exception& error)
{
    // The name and the error text are arguments, not part of the format, so a percent sign in them
    // stays plain text.
    BOOST_LOG_TRIVIAL(error) << OXMFormat("%1% e:%2%", name, error.what());
}
