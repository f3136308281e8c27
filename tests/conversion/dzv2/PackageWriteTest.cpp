#include <algorithm>
#include <clocale>
#include <functional>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>

#include <QColor>
#include <QImage>

#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "DZV2TestSupport.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/FrameworkTestSupport.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

using namespace dzv2test;
namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

// Stand-in for the native reader family: one reader node per native element with its name and attributes.
void readItems(const pt::ptree& element, const std::function<void(std::shared_ptr<CXMLShape>)>& add)
{
    for (const auto& [name, child] : element) {
        if (name == "<xmlattr>" || name == "<xmlcomment>") {
            continue;
        }
        std::shared_ptr<CXMLShape> node;
        if (name == "zam:g") {
            auto groupNode = std::make_shared<CXMLGroup>();
            readItems(child, [&](std::shared_ptr<CXMLShape> member) { groupNode->addShape(std::move(member)); });
            node = groupNode;
        } else {
            node = std::make_shared<CXMLShape>();
        }
        node->m_elementName = name;
        node->m_attrMap = getAttrMap(child);
        add(node);
    }
}

std::unique_ptr<CXMLDocument> readNative(const fs::path& content)
{
    pt::ptree tree;
    readXMLFile(content, tree);
    const pt::ptree& zam = tree.get_child("zam");
    auto reader = std::make_unique<CXMLDocument>();
    reader->m_attrMap = getAttrMap(zam);
    for (const auto& [name, child] : zam) {
        if (name != "zam:page") {
            continue;
        }
        auto pageNode = std::make_shared<CXMLPage>();
        pageNode->m_parentDocument = reader.get();
        pageNode->m_attrMap = getAttrMap(child);
        readItems(child, [&](std::shared_ptr<CXMLShape> item) { pageNode->addShape(std::move(item)); });
        reader->addPage(pageNode);
    }
    return reader;
}

// The write steps of the new-format converter: the native folder in, the package folder out (page files,
// their pictures, background pictures and background-id files side by side).
class PackageWriter : public QueueConverter {
public:
    void write(const fs::path& in, const fs::path& out)
    {
        fs::remove_all(out);
        fs::create_directories(out);
        setWriteSrcPath(in);
        auto reader = readNative(in / "content.xml");
        WriterRun run(this);
        auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
        if (!writer->convertFromNative()) {
            throw std::runtime_error("convertFromNative error");
        }
        for (const auto& [source, destination] : copies()) {
            const auto from = confinedJoin(in, source);
            const auto to = confinedJoin(out, destination);
            if (from && to && fs::is_regular_file(*from)) {
                fs::copy_file(*from, *to, fs::copy_options::overwrite_existing);
            }
        }
        for (const auto& creator : creators()) {
            if (!creator->createWithoutImageFolder(in, out)) {
                throw std::runtime_error("file create error");
            }
        }
        if (!writer->generate()) {
            throw std::runtime_error("generate error");
        }
        int number = 0;
        for (const auto& [key, svg] : writer->m_ptree.get_child("root")) {
            if (key != "svg") {
                continue;
            }
            pt::ptree file;
            file.add_child("svg", svg);
            writeXMLFile(out / (boost::format("page_%03d.svg") % ++number).str(), file);
        }
    }
};

class DZV2PackageWriteTest : public ::testing::Test {
protected:
    DZV2PackageWriteTest()
    {
        OXMSetLoggingEnabled(false);
        auto platformTools = std::make_shared<COXMToolsMac>();
        platformTools->setWorkingPath(folder.path() / "work");
        COXMTools::initTool(platformTools);
        const fs::path fixture = fs::path(QUILLAN_TEST_SOURCE_DIR) / "fixtures/dzv2";
        fs::create_directories(folder.path() / "native/images");
        fs::copy_file(fixture / "three_pages/content.xml", folder.path() / "native/content.xml");
        writeFile(folder.path() / "native/images/graphicimage_1.png", pngHeader(64, 32));
        golden = frameworktest::readFile(fixture / "page_001.svg");
    }
    ~DZV2PackageWriteTest() override { COXMTools::destroyTool(); }

    fs::path out() const { return folder.path() / "work/process1/data"; }

    frameworktest::TemporaryFolder folder;
    std::string golden;
};

TEST_F(DZV2PackageWriteTest, NativeFolderBecomesPageFilesWithTheirBackgrounds)
{
    PackageWriter writer;
    writer.write(folder.path() / "native", out());

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bgInfoPage_001", "bgInfoPage_002", "bgInfoPage_003",
                                               "graphicimage_1.png", "page_001.svg", "page_001.svg_BG_Image.png",
                                               "page_002.svg", "page_002.svg_BG_Image.png", "page_003.svg",
                                               "page_003.svg_BG_Image.png"}));
    EXPECT_EQ(frameworktest::readFile(out() / "page_001.svg"), golden);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(frameworktest::readFile(out() / ("bgInfoPage_00" + std::to_string(page))), "BackgroundId:6\n");
        const QImage background(
            QString::fromStdString((out() / ("page_00" + std::to_string(page) + ".svg_BG_Image.png")).string()));
        EXPECT_EQ(background.size(), QSize(1280, 800));
        EXPECT_EQ(background.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(background.pixelColor(1279, 799), QColor(Qt::white));
    }
    const std::string second = frameworktest::readFile(out() / "page_002.svg");
    EXPECT_NE(second.find(R"x(<image id="item00001" x="300" y="200" width="64" height="32" )x"
                          R"x(xlink:href="graphicimage_1.png" transform="matrix(1,0,0,1,0,0)"/>)x"),
              std::string::npos)
        << second;
}

TEST_F(DZV2PackageWriteTest, PageFilesDoNotDependOnTheLocale)
{
    frameworktest::TemporaryFolder second;
    {
        std::locale::global(std::locale("de_DE.UTF-8"));
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            std::locale::global(std::locale::classic());
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        }
        PackageWriter writer;
        writer.write(folder.path() / "native", out());
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    EXPECT_EQ(frameworktest::readFile(out() / "page_001.svg"), golden);
}

} // namespace
