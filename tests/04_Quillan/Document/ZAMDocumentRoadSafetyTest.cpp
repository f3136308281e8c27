// What the open and save roads must stand: files of 250-byte names, writes that fail half way, file
// names and packages under a comma-decimal locale, and documents released while their threads run. A
// document owns its road and its engine's conversion, joins them when it goes, and is only ever
// released on the main thread.

#include "DocumentTestSupport.h"
#include "NativeContentSamples.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/testkit/FileSizeLimit.h"
#include "conversion/testkit/ScopedLocale.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/ZipBuilder.h"
#include "conversion/testkit/ZipListing.h"
#include "outside/folimo/PdfTools.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace document_test;

class ZAMDocumentRoadSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        // The engine's working folder lies in the private temporary folder: one of its own per test.
        m_temporary.emplace("TMPDIR", m_folder.path().string());
        ZAMDocumentRoadServices::setShared(&alerts);
        fs::create_directories(saveFolder());
    }
    void TearDown() override
    {
        ZAMDocumentRoadServices::setShared(nullptr);
        COXMTools::destroyTool();
    }

    fs::path saveFolder() const { return m_folder.path() / "saved"; }

    // A whiteboard of `pages` pages of the size, the first with a red stroke.
    std::shared_ptr<ZAMDocument> whiteboard(std::size_t pages, platform::Size size = platform::Size(1280, 800))
    {
        auto document = std::make_shared<ZAMDocument>();
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->setPageSizePageType(0, size);
        document->setPreferenceManager(&settings.manager);
        for (std::size_t index = 0; index < pages; ++index) {
            auto page = std::make_shared<ZAMPage>(document.get());
            if (index == 0)
                page->graphics().push_back(sampleStroke({{10, 10}, {200, 120}}, 3, channelColor(255, 0, 0)));
            document->addPage(page);
        }
        return document;
    }

    // Every file in the folder with its content.
    static std::map<std::string, std::string> filesIn(const fs::path& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = fileText(entry.path());
        return files;
    }

    ScratchFolder m_folder {"document-roads"};
    std::optional<ScopedEnvironment> m_temporary;
    ScratchSettings settings;
    RecordingAlerts alerts;
};

struct LongNameCase {
    const char* typeName;
    const char* extension;
    bool pictures;
    // The length of the target's name in bytes.
    std::size_t length = 250;
};

void PrintTo(const LongNameCase& type, std::ostream* out)
{
    *out << type.typeName << " " << type.length;
}

class LongNameTest : public ZAMDocumentRoadSafetyTest, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNameTest, AFileOfALongNameIsWrittenAndAFailedWriteLeavesItByteForByte)
{
    const LongNameCase& type = GetParam();
    const std::string extension = type.extension;
    // The lengths are those where names have up to 255 bytes; a file system of shorter names takes them as
    // much shorter.
    const std::size_t length = type.length - (255 - longestNameIn(saveFolder()));
    const std::string stem(length - 1 - extension.size(), 'n');
    const fs::path target = saveFolder() / (stem + "." + extension);
    ASSERT_EQ(target.filename().string().size(), length);
    auto document = whiteboard(2);

    platform::Error error;
    ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(target, type.typeName, ZAMSaveToOperation, &error))
        << error.domain << " " << error.code;
    const std::map<std::string, std::string> written = filesIn(saveFolder());
    std::vector<std::string> names;
    for (const auto& [name, content] : written)
        names.push_back(name);
    if (type.pictures) {
        // One picture per page, whose names are 4 bytes longer than the target's.
        EXPECT_EQ(names, (std::vector<std::string> {stem + "-001." + extension, stem + "-002." + extension}));
        for (const std::string& name : names) {
            const QImage picture(QString::fromStdString((saveFolder() / name).string()));
            EXPECT_EQ(picture.size(), QSize(1280, 800)) << name;
        }
    } else {
        EXPECT_EQ(names, std::vector<std::string> {target.filename().string()});
        if (extension == "pdf") {
            const auto info = readPdfInfo(target);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->pages, 2);
        } else {
            EXPECT_FALSE(testkit::zipEntryNames(target.string()).empty());
        }
    }
    EXPECT_TRUE(alerts.shown.empty());

    // A second write that cannot be written whole (no file may grow past 256 bytes) fails and leaves every
    // file as it was, with nothing beside it.
    document->pages()[1]->graphics().push_back(sampleStroke({{50, 50}, {300, 220}}, 5, channelColor(0, 0, 255)));
    {
        testkit::FileSizeLimit limit(256);
        EXPECT_FALSE(document->saveToURLOfTypeForSaveOperation(target, type.typeName, ZAMSaveToOperation, &error));
    }
    EXPECT_EQ(filesIn(saveFolder()), written);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Types, LongNameTest,
    ::testing::Values(LongNameCase {"PNG", "png", true}, LongNameCase {"JPG", "jpg", true},
        LongNameCase {"BMP", "bmp", true}, LongNameCase {"PDF", "pdf", false}, LongNameCase {"ZAM", "zam", false},
        LongNameCase {"DZV2", "dzv2", false}, LongNameCase {"IWB", "iwb", false},
        // The longest names a picture export takes: its pictures' names reach 255 bytes.
        LongNameCase {"PNG", "png", true, 251}, LongNameCase {"PDF", "pdf", false, 251}),
    [](const auto& info) { return std::string(info.param.typeName) + "_" + std::to_string(info.param.length); });

