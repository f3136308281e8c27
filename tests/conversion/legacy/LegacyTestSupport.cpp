/*
 * Answers picture requests with text, so that tests can compare what a converter asked for with
 * plain strings. The picture methods gather their arguments into one attribute map and pass it to
 * record, which adds a line to requests and writes a file at the asked path. Rich text takes a
 * readable form that runsText writes and createTextSettingsListFromBase64TextData reads back.
 * Logging is one switch for the whole program: it is off before the first test and again for each
 * fixture, and on only between the construction and destruction of a LogRecords.
 */
#include "LegacyTestSupport.h"

#include <boost/core/null_deleter.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/trivial.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMStringUtility.h"

namespace legacytest {

namespace {

// The conversion log stays off unless a test collects it.
class LoggingOff : public ::testing::Environment {
public:
    void SetUp() override { OXMSetLoggingEnabled(false); }
};
// The initializer runs before main, so the environment is registered before any test starts. The
// test framework takes ownership of the object and deletes it.
const auto* const kLoggingOff = ::testing::AddGlobalTestEnvironment(new LoggingOff);

// Smallest and largest coordinates of "x,y x,y ..." points.
OXMAttrMap boxOfPoints(const std::string& points)
{
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    // The first readable point sets all four limits. Starting from the zeros instead would stretch
    // a box such as 5..9 down to 0. The zeros remain only if no point can be read.
    bool first = true;
    for (const auto& point : splitWithSeparator(points, " ")) {
        const auto pair = splitWithSeparator(point, ",");
        if (pair.size() != 2) {
            continue;
        }
        const double x = OXMReadNumberLenient(pair[0]);
        const double y = OXMReadNumberLenient(pair[1]);
        minX = first ? x : std::min(minX, x);
        maxX = first ? x : std::max(maxX, x);
        minY = first ? y : std::min(minY, y);
        maxY = first ? y : std::max(maxY, y);
        first = false;
    }
    return {{"x", OXMDecimalText(minX)}, {"y", OXMDecimalText(minY)}, {"width", OXMDecimalText(maxX - minX)},
        {"height", OXMDecimalText(maxY - minY)}};
}

} // namespace

void RecordingTools::record(const std::string& kind, const path& file, const OXMAttrMap& params)
{
    // Only the file name goes into the line, so expected strings do not depend on the test's
    // temporary folder.
    std::string line = kind + " " + file.filename().string();
    for (const auto& [key, value] : params) {
        line += " " + key + "=" + value;
    }
    requests.push_back(line);
    testkit::writeFile(file, kind + " picture");
}

bool RecordingTools::createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result)
{
    record("polygon", file, params);
    // The drawn box: the points' box grown by the stroke width on every side.
    const double stroke = OXMReadNumberLenient(OXMAttrValue(params, "stroke-width"));
    // The at() calls below cannot miss, because boxOfPoints returns all four keys even for an
    // empty list of points.
    const OXMAttrMap box = boxOfPoints(OXMAttrValue(params, "points"));
    result["x"] = OXMDecimalText(OXMReadNumberLenient(box.at("x")) - stroke);
    result["y"] = OXMDecimalText(OXMReadNumberLenient(box.at("y")) - stroke);
    // The width grows by the stroke on both sides: points "0,100 100,100 50,0" with stroke 1 give
    // x -1 and width 102.
    result["width"] = OXMDecimalText(OXMReadNumberLenient(box.at("width")) + 2 * stroke);
    result["height"] = OXMDecimalText(OXMReadNumberLenient(box.at("height")) + 2 * stroke);
    return true;
}

bool RecordingTools::createEllipseImage(const path& file, const OXMAttrMap& params)
{
    record("ellipse", file, params);
    return true;
}

std::string RecordingTools::createBase64TextData(OXMTextRunList runs)
{
    return runsText(runs);
}

OXMTextRunList RecordingTools::createTextSettingsListFromBase64TextData(const std::string& text)
{
    OXMTextRunList runs;
    if (text.empty()) {
        return runs;
    }
    for (const auto& run : splitWithSeparator(text, "|")) {
        OXMTextRun values;
        for (const auto& pair : splitWithSeparator(run, ";")) {
            // The first "=" ends the key, so a value may hold further ones; a piece without "=" is
            // dropped. Values holding ";" or "|" are not escaped and would be split.
            const auto at = pair.find('=');
            if (at != std::string::npos) {
                const std::string value = pair.substr(at + 1);
                values[pair.substr(0, at)] = value == "\\n" ? "\n" : value;
            }
        }
        runs.push_back(values);
    }
    return runs;
}

