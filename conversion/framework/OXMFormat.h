#pragma once

#include <locale>
#include <string>

#include <boost/format.hpp>

// Fills a boost::format text ("%1%", "%03d", ...) with the arguments in the classic ("C") locale, whatever
// the process's global C++ locale is: file names, attribute values and messages of the conversion core
// never get group separators or a decimal comma ("page_1234.svg", not "page_1.234.svg"). Every format text
// of the conversion core goes through here.
template <typename... Arguments>
std::string OXMFormat(const std::string& format, const Arguments&... arguments)
{
    boost::format text(format, std::locale::classic());
    (void)(text % ... % arguments);
    return text.str();
}
