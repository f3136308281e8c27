/*
 * Tests a PDF-writing plug-in through its C entry points, as a host program would call them.
 * Folimo loads the library and looks up the functions, Page supplies a picture with the records
 * describing it, and the fixture's open() runs the calls that must come before a page. A session
 * goes Initialize, OpenDocument, ConvertPDF per page, CloseDocument, Dispose, and the plug-in
 * keeps its state between these calls. Most results are checked by reading or rendering the
 * finished PDF, the rest by the returned status codes.
 */
#include "outside/folimo/FolimoInterface.h"
#include "outside/folimo/PdfTools.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace {

// The plug-in as the application sees it: loaded by path, entry points looked up by name.
class Folimo {
public:
    Folimo()
    {
        // RTLD_NOW resolves the library's symbols at load time, so an unresolved function fails
        // here and not at a later call. RTLD_LOCAL keeps its names out of the lookups of other
        // libraries. After a failure the pointers stay null and complete() answers false.
        m_handle = ::dlopen(FOLIMO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        initialize = lookUp<FolimoInitializeProc>("Initialize");
        dispose = lookUp<FolimoDisposeProc>("Dispose");
        openDocument = lookUp<FolimoOpenDocumentProc>("OpenDocument");
        convertPDF = lookUp<FolimoConvertPDFProc>("ConvertPDF");
        closeDocument = lookUp<FolimoCloseDocumentProc>("CloseDocument");
        setDefaultStyleParams = lookUp<FolimoSetDefaultStyleParamsProc>("SetDefaultStyleParams");
        setDefaultCompParams = lookUp<FolimoSetDefaultCompParamsProc>("SetDefaultCompParams");
        setDefaultOcrParams = lookUp<FolimoSetDefaultOcrParamsProc>("SetDefaultOcrParams");
        setDefaultCryptParams = lookUp<FolimoSetDefaultCryptParamsProc>("SetDefaultCryptParams");
        setPrivateData = lookUp<FolimoSetPrivateDataProc>("SetPrivateData");
    }
    ~Folimo()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    Folimo(const Folimo&) = delete;
    Folimo& operator=(const Folimo&) = delete;

    // The tests call the pointers without checking them, so SetUp asks this first; a name that
    // dlsym does not find leaves its pointer null.
    bool complete() const
    {
        return initialize && dispose && openDocument && convertPDF && closeDocument && setDefaultStyleParams &&
            setDefaultCompParams && setDefaultOcrParams && setDefaultCryptParams && setPrivateData;
    }

    FolimoInitializeProc initialize = nullptr;
    FolimoDisposeProc dispose = nullptr;
    FolimoOpenDocumentProc openDocument = nullptr;
    FolimoConvertPDFProc convertPDF = nullptr;
    FolimoCloseDocumentProc closeDocument = nullptr;
    FolimoSetDefaultStyleParamsProc setDefaultStyleParams = nullptr;
    FolimoSetDefaultCompParamsProc setDefaultCompParams = nullptr;
    FolimoSetDefaultOcrParamsProc setDefaultOcrParams = nullptr;
    FolimoSetDefaultCryptParamsProc setDefaultCryptParams = nullptr;
    FolimoSetPrivateDataProc setPrivateData = nullptr;

private:
    template <class Proc>
    Proc lookUp(const char* name)
    {
        return reinterpret_cast<Proc>(::dlsym(m_handle, name));
    }
    void* m_handle = nullptr;
};

// One RGB page picture: its pixels and the record that describes them.
struct Page {
    // The buffer has one byte more than the pixels need, and ulDataSize does not count it. An 8 x
    // 4 page has 97 bytes here and declares 96.
    Page(int width, int height, int16_t dotsPerInch) : pixels(std::size_t(width) * std::size_t(height) * 3 + 1, 0)
    {
        record.lFormat = FOLIMO_FORMAT_RGB24;
        record.pData = pixels.data();
        record.ulDataSize = static_cast<uint32_t>(width * height * 3);
        record.lWidth = width;
        record.lHeight = height;
        record.fWidth = static_cast<float>(width);
        record.fHeight = static_cast<float>(height);
        record.sResolution = dotsPerInch;
        component.ulCount = 1;
        // The component points at the record beside it, and the record at the vector's buffer. A
        // copied Page would still point into the one it was copied from, so pages are built in
        // place and not copied.
        component.pData = &record;
    }
    // Fills the columns [from, to) with one colour.
    void paintColumns(int from, int to, uint8_t red, uint8_t green, uint8_t blue)
    {
        for (int y = 0; y < record.lHeight; ++y)
            for (int x = from; x < to; ++x) {
                // Rows follow each other without padding, three bytes per pixel: in a page 288
                // wide, column 96 of row 1 starts at (288 + 96) * 3 = 1152.
                uint8_t* pixel = pixels.data() + (std::size_t(y) * record.lWidth + x) * 3;
                pixel[0] = red;
                pixel[1] = green;
                pixel[2] = blue;
            }
    }
    // Passes the record's own size as the page size, which the plug-in requires to match, with no
    // crop box, rotation or callbacks. Tests of those arguments call convertPDF directly.
    int32_t convertWith(const Folimo& plugin)
    {
        return plugin.convertPDF(
            uint32_t(record.lWidth), uint32_t(record.lHeight), nullptr, 0, &component, nullptr, nullptr);
    }