bool RecordingTools::createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    OXMAttrMap params = size;
    // insert keeps keys that are already there, so size wins over placement for a key found in
    // both.
    params.insert(placement.begin(), placement.end());
    record("background", file, params);
    return true;
}

bool RecordingTools::createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures)
{
    OXMAttrMap params = size;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        params["picture" + std::to_string(i)] = pictures[i].filename().string();
    }
    record("pictures", file, params);
    return true;
}

bool RecordingTools::createBGRepeatedImage(const path& file, const OXMAttrMap& size)
{
    record("repeated", file, size);
    return true;
}

bool RecordingTools::createBGPatternImage(
    const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType)
{
    OXMAttrMap params = size;
    params["screens"] = std::to_string(count);
    params["type"] = bgType;
    record("pattern", file, params);
    return true;
}

std::string runsText(const OXMTextRunList& runs)
{
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The index decides about the bar, not the text so far, so an empty run still counts: a
        // first run without attributes gives "|b=2".
        if (i > 0) {
            text += "|";
        }
        bool first = true;
        for (const auto& [key, value] : runs[i]) {
            text += (first ? "" : ";") + key + "=" + (value == "\n" ? std::string("\\n") : value);
            first = false;
        }
    }
    return text;
}

pt::ptree parseXML(const std::string& text)
{
    std::istringstream stream(text);
    pt::ptree tree;
    // Trimming keeps the indentation of the test documents out of the tree. Malformed text throws.
    // The root element is a child of the returned tree, hence the get_child("svg") in the tests.
    pt::read_xml(stream, tree, pt::xml_parser::trim_whitespace);
    return tree;
}

std::string xmlText(const pt::ptree& tree)
{
    std::ostringstream stream;
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 2, "utf-8"));
    return stream.str();
}

std::string attributesOf(const pt::ptree& element)
{
    std::string text;
    if (const auto attributes = element.get_child_optional("<xmlattr>")) {
        for (const auto& [name, value] : *attributes) {
            text += (text.empty() ? "" : " ") + name + "=" + value.data();
        }
    }
    return text;
}

struct LogRecords::Sink {
    using Frontend = boost::log::sinks::synchronous_sink<boost::log::sinks::text_ostream_backend>;
    // Declared before the frontend, so it is destroyed after the sink that writes to it.
    std::ostringstream stream;
    boost::shared_ptr<Frontend> frontend;
};

LogRecords::LogRecords() : m_sink(std::make_unique<Sink>())
{
    auto backend = boost::make_shared<boost::log::sinks::text_ostream_backend>();
    // The stream belongs to Sink, so the shared pointer must not delete it.
    backend->add_stream(boost::shared_ptr<std::ostream>(&m_sink->stream, boost::null_deleter()));
    m_sink->frontend = boost::make_shared<Sink::Frontend>(backend);
    m_sink->frontend->set_formatter(
        boost::log::expressions::stream << boost::log::trivial::severity << " " << boost::log::expressions::smessage);
    boost::log::core::get()->add_sink(m_sink->frontend);
    OXMSetLoggingEnabled(true);
}

LogRecords::~LogRecords()
{
    // The logging core shares ownership of the frontend and would go on writing to a destroyed
    // stream if the sink stayed registered.
    boost::log::core::get()->remove_sink(m_sink->frontend);
    OXMSetLoggingEnabled(false);
}

std::string LogRecords::text()
{
    // Nothing is cleared here, so a second call returns the earlier records again.
    m_sink->frontend->flush();
    return m_sink->stream.str();
}

// The members are built in the order of their declaration: m_scoped needs both the folder and the
// tools. They go in reverse, so the folder is the last of them to disappear.
LegacyTest::LegacyTest()
    : m_folder("legacy"), m_tools(std::make_shared<RecordingTools>()), m_scoped(m_folder / "work", m_tools)
{
    OXMSetLoggingEnabled(false);
}

LegacyTest::~LegacyTest() = default;

} // namespace legacytest