// The entry names of the package, sorted.
std::vector<std::string> sortedEntries(const fs::path& package)
{
    std::vector<std::string> entries = testkit::zipEntryNames(package.string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A ".dzv2" page whose one rectangle stands at x = the page number.
std::string markedDZV2Page(int number)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "version=\"1.2\" width=\"1280pt\" height=\"800pt\" viewBox=\"0 0 1280 800\"><rect "
           "stroke=\"rgb(0%,0%,0%)\" stroke-width=\"1\" x=\"" +
        std::to_string(number) + "\" y=\"0\" width=\"10\" height=\"10\"/></svg>\n";
}

TEST_F(ZAMDocumentRoadSafetyTest, PackagesOfMoreThanAThousandPagesAreTheSameUnderACommaDecimalLocale)
{
    constexpr std::size_t kPages = 1002;
    // Small pages: every page gets background pictures.
    auto document = whiteboard(kPages, platform::Size(160, 100));
    // Saves the document as IWB and ".dzv2" into the folder; the entry names of both packages and the
    // IWB content, whose page ids are numbered.
    struct Saved {
        std::vector<std::string> iwbEntries;
        std::string iwbContent;
        std::vector<std::string> dzv2Entries;
        bool operator==(const Saved&) const = default;
    };
    const auto saveBoth = [&](const fs::path& folder) {
        fs::create_directories(folder);
        platform::Error error;
        EXPECT_TRUE(document->saveToURLOfTypeForSaveOperation(folder / "lesson.iwb", "IWB", ZAMSaveToOperation, &error))
            << error.code;
        EXPECT_TRUE(
            document->saveToURLOfTypeForSaveOperation(folder / "lesson.dzv2", "DZV2", ZAMSaveToOperation, &error))
            << error.code;
        return Saved {sortedEntries(folder / "lesson.iwb"),
            testkit::zipEntryBytes((folder / "lesson.iwb").string(), "content.xml"),
            sortedEntries(folder / "lesson.dzv2")};
    };
    const Saved inCLocale = saveBoth(saveFolder() / "c");
    EXPECT_NE(inCLocale.iwbContent.find("\"page1001.svg\""), std::string::npos);
    EXPECT_NE(std::find(inCLocale.dzv2Entries.begin(), inCLocale.dzv2Entries.end(), "page_020.svg"),
        inCLocale.dzv2Entries.end());

    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::ostringstream grouped;
    grouped << 1002;
    ASSERT_EQ(grouped.str(), "1.002") << "the global locale groups digits";

    // The same packages (a ".dzv2" package holds the first 20 pages).
    EXPECT_TRUE(saveBoth(saveFolder() / "de") == inCLocale);

    // A package of 1002 pages opens in page order with the 999 pages a document holds, as a partial read.
    testkit::ZipBuilder package;
    for (int number = static_cast<int>(kPages); number >= 1; --number) {
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.svg", number);
        package.addFile(name, markedDZV2Page(number));
    }
    const fs::path many = saveFolder() / "many.dzv2";
    package.writeTo(many.string());
    auto opened = std::make_shared<ZAMDocument>();
    opened->setDocType(ZAMDocumentTypeWhiteboard);
    opened->setPreferenceManager(&settings.manager);
    platform::Error error;
    ASSERT_TRUE(opened->initWithContentsOfURLOfType(many, "DZV2", &error)) << error.code;
    ASSERT_EQ(opened->countPages(), 999u);
    for (const std::size_t index : {std::size_t(0), std::size_t(99), std::size_t(100), std::size_t(998)}) {
        const auto& graphics = opened->pages()[index]->graphics();
        ASSERT_EQ(graphics.size(), 1u) << index;
        // The 10-point square stands at x = its page number.
        EXPECT_NEAR(graphics[0]->bounds().midX(), static_cast<double>(index + 1) + 5, 0.01) << index;
    }
    EXPECT_EQ(alerts.shown, std::vector<std::string> {"STR_ALERT_IMPORT_FILE_PART_ERROR"});
}

// --- Threads ----------------------------------------------------------------------------------------

// A document whose release the test watches: the thread it is released on is noted, and the test's step
// runs then, before anything of the document goes.
std::shared_ptr<ZAMDocument> watchedDocument(std::thread::id& releasedOn, std::function<void()> dying = {})
{
    return std::shared_ptr<ZAMDocument>(
        std::make_unique<ZAMDocument>().release(), [&releasedOn, dying = std::move(dying)](ZAMDocument* document) {
            const std::unique_ptr<ZAMDocument> owned(document);
            releasedOn = std::this_thread::get_id();
            if (dying)
                dying();
        });
}

// An import that fills the native folder only once the test lets it go on.
class HeldConverter : public CBaseConverter {
public:
    HeldConverter(std::promise<void>& running, std::shared_future<void> release, std::atomic<bool>& filled)
        : m_running(running), m_release(std::move(release)), m_filled(filled)
    {
    }
    bool readProcess() override
    {
        m_running.set_value();
        m_release.wait();
        fs::create_directories(m_readDstPath.string());
        std::ofstream((m_readDstPath / "content.xml").string()) << "<held/>";
        m_filled = fs::exists((m_readDstPath / "content.xml").string());
        return true;
    }

private:
    std::promise<void>& m_running;
    std::shared_future<void> m_release;
    std::atomic<bool>& m_filled;
};

TEST_F(ZAMDocumentRoadSafetyTest, ADocumentReleasedWhileItsConversionRunsWaitsForItOnTheMainThread)
{
    std::promise<void> running;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> filled {false};
    COXMConverterTable::ScopedRegistration held(".held",
        [&] { return std::unique_ptr<CBaseConverter>(std::make_unique<HeldConverter>(running, released, filled)); });
    ZAMDocument::registerConverters();
    const fs::path file = m_folder.path() / "lesson.held";
    std::ofstream(file) << "package";

    std::thread::id releasedOn;
    auto document = watchedDocument(releasedOn, [&] { release.set_value(); });
    document->setPreferenceManager(&settings.manager);
    // The progress window's loop is left while the conversion is held, as if the window had been closed.
    QTimer::singleShot(0, [&] {
        running.get_future().wait();
        document->progressWindow()->stopModal();
    });
    EXPECT_FALSE(document->initWithContentsOfURLOfType(file, "ZAM", nullptr));
    const std::optional<fs::path> native = document->zamNativeDirPath();
    ASSERT_TRUE(native);
    EXPECT_FALSE(fs::exists(*native / "content.xml"));

    const std::weak_ptr<ZAMDocument> watched = document;
    document.reset(); // the deleter releases the conversion, then the document waits for it
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(releasedOn, std::this_thread::get_id());
    // The conversion filled its folder while the document waited; its working folder went after it.
    EXPECT_TRUE(filled);
    EXPECT_FALSE(fs::exists(native->parent_path()));

    // The result of the gone document's conversion finds only a closed door: a receiver installed now
    // hears nothing but its own marker.
    testkit::ScopedTools tools((m_folder.path() / "after").string());
    EXPECT_TRUE(tools.results().settle().empty());
}

TEST_F(ZAMDocumentRoadSafetyTest, ADocumentReleasedRightAfterItsSaveGoesOnTheMainThread)
{
    for (const char* typeName : {"ZAM", "IWB", "PNG"}) {
        SCOPED_TRACE(typeName);
        std::thread::id releasedOn;
        auto document = watchedDocument(releasedOn);
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->setPageSizePageType(0, platform::Size(320, 200));
        document->setPreferenceManager(&settings.manager);
        document->addPage(std::make_shared<ZAMPage>(document.get()));
        const fs::path target = m_folder.path() / ("saved." + QString(typeName).toLower().toStdString());
        ASSERT_TRUE(document->saveToURLOfTypeForSaveOperation(target, typeName, ZAMSaveAsOperation, nullptr));
        document.reset();
        EXPECT_EQ(releasedOn, std::this_thread::get_id());
    }
}

} // namespace