    std::vector<uint8_t> pixels;
    _t_PDFCreateData record {};
    _t_PDFCreateDataComponent component {};
};

class FolimoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.complete()) << "the plug-in lacks an entry point"; }
    // Ends the session even when a failed assertion left the test early. Some tests have already
    // disposed by then, so Dispose must accept being called with no session running.
    void TearDown() override { plugin.dispose(); }

    // Initialize, the defaults and OpenDocument, as a caller runs them.
    int32_t open(const std::filesystem::path& file, _t_PDFCreateInfo* info = nullptr)
    {
        // Fails with the plug-in's own status if a session is still running, so a test that opens
        // twice has to dispose in between.
        if (const int32_t status = plugin.initialize(); status != FOLIMO_OK)
            return status;
        // The records start out zeroed, and OpenDocument refuses a zeroed style or compression
        // record; the two setters make them acceptable.
        plugin.setDefaultStyleParams(&style);
        plugin.setDefaultCompParams(&comp);
        return plugin.openDocument(FOLIMO_OPEN_CREATE, file.c_str(), &style, info, nullptr, &comp, nullptr, nullptr);
    }

    Folimo plugin;
    ScratchFolder folder {"folimo-test"};
    // Built from the folder, so it must stay declared after it: members are initialized in the
    // order of their declaration.
    std::filesystem::path file = folder.path() / "out.pdf";
    _t_PDFCreateStyle style {};
    _t_PDFCreateComp comp {};
};

TEST_F(FolimoTest, PagesShowTheirPixelsAtTheGivenResolution)
{
    _t_PDFCreateInfo info {};
    info.pszTitle = "Lesson 7";
    ASSERT_EQ(open(file, &info), FOLIMO_OK);

    // 288 x 144 pixels at 144 dpi is a 144 x 72 point page; red, green, blue thirds.
    Page first(288, 144, 144);
    first.paintColumns(0, 96, 255, 0, 0);
    first.paintColumns(96, 192, 0, 255, 0);
    first.paintColumns(192, 288, 0, 0, 255);
    ASSERT_EQ(first.convertWith(plugin), FOLIMO_OK);
    Page second(100, 50, 72);
    second.paintColumns(0, 100, 10, 200, 30);
    ASSERT_EQ(second.convertWith(plugin), FOLIMO_OK);
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);

    const auto info2 = readPdfInfo(file);
    ASSERT_TRUE(info2);
    EXPECT_EQ(info2->pages, 2);
    ASSERT_EQ(info2->pageSizes.size(), 2u);
    EXPECT_DOUBLE_EQ(info2->pageSizes[0].width, 144);
    EXPECT_DOUBLE_EQ(info2->pageSizes[0].height, 72);
    // At 72 dpi a pixel is one point, so 100 x 50 pixels stay 100 x 50 points. The differing
    // resolutions show that each page is sized by its own.
    EXPECT_DOUBLE_EQ(info2->pageSizes[1].width, 100);
    EXPECT_DOUBLE_EQ(info2->pageSizes[1].height, 50);
    EXPECT_EQ(info2->title, "Lesson 7");

    // Rendered at the picture's own 144 dpi, the 144 x 72 point page comes back as 288 x 144
    // pixels, so positions can be compared directly.
    const QImage rendered = renderPdfPage(file, 1, 144, folder.path());
    ASSERT_EQ(rendered.size(), QSize(288, 144));
    // The samples sit in the middle of the three bands (0 to 96, 96 to 192, 192 to 288), away from
    // edges where rendering could mix two colours.
    EXPECT_EQ(rendered.pixel(48, 72), qRgb(255, 0, 0));
    EXPECT_EQ(rendered.pixel(144, 72), qRgb(0, 255, 0));
    EXPECT_EQ(rendered.pixel(240, 72), qRgb(0, 0, 255));
    EXPECT_EQ(renderPdfPage(file, 2, 72, folder.path()).pixel(50, 25), qRgb(10, 200, 30));
}

