/*
 * Gives the package tests their page text, their engine runs and their comparisons. The fixture
 * installs a recording tools object and registers both converters; open and save then run the
 * engine and fetch the result code from those tools. The native document is read into plain page
 * and element records, which can be compared with a tolerance for numbers. A failed comparison
 * says which element and attribute differ.
 */
#include "DZV2PackageSupport.h"

#include <cmath>
#include <sstream>

#include <boost/property_tree/xml_parser.hpp>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/testkit/NumbersInText.h"

namespace dzv2test {

// The declaration must come first, as the reader rejects pages without it. Both arguments are
// inserted unescaped, so they must already be valid XML, and a test can leave out a root attribute
// on purpose.
std::string svgPage(const std::string& elements, const std::string& rootAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
        rootAttributes + ">" + elements + "</svg>";
}

bool RecordingTools::createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    // Recorded before drawing, so a call that then fails is listed too. The real result is passed
    // on, and the file is really made.
    m_backgrounds.push_back({file, size, placement});
    return COXMToolsMac::createBGImage(file, size, placement);
}

// m_recorder must exist before m_tools is built from it; members are constructed in the order of
// their declaration, not of this list. The constructor runs for every test, so the registrations
// below are repeated within one process.
DZV2PackageTest::DZV2PackageTest() : m_tools(work(), m_recorder)
{
    OXMSetLoggingEnabled(false);
    CDZVRegisterConverter();
    CDZV2RegisterConverter();
}

int DZV2PackageTest::open(const fs::path& package, const std::string& password)
{
    COXMEngine engine;
    engine.setReadSrcPath(package);
    engine.setReadSrcPassword(password);
    engine.read();
    // The outcome is taken from the tools' results, not from read(). If none was posted the answer
    // is -1, which no test expects as a code.
    return m_tools.results().next().value_or(-1);
}

int DZV2PackageTest::save(const fs::path& target)
{
    // Only the target is set here; the document comes from the fixture's data folder, where the
    // tests put content.xml.
    COXMEngine engine;
    engine.setWriteDstPath(target);
    engine.write();
    return m_tools.results().next().value_or(-1);
}

namespace {

void collectElements(const boost::property_tree::ptree& parent, std::vector<NativeElement>& elements)
{
    for (const auto& [name, child] : parent) {
        // The property tree stores attributes and comments as children with these special names;
        // they are no elements.
        if (name == "<xmlattr>" || name == "<xmlcomment>") {
            continue;
        }
        elements.push_back({name, getAttrMap(child)});
        // Children follow their parent directly, so nested elements end up in one flat list in
        // document order.
        collectElements(child, elements);
    }
}

// The numbers of a text in order, and the text with each of them replaced by "#".
std::pair<std::string, std::vector<double>> splitNumbers(std::string text)
{
    for (auto& c : text) {
        // Lower case makes "#FF" and "#ff" compare as equal. The cast is needed because tolower is
        // undefined for negative char values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    testkit::NumbersInText split = testkit::splitNumbers(text);
    std::vector<double> numbers;
    for (const std::string& number : split.numbers) {
        numbers.push_back(OXMReadNumberStrict(number));
    }
    return {std::move(split.text), numbers};
}

} // namespace

NativeContent readNativeContent(const fs::path& file)
{
    const auto tree = parseXML(testkit::readFile(file));
    // Throws if the document has no zam root. Below it, only direct zam:page children are read as
    // pages.
    const auto& root = tree.get_child("zam");
    NativeContent content {getAttrMap(root), {}};
    for (const auto& [name, page] : root) {
        if (name == "zam:page") {
            NativePage read {getAttrMap(page), {}};
            collectElements(page, read.elements);
            content.pages.push_back(std::move(read));
        }
    }
    return content;
}

::testing::AssertionResult sameValue(const std::string& expected, const std::string& actual, double tolerance)
{
    const auto [expectedText, expectedNumbers] = splitNumbers(expected);
    const auto [actualText, actualNumbers] = splitNumbers(actual);
    // The text around the numbers must match exactly and the counts must agree; the loop relies on
    // that when it indexes both lists. With a tolerance of 0.01, "rotate(90.000)" thus equals
    // "rotate(90.001)" but not "scale(90)".
    bool same = expectedText == actualText && expectedNumbers.size() == actualNumbers.size();
    for (std::size_t i = 0; same && i < expectedNumbers.size(); ++i) {
        same = std::fabs(expectedNumbers[i] - actualNumbers[i]) <= tolerance;
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected \"" << expected << "\", got \"" << actual << "\"";
}

::testing::AssertionResult sameElements(
    const std::vector<NativeElement>& expected, const std::vector<NativeElement>& actual)
{
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure() << expected.size() << " elements expected, " << actual.size() << " read";
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& want = expected[i];
        const auto& got = actual[i];
        auto failure = [&] { return ::testing::AssertionFailure() << "element " << i << " (" << want.name << "): "; };
        if (want.name != got.name) {
            return failure() << "read as " << got.name;
        }
        // Both directions are checked: extra attributes here, missing or different ones in the
        // next loop. Neither alone would prove that the two maps agree.
        for (const auto& [name, value] : got.attributes) {
            if (!want.attributes.contains(name)) {
                return failure() << "unexpected " << name << "=\"" << value << "\"";
            }
        }
        for (const auto& [name, value] : want.attributes) {
            const auto found = got.attributes.find(name);
            if (found == got.attributes.end()) {
                return failure() << name << " missing";
            }
            if (const auto result = sameValue(value, found->second); !result) {
                return failure() << name << ": " << result.message();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace dzv2test
