// The conversion library libTarnby as the batch converter calls it: real packages in, a ".dzv2" package
// or the status of the failure out, and nothing left behind but the destination.

#include "outside/tarnby/CDZVConverter1to2.h"

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/testkit/GuiEnvironment.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"
#include "conversion/testkit/ZipBuilder.h"

#include "platform/foundation/TestEnvironment.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace {

const auto* const kGuiEnvironment = testkit::addGuiEnvironment("tarnby_tests");

namespace fs = std::filesystem;

// Wraps the content in one group on an SVG page of 1280 by 800 points, so the pages built here
// differ only in what they draw.
std::string page(const std::string& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" "
           "height=\"800pt\"><defs></defs><g>" +
        content + "</g></svg>\n";
}

// This page has a stroke and no fill, while the next has a fill and no stroke, so pages that were
// swapped or repeated would show up in the comparison.
const std::string kLine =
    page(R"x(<path d="M 0 0 L 100 50" style="fill:none;stroke:rgb(100%,0%,0%);stroke-opacity:1;stroke-width:3"/>)x");
const std::string kRectangle =
    page(R"x(<path d="M 10 10 L 210 10 L 210 110 L 10 110 Z" style="fill-rule:nonzero;fill:rgb(0%,0%,100%)"/>)x");

// The drawing of native content, page by page: each element's name with its geometry and colours
// (colour case and the writing of numbers aside).
std::vector<std::vector<std::string>> drawing(const std::string& content)
{
    std::istringstream in(content);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(in, tree);
    std::vector<std::vector<std::string>> pages;
    // get_child throws when the root element is missing, so unreadable content fails the test
    // instead of passing as a drawing with no pages.
    for (const auto& [name, page] : tree.get_child("zam")) {
        if (name != "zam:page")
            continue;
        pages.emplace_back();
        for (const auto& [element, attributes] : page) {
            // The property tree keeps an element's attributes in a child of this name; without the
            // skip, the page's own attributes would count as a drawn element.
            if (element == "<xmlattr>")
                continue;
            std::string text = element;
            for (const char* key : {"points", "x", "y", "width", "height", "stroke", "fill", "stroke-width"}) {
                // An absent attribute reads as an empty string and is still written, as in
                // "fill=", so an attribute lost on one side makes the texts differ.
                std::string value = attributes.get<std::string>(std::string("<xmlattr>.") + key, "");
                std::transform(value.begin(), value.end(), value.begin(), ::tolower);
                // Widths written "3" and "3.0" both become "3.000000". The empty value is left out
                // because std::stod throws on it; the other attributes are compared as lower-case
                // text.
                if (key == std::string("stroke-width") && !value.empty())
                    value = std::to_string(std::stod(value));
                text += std::string(" ") + key + "=" + value;
            }
            pages.back().push_back(text);
        }
    }
    return pages;
}

class TarnbyTest : public ::testing::Test {
protected:
    fs::path folder() const { return m_folder.path(); }

    void writePackage(const fs::path& file, const std::string& password = "") const
    {
        testkit::ZipBuilder()
            .addFile("page_001.svg", kLine, {true, password})
            .addFile("page_002.svg", kRectangle, {true, password})
            .writeTo(file.string());
    }

    // Each call uses a new converter object, so an attempt with a password does not depend on the
    // object that was refused before. The status is passed on unchanged: 1 for success, negative
    // for the failures tested below.
    std::int32_t convert(const fs::path& source, const fs::path& destination, const std::string& password = "")
    {
        CDZVConverter1to2 converter;
        return converter.convertDZV(source, destination, password);
    }

    // The library's working folders left in the private temporary folder.
    std::vector<fs::path> leftovers() const
    {
        std::vector<fs::path> found;
        // The walk covers every depth below the temporary folder but does not yield the folder
        // itself, so that folder's own name cannot count as a leftover.
        for (const auto& item : fs::recursive_directory_iterator(m_temporary.path()))
            if (item.path().filename().string().rfind("tarnby-", 0) == 0)
                found.push_back(item.path());
        return found;
    }