// Titles reach the reader as they were given: brackets and backslashes of the file's syntax, letters beyond
// ASCII and beyond 16 bits.
TEST_F(FolimoTest, TitlesKeepEveryCharacter)
{
    // The second title is split in two literals because a hex escape takes as many hex digits as
    // follow, and the "b" of "bung" is one.
    const char* const titles[] = {"Lesson (7) \\ part 2",
        "Stunde 3: \xC3\x9C"
        "bung",
        "\xE6\x9C\x88 \xF0\x9F\x93\x9D"};
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        _t_PDFCreateInfo info {};
        info.pszTitle = title;
        ASSERT_EQ(open(file, &info), FOLIMO_OK);
        Page page(8, 4, 72);
        ASSERT_EQ(page.convertWith(plugin), FOLIMO_OK);
        ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);
        // Initialize refuses to start while a session runs, so the next title needs this one
        // disposed. The same path is opened again each time, and the page count of 1 below shows
        // that the earlier document was replaced.
        plugin.dispose();
        const auto read = readPdfInfo(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->pages, 1);
        EXPECT_EQ(read->title, title);
    }
}

// Pictures are taken as they are when their call returns, whatever the caller does with its buffer after, and
// many more pages than are deflated at once come out in the order of their calls, each with its own size and
// colours.
TEST_F(FolimoTest, PagesComeOutInTheOrderOfTheirCalls)
{
    ASSERT_EQ(open(file), FOLIMO_OK);
    constexpr int kPages = 12;
    const auto colourOf = [](int page) {
        // Stays within a byte for all twelve pages: page 0 gives (0, 250, 0), page 11 gives (220,
        // 30, 77).
        return std::array<uint8_t, 3> {uint8_t(20 * page), uint8_t(250 - 20 * page), uint8_t(7 * page)};
    };
    std::optional<Page> page;
    for (int k = 0; k < kPages; ++k) {
        // Widths run from 40 to 128 in steps of 8, so a page that comes out in the wrong place is
        // seen by its size as well as its colours.
        const int width = 40 + 8 * k;
        // The buffer of the page before is painted over and let go.
        page.emplace(width, 20, 72);
        const auto [red, green, blue] = colourOf(k);
        page->paintColumns(0, width / 2, red, green, blue);
        // The right half uses the same three values in another order, which tells the halves apart
        // and catches a mirrored picture.
        page->paintColumns(width / 2, width, blue, red, green);
        ASSERT_EQ(page->convertWith(plugin), FOLIMO_OK) << k;
        // Turns the caller's buffer white right after the call. If the plug-in still read from it
        // later, the rendered page would show white in place of the colours checked below.
        page->paintColumns(0, width, 255, 255, 255);
    }
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);

    const auto info = readPdfInfo(file);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pages, kPages);
    ASSERT_EQ(info->pageSizes.size(), std::size_t(kPages));
    for (int k = 0; k < kPages; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(info->pageSizes[k].width, 40 + 8 * k);
        // Pages of the PDF count from 1, the loop from 0.
        const QImage rendered = renderPdfPage(file, k + 1, 72, folder.path());
        ASSERT_EQ(rendered.size(), QSize(40 + 8 * k, 20));
        const auto [red, green, blue] = colourOf(k);
        // Sampled near the outer edges, well inside each half. For page 11 the left is (220, 30,
        // 77) and the right (77, 220, 30).
        EXPECT_EQ(rendered.pixel(2, 10), qRgb(red, green, blue));
        EXPECT_EQ(rendered.pixel(rendered.width() - 3, 10), qRgb(blue, red, green));
    }
}

