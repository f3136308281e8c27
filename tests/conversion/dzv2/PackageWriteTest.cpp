/*
 * Runs the converter's write step on a native folder and examines the package folder it leaves,
 * before any archive is made. The fixture lays out the native folder and supplies the drawing
 * tools and their working folder, writePackage converts, and the tests look at file names, page
 * texts and background pixels. One page is compared with a stored text twice, once under the usual
 * locale and once under a German one, so both runs have to give the same file.
 */
#include <algorithm>
#include <string>

#include <QColor>
#include <QImage>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "DZV2TestSupport.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/Golden.h"
#include "conversion/testkit/ScopedLocale.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

namespace {

using namespace dzv2test;
namespace fs = boost::filesystem;

// A three-page native folder (rectangles with and without fill, a text, a link, a picture) and the tools
// object that draws the background pictures.
class DZV2PackageWriteTest : public ::testing::Test {
protected:
    DZV2PackageWriteTest() : tools(folder / "work", std::make_shared<COXMToolsMac>())
    {
        OXMSetLoggingEnabled(false);
        // Creates both levels at once, and has to come first because copy_file does not create the
        // folders of its target.
        fs::create_directories(folder / "native/images");
        fs::copy_file(testkit::fixturePath("dzv2/three_pages/content.xml"), folder / "native/content.xml");
        testkit::writeFile(folder / "native/images/graphicimage_1.png", pngHeader(64, 32));
    }

    fs::path out() const { return folder / "work/process1/data"; }

    // The converter's write step: the native folder in, the package folder out() (page files, their
    // pictures, background pictures and background-id files side by side).
    void writePackage()
    {
        CDZV2Converter converter;
        converter.setWriteSrcPath(folder / "native");
        ASSERT_TRUE(converter.convertFromZAM());
    }

    // Members are built in the order of declaration, and tools takes its working folder from this
    // one, so folder has to stay first. It is also destroyed last, after the tools have let go.
    testkit::TempFolder folder {"dzv2-package"};
    testkit::ScopedTools tools;
    testkit::FactorySlotGuard factories;
};

TEST_F(DZV2PackageWriteTest, NativeFolderBecomesPageFilesWithTheirBackgrounds)
{
    writePackage();

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> {"bgInfoPage_001", "bgInfoPage_002", "bgInfoPage_003", "graphicimage_1.png",
            "page_001.svg", "page_001.svg_BG_Image.png", "page_002.svg", "page_002.svg_BG_Image.png", "page_003.svg",
            "page_003.svg_BG_Image.png"}));
    EXPECT_TRUE(testkit::matchesGolden(testkit::readFile(out() / "page_001.svg"), "dzv2/page_001.svg"));
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(testkit::readFile(out() / ("bgInfoPage_00" + std::to_string(page))), "BackgroundId:6\n");
        const QImage background(
            QString::fromStdString((out() / ("page_00" + std::to_string(page) + ".svg_BG_Image.png")).string()));
        EXPECT_EQ(background.size(), QSize(1280, 800));
        // The first and the last pixel of a 1280 by 800 picture: a fill that stops short of the
        // far corner fails on the second.
        EXPECT_EQ(background.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(background.pixelColor(1279, 799), QColor(Qt::white));
    }
    // The picture is item00001 although the page also has a background, since the background is
    // numbered separately.
    const std::string second = testkit::readFile(out() / "page_002.svg");
    EXPECT_NE(second.find(R"x(<image id="item00001" x="300" y="200" width="64" height="32" )x"
                          R"x(xlink:href="graphicimage_1.png" transform="matrix(1,0,0,1,0,0)"/>)x"),
        std::string::npos)
        << second;
}

TEST_F(DZV2PackageWriteTest, PageFilesDoNotDependOnTheLocale)
{
    {
        // German number formatting uses a decimal comma, which would also upset the
        // comma-separated lists in a page file. The block restores the locale before the
        // comparison.
        testkit::ScopedLocale locale("de_DE.UTF-8");
        if (!locale.active()) {
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        }
        writePackage();
    }
    EXPECT_TRUE(testkit::matchesGolden(testkit::readFile(out() / "page_001.svg"), "dzv2/page_001.svg"));
}

} // namespace