    // The native content.xml that the conversion core reads from a package.
    std::string nativeContent(const fs::path& package)
    {
        // Several calls in one process share this flag, so the two converters are registered once,
        // before the first engine reads a package.
        static std::once_flag registered;
        std::call_once(registered, [] {
            CDZVRegisterConverter();
            CDZV2RegisterConverter();
        });
        // The package's full file name, extension included, keeps the work of "lesson.dzv" and
        // "lesson.dzv2" in separate folders.
        const fs::path work = folder() / ("read-" + package.filename().string());
        testkit::ScopedTools tools(work.string(), std::make_shared<COXMToolsMac>());
        COXMEngine engine;
        engine.setReadSrcPath(package.string());
        engine.readProcess();
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded here and the function goes on to return whatever the content file holds.
        EXPECT_EQ(tools.results().next(), 0);
        return testkit::readFile((work / "data" / "content.xml").string());
    }

private:
    ScratchFolder m_folder {"tarnby"};
    ScratchFolder m_temporary {"tarnby-tmp"};
    // Must stay declared after m_temporary, whose path it takes. Members are destroyed in reverse
    // order, so this one also goes before the folder it names.
    ScopedEnvironment m_tmpdir {"TMPDIR", m_temporary.path().string()};
};

// Reads the source and the result back through the same engine and compares their drawings, so the
// check does not depend on how either package stores its pages.
TEST_F(TarnbyTest, TwoPagesBecomeANewFormatPackageWithTheSameNativeContent)
{
    const fs::path source = folder() / "lesson.dzv";
    writePackage(source);
    const fs::path destination = folder() / "lesson.dzv2";
    ASSERT_EQ(convert(source, destination), 1);
    const std::vector<std::string> entries = testkit::zipEntryNames(destination.string());
    // The length test keeps the subtraction from wrapping around on names shorter than four
    // characters, for which substr would throw.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                  [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".svg"; }),
        2)
        << ::testing::PrintToString(entries);
    const auto before = drawing(nativeContent(source));
    // Stops the test here if the count is wrong, since the next line indexes the first page.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].size(), 1u);
    EXPECT_EQ(drawing(nativeContent(destination)), before);
    EXPECT_TRUE(leftovers().empty());
}

// No password gives -203 and a wrong one -204. Neither may leave a destination behind, because the
// last attempt writes to the same path and an existing file there is refused with -303, as the
// next test shows.
TEST_F(TarnbyTest, AProtectedPackageAsksForItsPasswordUntilItIsRight)
{
    const fs::path source = folder() / "locked.dzv";
    writePackage(source, "Passw0rd");
    const fs::path destination = folder() / "locked.dzv2";
    EXPECT_EQ(convert(source, destination), -203);
    EXPECT_EQ(convert(source, destination, "password"), -204);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(convert(source, destination, "Passw0rd"), 1);
    EXPECT_TRUE(fs::exists(destination));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(TarnbyTest, FailuresAnswerTheirStatusAndWriteNothing)
{
    const fs::path good = folder() / "good.dzv";
    writePackage(good);
    const fs::path text = folder() / "notes.dzv";
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // conversion reads it.
    std::ofstream(text) << "just some text, not a package";
    const fs::path empty = folder() / "empty.dzv";
    // Opening the stream creates the file; nothing is written, so it stays at zero bytes.
    std::ofstream(empty).flush();
    const fs::path pageless = folder() / "pageless.dzv";
    // A real zip archive without an SVG page, which separates the missing page from the case of a
    // file that is no archive.
    testkit::ZipBuilder().addFile("readme.txt", "no page here").writeTo(pageless.string());
    const fs::path taken = folder() / "taken.dzv2";
    std::ofstream(taken) << "already here";

    struct Case {
        const char* label;
        fs::path source;
        fs::path destination;
        std::int32_t status;
    };
    // The statuses group by cause: -201 for a source whose content is no usable package, -301 for
    // a source path that is not a file, -303 for a destination that cannot be created. The last
    // two cases use the good package, so only the destination can be at fault.
    for (const Case& c : {
             Case {"not a zip", text, folder() / "out1.dzv2", -201},
             Case {"empty file", empty, folder() / "out2.dzv2", -201},
             Case {"no page", pageless, folder() / "out3.dzv2", -201},
             Case {"missing source", folder() / "missing.dzv", folder() / "out4.dzv2", -301},
             Case {"a folder as source", folder(), folder() / "out5.dzv2", -301},
             Case {"no destination folder", good, folder() / "missing" / "out.dzv2", -303},
             Case {"destination taken", good, taken, -303},
         }) {
        EXPECT_EQ(convert(c.source, c.destination), c.status) << c.label;
        // The taken destination exists before the call, so its check is that the content is
        // unchanged, made after the loop.
        if (c.destination != taken) {
            EXPECT_FALSE(fs::exists(c.destination)) << c.label;
        }
    }
    EXPECT_EQ(testkit::readFile(taken.string()), "already here");
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