// A page is deflated into room for about what the pages before came to; one that needs far more (noise after
// pages of one colour) still comes out whole.
TEST_F(FolimoTest, APageDeflatingFarWorseThanThePagesBeforeComesOutWhole)
{
    ASSERT_EQ(open(file), FOLIMO_OK);
    constexpr int kWidth = 96;
    constexpr int kHeight = 64;
    // The fixed seed matters: the check below runs a second generator from the same seed to get
    // the expected bytes again, without keeping a copy of the picture.
    std::mt19937 random(11);
    for (int k = 0; k < 5; ++k) {
        Page page(kWidth, kHeight, 72);
        page.paintColumns(0, kWidth, 200, 30, 60);
        // Three pages of one colour come first, then the noise, then one more plain page. The loop
        // stops before the buffer's extra byte, so exactly three numbers are drawn per pixel.
        if (k == 3)
            for (std::size_t byte = 0; byte < page.pixels.size() - 1; ++byte)
                page.pixels[byte] = static_cast<uint8_t>(random());
        ASSERT_EQ(page.convertWith(plugin), FOLIMO_OK) << k;
    }
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);

    std::mt19937 again(11);
    // Page 4 in the PDF's counting is the noise page, k == 3 above.
    const QImage noise = pdfPagePicture(file, 4, folder.path());
    ASSERT_EQ(noise.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Separate declarations fix the order of the draws as red, green, blue. As arguments
            // of one qRgb call their order would be unspecified.
            const int red = static_cast<uint8_t>(again()), green = static_cast<uint8_t>(again()),
                      blue = static_cast<uint8_t>(again());
            ASSERT_EQ(noise.pixel(x, y), qRgb(red, green, blue)) << x << "," << y;
        }
    // The page after the noise must be unharmed as well.
    EXPECT_EQ(pdfPagePicture(file, 5, folder.path()).pixel(50, 30), qRgb(200, 30, 60));
}

// A file that cannot take the pages fails the session, at a later page or at the close, and stays failed; the
// next session starts afresh.
TEST_F(FolimoTest, AFileThatCannotBeWrittenFailsTheSession)
{
    // On Linux this device opens normally but fails each write as if the disk were full, so the
    // open succeeds and the error shows later.
    ASSERT_EQ(open("/dev/full"), FOLIMO_OK);
    // Pages of noise deflate to about their own size, far more than the file's buffer.
    Page page(256, 256, 72);
    std::uint32_t noise = 12345;
    for (uint8_t& byte : page.pixels)
        byte = uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
    // The statuses are collected and not asserted one by one, because the call that first reports
    // the failure depends on when the buffered data reaches the file.
    std::vector<int32_t> statuses;
    for (int k = 0; k < 8; ++k)
        statuses.push_back(page.convertWith(plugin));
    statuses.push_back(plugin.closeDocument());
    const auto firstFailure =
        std::find_if(statuses.begin(), statuses.end(), [](int32_t status) { return status != FOLIMO_OK; });
    ASSERT_NE(firstFailure, statuses.end()) << "the lost pages are reported at the latest by the close";
    // Success, success, then file errors to the end passes; a success after the first error, or an
    // error of another kind, does not. The close counts as the last status.
    EXPECT_TRUE(std::all_of(firstFailure, statuses.end(), [](int32_t status) { return status == FOLIMO_ERR_FILE; }))
        << "a failed session stays failed";
    // The failed session has to be disposed before open() can initialize a new one.
    plugin.dispose();

    ASSERT_EQ(open(file), FOLIMO_OK);
    EXPECT_EQ(page.convertWith(plugin), FOLIMO_OK);
    EXPECT_EQ(plugin.closeDocument(), FOLIMO_OK);
    EXPECT_EQ(readPdfInfo(file).value_or(PdfInfo {}).pages, 1);
}

