#pragma once

#include <exception>
#include <string>
#include <typeinfo>

#include <boost/log/trivial.hpp>
#include <boost/type_index.hpp>

// Log records of the conversion core go to the Boost.Log trivial logger: "<name> start" and
// "<name> ended:<0|1>" at info severity, "<name> e:<text>" at error severity, where <name> is
// "<Class>::<operation>()". The conversion engine switches logging off for the whole process.

// Switches the logging core of the process on or off.
void OXMSetLoggingEnabled(bool enabled);

// "<Class>::<operation>()" with the readable name of the object's dynamic class.
template <typename T>
std::string OXMLogName(const T& object, const std::string& operation)
{
    return boost::typeindex::type_id_runtime(object).pretty_name() + "::" + operation + "()";
}

void OXMLogInfo(const std::string& message);
void OXMLogError(const std::string& message);

void OXMLogStart(const std::string& name);
void OXMLogEnded(const std::string& name, bool result);
void OXMLogException(const std::string& name, const std::exception& error);

// Runs one operation without start and end records: an error is logged under the name that nameOf()
// gives (asked only then) and raised again unchanged.
template <typename NameOf, typename Body>
bool OXMRaiseLogged(NameOf nameOf, Body body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        OXMLogException(nameOf(), error);
        throw;
    }
}

// The same for one operation of an object, logged as "<Class>::<operation>()".
template <typename Object, typename Body>
bool OXMRaiseLogged(const Object& object, const char* operation, Body body)
{
    return OXMRaiseLogged([&] { return OXMLogName(object, operation); }, body);
}

namespace oxm_detail {

// One step between its start and end records; an error is logged, then raised again (raise) or answered
// with false and an end record.
template <bool raise, typename Body>
bool runLoggedStep(const std::string& name, Body& body)
{
    OXMLogStart(name);
    bool result = false;
    try {
        result = body();
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        if constexpr (raise) {
            throw;
        }
    }
    OXMLogEnded(name, result);
    return result;
}

} // namespace oxm_detail

// Runs one step between its start and end records; errors are logged and raised again unchanged.
template <typename Body>
bool OXMLoggedStep(const std::string& name, Body body)
{
    return oxm_detail::runLoggedStep<true>(name, body);
}

// As OXMLoggedStep, but an error is logged and turns into false.
template <typename Body>
bool OXMGuardedStep(const std::string& name, Body body)
{
    return oxm_detail::runLoggedStep<false>(name, body);
}