// Closing without a page counts as success, but what is left is a file of zero bytes and not a PDF
// without pages.
TEST_F(FolimoTest, ADocumentWithoutPagesLeavesAnEmptyFile)
{
    ASSERT_EQ(open(file), FOLIMO_OK);
    EXPECT_EQ(plugin.closeDocument(), FOLIMO_OK);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(FolimoTest, CallsOutOfOrderAreRefused)
{
    Page page(4, 4, 72);
    // Refused because Initialize has not run; the arguments are otherwise the ones open() passes.
    EXPECT_EQ(plugin.openDocument(FOLIMO_OPEN_CREATE, file.c_str(), &style, nullptr, nullptr, &comp, nullptr, nullptr),
        FOLIMO_ERR_STATE);
    ASSERT_EQ(plugin.initialize(), FOLIMO_OK);
    EXPECT_EQ(plugin.initialize(), FOLIMO_ERR_STATE) << "a second session while one runs";
    // Initialized but with no document open, there is nothing to convert into or to close.
    EXPECT_EQ(page.convertWith(plugin), FOLIMO_ERR_STATE);
    EXPECT_EQ(plugin.closeDocument(), FOLIMO_ERR_STATE);
    // None of the refused calls, the early OpenDocument included, may have created the file.
    EXPECT_FALSE(std::filesystem::exists(file));

    // After Dispose a new session runs through.
    plugin.dispose();
    ASSERT_EQ(open(file), FOLIMO_OK);
    EXPECT_EQ(page.convertWith(plugin), FOLIMO_OK);
    EXPECT_EQ(plugin.closeDocument(), FOLIMO_OK);
    EXPECT_EQ(readPdfInfo(file).value_or(PdfInfo {}).pages, 1);
}

TEST_F(FolimoTest, OpenDocumentTakesOnlyWhatItCanWrite)
{
    _t_PDFCreateCrypt crypt {};
    crypt.pszUserPassword = "secret";
    _t_PDFCreateOcr ocr {};
    ocr.lEnabled = 1;
    _t_PDFCreateExpiration expiration {};
    expiration.lEnabled = 1;
    _t_PDFCreateStyle zeroStyle {};
    _t_PDFCreateComp zeroComp {};

    // One session serves all the cases. A refused OpenDocument has to leave it ready for another
    // try, or the later cases would get FOLIMO_ERR_STATE and not their own error.
    ASSERT_EQ(plugin.initialize(), FOLIMO_OK);
    plugin.setDefaultStyleParams(&style);
    plugin.setDefaultCompParams(&comp);
    // Kept in a variable because the table below holds the raw pointer of its c_str().
    const std::filesystem::path missingFolder = folder.path() / "gone" / "out.pdf";
    struct Case {
        const char* what;
        int32_t mode;
        const char* path;
        _t_PDFCreateStyle* style;
        _t_PDFCreateComp* comp;
        _t_PDFCreateCrypt* crypt;
        _t_PDFCreateOcr* ocr;
        _t_PDFCreateExpiration* expiration;
        int32_t expected;
    };
    // Each row departs in one point from a call that would be accepted, so the expected status can
    // be put down to that point. Bad arguments, unsupported wishes and file trouble have separate
    // codes.
    const Case cases[] = {
        {"unknown mode", 2, file.c_str(), &style, &comp, nullptr, nullptr, nullptr, FOLIMO_ERR_PARAM},
        {"no path", FOLIMO_OPEN_CREATE, nullptr, &style, &comp, nullptr, nullptr, nullptr, FOLIMO_ERR_PARAM},
        {"no style", FOLIMO_OPEN_CREATE, file.c_str(), nullptr, &comp, nullptr, nullptr, nullptr, FOLIMO_ERR_PARAM},
        {"style without defaults", FOLIMO_OPEN_CREATE, file.c_str(), &zeroStyle, &comp, nullptr, nullptr, nullptr,
            FOLIMO_ERR_PARAM},
        {"compression without defaults", FOLIMO_OPEN_CREATE, file.c_str(), &style, &zeroComp, nullptr, nullptr, nullptr,
            FOLIMO_ERR_PARAM},
        {"password", FOLIMO_OPEN_CREATE, file.c_str(), &style, &comp, &crypt, nullptr, nullptr, FOLIMO_ERR_UNSUPPORTED},
        {"text recognition", FOLIMO_OPEN_CREATE, file.c_str(), &style, &comp, nullptr, &ocr, nullptr,
            FOLIMO_ERR_UNSUPPORTED},
        {"expiry", FOLIMO_OPEN_CREATE, file.c_str(), &style, &comp, nullptr, nullptr, &expiration,
            FOLIMO_ERR_UNSUPPORTED},
        {"missing folder", FOLIMO_OPEN_CREATE, missingFolder.c_str(), &style, &comp, nullptr, nullptr, nullptr,
            FOLIMO_ERR_FILE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            plugin.openDocument(c.mode, c.path, c.style, nullptr, c.crypt, c.comp, c.ocr, c.expiration), c.expected)
            << c.what;
        // Also checked after each refusal, so a case that creates the file too early is named by
        // its label.
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    }

    // Defaults of the other records ask for nothing the plug-in cannot do.
    plugin.setDefaultCryptParams(&crypt);
    // The same records were refused above for their password and their enabled flag. The setters
    // overwrite those values, after which passing the records is accepted.
    plugin.setDefaultOcrParams(&ocr);
    EXPECT_EQ(plugin.openDocument(FOLIMO_OPEN_CREATE, file.c_str(), &style, nullptr, &crypt, &comp, &ocr, nullptr),
        FOLIMO_OK);
}

TEST_F(FolimoTest, PicturesThatDoNotMatchTheirRecordAreRefused)
{
    ASSERT_EQ(open(file), FOLIMO_OK);
    _t_PDCRect crop {0, 0, 4, 4};
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*spoil)(Page&);
        uint32_t width;
        uint32_t height;
        _t_PDCRect* cropBox;
        int16_t rotate;
        int32_t expected;
    };
    // The sound call is an 8 x 4 page without crop box or rotation; each row spoils one thing. The
    // byte count drops from 96 to 93, one pixel short, and the page width of 9 disagrees with a
    // picture 8 wide.
    const Case cases[] = {
        {"format", [](Page& p) { p.record.lFormat = 1; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"byte count", [](Page& p) { p.record.ulDataSize -= 3; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"no pixels", [](Page& p) { p.record.pData = nullptr; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"resolution", [](Page& p) { p.record.sResolution = 0; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"negative size", [](Page& p) { p.record.lWidth = -8; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"page width", [](Page&) {}, 9, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"two pictures", [](Page& p) { p.component.ulCount = 2; }, 8, 4, nullptr, 0, FOLIMO_ERR_PARAM},
        {"crop box", [](Page&) {}, 8, 4, &crop, 0, FOLIMO_ERR_UNSUPPORTED},
        {"rotation", [](Page&) {}, 8, 4, nullptr, 90, FOLIMO_ERR_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        // A fresh page per case, because spoiling changes the page itself and would carry over to
        // the next one.
        Page page(8, 4, 72);
        c.spoil(page);
        EXPECT_EQ(
            plugin.convertPDF(c.width, c.height, c.cropBox, c.rotate, &page.component, nullptr, nullptr), c.expected)
            << c.what;
    }
    // No component at all is a bad argument too, and is refused with a status like the others.
    EXPECT_EQ(plugin.convertPDF(8, 4, nullptr, 0, nullptr, nullptr, nullptr), FOLIMO_ERR_PARAM);
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);
    // The refusals leave the document open and without pages, so it closes like one that never got
    // any, with zero bytes.
    EXPECT_EQ(std::filesystem::file_size(file), 0u) << "no page was written";
}

TEST_F(FolimoTest, CallbacksAreAskedAndCanStopThePage)
{
    // The callbacks are plain function pointers without a context argument, so the lambdas cannot
    // capture and have to reach these counters as statics.
    static int asked = 0;
    static int told = 0;
    // Statics keep their values when the test is repeated in one process, hence the reset.
    asked = told = 0;
    ASSERT_EQ(open(file), FOLIMO_OK);
    Page page(8, 4, 72);
    EXPECT_EQ(plugin.convertPDF(
                  8, 4, nullptr, 0, &page.component, [] { return ++asked, int32_t(0); },
                  [](int32_t percent) { return told = percent, int32_t(0); }),
        FOLIMO_OK);
    EXPECT_EQ(asked, 1);
    // Holds the last percentage reported, since the callback overwrites it each time; how many
    // reports came before is not checked.
    EXPECT_EQ(told, 100);
    // A result other than 0 from the first callback cancels the page. The session goes on: the
    // close succeeds and the file has just the page converted before.
    EXPECT_EQ(plugin.convertPDF(
                  8, 4, nullptr, 0, &page.component, [] { return int32_t(1); }, nullptr),
        FOLIMO_ERR_CANCELLED);
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);
    EXPECT_EQ(readPdfInfo(file).value_or(PdfInfo {}).pages, 1);
}

TEST_F(FolimoTest, PrivateDataLogFileGetsOneLinePerPage)
{
    const std::filesystem::path logPath = folder.path() / "log.txt";
    FILE* log = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(log, nullptr);
    _t_PDFCreatePrivateData data {};
    data.pLogFile = log;
    ASSERT_EQ(open(file), FOLIMO_OK);
    // Set after the document is open and before the page is converted, which is when the line is
    // expected.
    plugin.setPrivateData(&data);
    Page page(8, 4, 144);
    ASSERT_EQ(page.convertWith(plugin), FOLIMO_OK);
    ASSERT_EQ(plugin.closeDocument(), FOLIMO_OK);
    // The stream belongs to the test, which closes it after the plug-in is done with the document.
    // Closing also flushes the buffered text, so that the reader below finds it.
    std::fclose(log);
    std::ifstream text(logPath);
    std::string line;
    std::getline(text, line);
    // The page number counts from 1, and the resolution is the picture's own 144 dpi.
    EXPECT_EQ(line, "page 1: 8 x 4 pixels at 144 dpi");
}

} // namespace
