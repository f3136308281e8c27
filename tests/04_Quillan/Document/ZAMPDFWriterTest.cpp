/*
 * Drives the PDF writer against the real plug-in: page pictures go in, and the finished file is
 * read back for page count, page size and rendered pixels. Pictures arrive either as a ready list
 * or from a source asked by page index, optionally for several pages at once. Two promises run
 * through the tests: pages and progress come in page order, and a failed write leaves the target
 * as it was with nothing beside it. Failures are provoked by missing plug-ins, pictures without
 * pixels, refused disk writes and sources that give nothing or throw. Sources built on a census
 * count the living pictures to hold the writer to its memory limit.
 */
#include "04_Quillan/Document/ZAMPDFWriter.h"

#include "base/WriteFaults.h"
#include "outside/folimo/PdfTools.h"
#include "platform/foundation/TestEnvironment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using platform::Image;

namespace {

const std::filesystem::path kResources = QUILLAN_RESOURCES_DIR;

// Keeps the progress values in the order they arrive. It has no lock, so it relies on the writer
// not reporting from two threads at once.
class PDFRecordingDelegate : public ZAMPDFWriterDelegate {
public:
    void updatePDFProgressRate(double rate) override { rates.push_back(rate); }
    std::vector<double> rates;
};

// Without a size in points the picture counts one point per pixel, so a 1280 x 800 picture is
// expected to give a 1280 x 800 point page.
Image solidPicture(int width, int height, QRgb colour)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(colour);
    return Image(bitmap);
}

std::vector<std::string> folderContents(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives the entries in no fixed order, so they are sorted to make the lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ZAMPDFWriterTest : public ::testing::Test {
protected:
    ScratchFolder folder {"pdf-writer-test"};
    // Rendered pages get a folder of their own, so that they do not show up when a test lists what
    // the writer left beside its target.
    ScratchFolder renders {"pdf-writer-render"};
    // Built from folder, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::filesystem::path target = folder.path() / "Lesson0001.pdf";
    PDFRecordingDelegate delegate;
};

TEST_F(ZAMPDFWriterTest, ThreePagePicturesMakeAThreePagePDF)
{
    ZAMPDFWriter writer(&delegate, kResources);
    ASSERT_TRUE(writer.isLibraryLoaded());
    const QRgb colours[] = {qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(10, 40, 220)};
    const std::vector<Image> pages = {
        solidPicture(1280, 800, colours[0]), solidPicture(1280, 800, colours[1]), solidPicture(1280, 800, colours[2])};
    platform::Error error;
    ASSERT_TRUE(writer.writeToURLImageList(target, pages, &error)) << error.code;

    const auto info = readPdfInfo(target);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 3);
    ASSERT_EQ(info->pageSizes.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_DOUBLE_EQ(info->pageSizes[page - 1].width, 1280) << page;
        EXPECT_DOUBLE_EQ(info->pageSizes[page - 1].height, 800) << page;
        // At 9 dpi a page of 1280 x 800 points, at 72 points to the inch, becomes 160 x 100
        // pixels, and (80, 50) is its middle. Pages count from 1 here, the arrays from 0.
        const QImage rendered = renderPdfPage(target, page, 9, renders.path());
        ASSERT_EQ(rendered.size(), QSize(160, 100)) << page;
        EXPECT_TRUE(coloursClose(rendered.pixel(80, 50), colours[page - 1])) << page;
    }
    // One report follows each page, as the share of pages done, and the last is exactly 1.
    EXPECT_EQ(delegate.rates, (std::vector<double> {1.0 / 3.0, 2.0 / 3.0, 1.0}));
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Lesson0001.pdf"})
        << "nothing is left beside the file";
    // The pictures the caller keeps are left as they were: the pixels for the plug-in are made in a copy.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(pages[page].bitmap(), solidPicture(1280, 800, colours[page]).bitmap()) << page;
}

TEST_F(ZAMPDFWriterTest, PagesKeepThePicturesSizeInPointsAndTransparencyBecomesBlack)
{
    // 1600 x 1200 pixels shown at 800 x 600 points: 144 dpi, an 800 x 600 point page.
    QImage bitmap(1600, 1200, QImage::Format_ARGB32);
    // The colour under the zero alpha is white on purpose: merely dropping the alpha would give a
    // white page, while the expected result is black.
    bitmap.fill(QColor(255, 255, 255, 0)); // transparent white
    {
        // The block ends the painter before the bitmap is handed to the picture.
        QPainter painter(&bitmap);
        painter.fillRect(800, 0, 800, 1200, QColor(255, 255, 255));
    }
    const std::vector<Image> pages = {Image(bitmap, platform::Size(800, 600))};
    ZAMPDFWriter writer(nullptr, kResources);
    ASSERT_TRUE(writer.writeToURLImageList(target, pages, nullptr));

    const auto info = readPdfInfo(target);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pageSizes.size(), 1u);
    EXPECT_DOUBLE_EQ(info->pageSizes[0].width, 800);
    EXPECT_DOUBLE_EQ(info->pageSizes[0].height, 600);
    // 36 dpi halves the 800 x 600 points to 400 x 300 pixels. Column 100 stands for bitmap column
    // 400, in the transparent half, and column 300 for 1200, in the opaque white half.
    const QImage rendered = renderPdfPage(target, 1, 36, renders.path());
    ASSERT_EQ(rendered.size(), QSize(400, 300));
    EXPECT_TRUE(coloursClose(rendered.pixel(100, 150), qRgb(0, 0, 0)));
    EXPECT_TRUE(coloursClose(rendered.pixel(300, 150), qRgb(255, 255, 255)));
}

// Every failure leaves the target as it was (here: absent) and nothing beside it.
TEST_F(ZAMPDFWriterTest, FailuresReportTheirStatusAndLeaveNoFile)
{
    ScratchFolder emptyResources {"pdf-writer-no-plugin"};
    // The working folder belongs to the whole process, so it is remembered here and put back in
    // every round of the loop.
    const std::filesystem::path startFolder = std::filesystem::current_path();
    struct Case {
        const char* what;
        std::filesystem::path resources;
        std::vector<Image> pages;
        std::filesystem::path file;
        long expected;
        // Pages handed over before the failure: 1 for the case whose second picture is empty, 0
        // where the write fails before any page.
        std::size_t progressReports;
    };
    // The status tells the causes apart: a missing plug-in and an empty path both give
    // kMissingStatus, an empty list and an unreachable target folder kUnknownStatus, and a picture
    // without pixels kNoBitmapStatus.
    const Case cases[] = {
        {"no plug-in in the resources", emptyResources.path(), {solidPicture(64, 40, qRgb(1, 2, 3))}, target,
            ZAMPDFWriter::kMissingStatus, 0},
        {"plug-in folder given relative", "resources", {solidPicture(64, 40, qRgb(1, 2, 3))}, target,
            ZAMPDFWriter::kMissingStatus, 0},
        {"empty picture list", kResources, {}, target, ZAMPDFWriter::kUnknownStatus, 0},
        {"picture without pixels after a good one", kResources, {solidPicture(64, 40, qRgb(1, 2, 3)), Image()}, target,
            ZAMPDFWriter::kNoBitmapStatus, 1},
        {"target folder missing", kResources, {solidPicture(64, 40, qRgb(1, 2, 3))}, folder.path() / "gone" / "x.pdf",
            ZAMPDFWriter::kUnknownStatus, 0},
        {"no path", kResources, {solidPicture(64, 40, qRgb(1, 2, 3))}, {}, ZAMPDFWriter::kMissingStatus, 0},
    };
    for (const Case& c : cases) {
        // A relative folder must not be found through the working folder, even where it exists.
        ASSERT_EQ(::chdir(kResources.parent_path().c_str()), 0);
        PDFRecordingDelegate progress;
        ZAMPDFWriter writer(&progress, c.resources);
        // Only the constructor runs in the other folder, since that is where the resources path is
        // given; the write itself runs from the usual one.
        std::filesystem::current_path(startFolder);

        platform::Error error;
        EXPECT_FALSE(writer.writeToURLImageList(c.file, c.pages, &error)) << c.what;
        EXPECT_EQ(error, (platform::Error {ZAMPDFWriter::kErrorDomain, c.expected, "error"})) << c.what;
        EXPECT_EQ(progress.rates.size(), c.progressReports) << c.what;
        EXPECT_TRUE(folderContents(folder.path()).empty()) << c.what;
    }
}

TEST_F(ZAMPDFWriterTest, AFailedWriteKeepsTheOldFileAndTheWriterWritesAgain)
{
    {
        std::ofstream old(target);
        old << "earlier export";
    }
    // An unusual mode, so that a new file created with default permissions would be noticed after
    // the replacement.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ZAMPDFWriter writer(&delegate, kResources);

    // The first picture is good, so the write fails with a page already handed over, not before it
    // has begun.
    EXPECT_FALSE(writer.writeToURLImageList(target, {solidPicture(32, 20, qRgb(9, 9, 9)), Image()}, nullptr));
    EXPECT_EQ(fileText(target), "earlier export");

    // The same writer is used again: this only works if the failed write closed its document and
    // ended its session with the plug-in.
    ASSERT_TRUE(writer.writeToURLImageList(target, {solidPicture(32, 20, qRgb(9, 9, 9))}, nullptr));
    EXPECT_EQ(readPdfInfo(target).value_or(PdfInfo {}).pages, 1);
    struct stat written {};
    ASSERT_EQ(::stat(target.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Lesson0001.pdf"});
}

// A disk that fills after 1 MiB of the PDF: the write that would pass it fails with the file system's answer,
// which the write reports as such, with the old file as it was and nothing beside it.
TEST_F(ZAMPDFWriterTest, ADiskThatFillsWhileThePlugInWritesSaysWhyAndKeepsTheOldFile)
{
    // Pictures of noise, which deflate cannot shrink: about 200 KB of PDF a page, 2.4 MB in all.
    std::vector<Image> pages;
    // The default seed is replaced by a fixed one, so the noise and with it the size of the PDF
    // stay the same between runs.
    std::mt19937 random(79);
    for (int page = 0; page < 12; ++page) {
        QImage bitmap(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                bitmap.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
        pages.push_back(Image(bitmap));
    }
    // 1 MiB holds about five of the twelve pages (256 x 256 x 3 = 196608 bytes each), so the limit
    // is met in the middle of the document.
    constexpr std::uintmax_t kRoom = 1 << 20;
    struct Case {
        int error;
        long expected;
    };
    // A full disk and a used-up quota share one status, and a read-only file system has its own.
    const Case cases[] = {
        {ENOSPC, ZAMPDFWriter::kNoSpaceStatus},
        {EDQUOT, ZAMPDFWriter::kNoSpaceStatus},
        {EROFS, ZAMPDFWriter::kNotWritableStatus},
        // Any other failure of the disk is neither.
        {EIO, ZAMPDFWriter::kUnknownStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        // Written anew in every round; the temporary stream closes at the end of the statement, so
        // the text is on disk before the writer starts.
        std::ofstream(target) << "earlier export";
        // The size of the new file after the last write that went through, and whether one was refused.
        std::uintmax_t written = 0;
        bool full = false;
        platform::Error error;
        bool succeeded = true;
        {
            // The hook acts only while this block lasts, so the checks below and the next round's
            // set-up run without it. An empty error code lets a write through.
            base::ScopedWriteFaultHook disk(
                [&](base::WritePoint point, const std::filesystem::path& file, std::uintmax_t size) {
                    // Only data written for the target is limited; other steps and other files
                    // pass untouched.
                    if (point != base::WritePoint::Data || file != target)
                        return std::error_code();
                    if (size > kRoom) {
                        full = true;
                        return std::error_code(c.error, std::generic_category());
                    }
                    written = size;
                    return std::error_code();
                });
            ZAMPDFWriter writer(&delegate, kResources);
            succeeded = writer.writeToURLImageList(target, pages, &error);
        }
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(error, (platform::Error {ZAMPDFWriter::kErrorDomain, c.expected, "error"}));
        EXPECT_TRUE(full) << "the PDF's bytes went through the file system's writes";
        // The last size let through must exceed 512 KiB. A PDF written in one piece at the end
        // would leave this at 0, because its only write would already pass the limit.
        EXPECT_GT(written, kRoom / 2) << "the disk filled while the plug-in wrote";
        // Compared as a bool, so that a failure does not print the contents of a whole PDF.
        EXPECT_TRUE(fileText(target) == "earlier export") << "the old file is as it was";
        EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Lesson0001.pdf"});
    }
}

TEST_F(ZAMPDFWriterTest, WritingThroughALinkReplacesTheFileItPointsTo)
{
    std::filesystem::create_directory(folder.path() / "real");
    std::ofstream(folder.path() / "real" / "Lesson.pdf") << "earlier export";
    // A relative link is resolved from the folder that holds it, not from the working folder, so
    // it leads to real/Lesson.pdf beside it.
    std::filesystem::create_symlink("real/Lesson.pdf", target);
    ZAMPDFWriter writer(&delegate, kResources);
    ASSERT_TRUE(writer.writeToURLImageList(target, {solidPicture(32, 20, qRgb(9, 9, 9))}, nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readPdfInfo(folder.path() / "real" / "Lesson.pdf").value_or(PdfInfo {}).pages, 1);
    // The link survives and the folder of the real file holds nothing extra, so any helper file
    // made on the way is gone from there too.
    EXPECT_EQ(folderContents(folder.path() / "real"), std::vector<std::string> {"Lesson.pdf"});
}

// The plug-in serves one session at a time, even across writer objects. The second writer must
// fail without ending a session it did not start.
TEST_F(ZAMPDFWriterTest, AWriteRefusedByABusyPluginLeavesTheRunningSessionAlone)
{
    ZAMPDFWriter running(nullptr, kResources);
    // Opens the session and keeps it open until dispose below, which makes the plug-in busy for
    // the second writer.
    ASSERT_EQ(running.initialize(), 0);

    ZAMPDFWriter second(nullptr, kResources);
    platform::Error error;
    EXPECT_FALSE(second.writeToURLImageList(target, {solidPicture(8, 8, qRgb(0, 0, 0))}, &error));
    EXPECT_EQ(error.code, FOLIMO_ERR_STATE) << "the plug-in's status is passed on";

    _t_PDFCreateStyle style {};
    _t_PDFCreateComp comp {};
    // Both records are filled with the plug-in's defaults before the document is opened with them.
    running.setDefaultStyleParams(&style);
    running.setDefaultCompParams(&comp);
    const std::filesystem::path other = folder.path() / "other.pdf";
    // Opening and closing a document still succeeds, which shows that the refused write did not
    // dispose the session of the first writer.
    EXPECT_EQ(running.openDocumentPathStyleInfoCryptCompOcrExpiration(
                  FOLIMO_OPEN_CREATE, other.c_str(), &style, nullptr, nullptr, &comp, nullptr, nullptr),
        0);
    EXPECT_EQ(running.closeDocument(), 0);
    running.dispose();
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Three kinds of absence give the same status: no plug-in, a null record and a null path. The
// wrappers answer it themselves instead of failing on the null pointer.
TEST_F(ZAMPDFWriterTest, WrappersAnswerMissingWithoutPluginOrRecord)
{
    ScratchFolder emptyResources {"pdf-writer-no-plugin"};
    ZAMPDFWriter without(nullptr, emptyResources.path());
    _t_PDFCreateStyle style {};
    _t_PDFCreateComp comp {};
    _t_PDFCreateDataComponent data {};
    EXPECT_FALSE(without.isLibraryLoaded());
    EXPECT_EQ(without.initialize(), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(without.dispose(), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(without.closeDocument(), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(without.setDefaultStyleParams(&style), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(without.openDocumentPathStyleInfoCryptCompOcrExpiration(
                  1, "/tmp/x.pdf", &style, nullptr, nullptr, &comp, nullptr, nullptr),
        ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(without.convertPDFPageHeightCropBoxRotateDataInProcPrProc(1, 1, nullptr, 0, &data, nullptr, nullptr),
        ZAMPDFWriter::kMissingStatus);

    ZAMPDFWriter with(nullptr, kResources);
    ASSERT_TRUE(with.isLibraryLoaded());
    EXPECT_EQ(with.setDefaultStyleParams(nullptr), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(with.setDefaultCompParams(nullptr), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(with.setDefaultOcrParams(nullptr), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(with.setDefaultCryptParams(nullptr), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(with.setPrivateData(nullptr), ZAMPDFWriter::kMissingStatus);
    EXPECT_EQ(with.openDocumentPathStyleInfoCryptCompOcrExpiration(
                  1, nullptr, &style, nullptr, nullptr, &comp, nullptr, nullptr),
        ZAMPDFWriter::kMissingStatus);
    // The defaults come from the plug-in.
    EXPECT_EQ(with.setDefaultStyleParams(&style), 0);
    EXPECT_EQ(with.setDefaultCompParams(&comp), 0);
    // The records started out zeroed, so values other than 0 show that the call really filled them
    // in.
    EXPECT_NE(style.lPDFVersion, 0);
    EXPECT_NE(comp.lColorCompression, 0);

    // After the library is let go the writer acts like one that never found it: calls answer
    // kMissingStatus.
    with.disposeLibrary();
    EXPECT_FALSE(with.isLibraryLoaded());
    EXPECT_EQ(with.initialize(), ZAMPDFWriter::kMissingStatus);
}

} // namespace

namespace {

// Counts the page pictures alive: each one's pixels are a buffer of the test, let go through the
// picture's clean-up when its last copy goes.
struct PictureCensus {
    int alive = 0;
    // The highest value alive has reached, which shows how many pictures the writer held at the
    // same time.
    int mostAlive = 0;
    // Page indexes in the order they were asked for, so skipped, repeated or needless requests can
    // be seen.
    std::vector<std::size_t> asked;
    // The images use these pixels without owning them, so a buffer has to outlive the last copy of
    // its picture and must not be reallocated meanwhile.
    std::vector<std::vector<std::uint32_t>> buffers;
};

TEST_F(ZAMPDFWriterTest, PagesMadeOneAtATimeAreLetGoBeforeTheNextIsMade)
{
    ZAMPDFWriter writer(&delegate, kResources);
    ASSERT_TRUE(writer.isLibraryLoaded());
    constexpr int kWidth = 64;
    constexpr int kHeight = 40;
    PictureCensus census;
    // The alpha is 0xff, so the premultiplied value equals the plain colour.
    census.buffers.assign(5, std::vector<std::uint32_t>(kWidth * kHeight, 0xff2040c8u));
    const auto source = [&census](std::size_t index) -> std::optional<Image> {
        census.asked.push_back(index);
        // Counted up before the maximum is taken, so the picture about to be made is included.
        census.mostAlive = std::max(census.mostAlive, ++census.alive);
        // Qt calls the clean-up function when the last copy of the image goes, so alive also
        // counts copies the writer still holds.
        QImage bitmap(
            reinterpret_cast<uchar*>(census.buffers[index].data()), kWidth, kHeight,
            QImage::Format_ARGB32_Premultiplied, [](void* count) { --*static_cast<int*>(count); }, &census.alive);
        return Image(std::move(bitmap));
    };
    platform::Error error;
    ASSERT_TRUE(writer.writeToURLPictureSource(target, 5, source, &error)) << error.code;
    EXPECT_EQ(census.asked, (std::vector<std::size_t> {0, 1, 2, 3, 4}));
    // Without a number of pages at once the writer holds a single picture, however long the
    // document is.
    EXPECT_EQ(census.mostAlive, 1);
    EXPECT_EQ(census.alive, 0);
    const auto info = readPdfInfo(target);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 5);
    EXPECT_EQ(delegate.rates.back(), 1.0);

    // A source that cannot make a page fails the write at that page; no file is left.
    census.asked.clear();
    // Page 2 is answered before it reaches source, so it does not appear in asked. The list {0, 1}
    // then also proves that pages 3 and 4 were not requested after the failure.
    const auto failing = [&census, &source](std::size_t index) -> std::optional<Image> {
        return index == 2 ? std::nullopt : source(index);
    };
    const std::filesystem::path other = folder.path() / "Other.pdf";
    EXPECT_FALSE(writer.writeToURLPictureSource(other, 5, failing, &error));
    EXPECT_EQ(error.code, ZAMPDFWriter::kNoBitmapStatus);
    EXPECT_EQ(census.asked, (std::vector<std::size_t> {0, 1}));
    EXPECT_FALSE(std::filesystem::exists(other));
}

// Page pictures of one colour each, made from several threads at once and counted as PictureCensus counts
// them.
class PagePictures {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 40;

    explicit PagePictures(std::size_t pages)
    {
        for (std::size_t page = 0; page < pages; ++page) {
            // Neighbouring pages get clearly different colours, so a swapped page shows: page 0 is
            // (0, 200, 90), page 1 (37, 253, 90) and page 2 (74, 50, 90), as 306 wraps to 50.
            colours.push_back(qRgb(int(37 * page % 256), int((200 + 53 * page) % 256), 90));
            m_census.buffers.emplace_back(kWidth * kHeight, colours.back());
        }
    }

    // Called from several threads at once. The lock covers only the counters; the pixel buffers
    // are filled in the constructor and not resized afterwards, so they are reached without it.
    std::optional<Image> make(std::size_t index)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_census.asked.push_back(index);
            m_census.mostAlive = std::max(m_census.mostAlive, ++m_census.alive);
        }
        QImage bitmap(
            reinterpret_cast<uchar*>(m_census.buffers[index].data()), kWidth, kHeight,
            QImage::Format_ARGB32_Premultiplied,
            [](void* pictures) {
                // The clean-up runs on whichever thread drops the last copy, so it takes the lock
                // as well. A picture must therefore not be let go while the same thread holds
                // m_mutex.
                auto& self = *static_cast<PagePictures*>(pictures);
                const std::lock_guard lock(self.m_mutex);
                --self.m_census.alive;
            },
            this);
        return Image(std::move(bitmap));
    }

    // The function keeps a pointer to this object, as the pictures do, so the object has to
    // outlive the write and every picture made.
    ZAMPDFWriter::PictureSource source()
    {
        return [this](std::size_t index) { return make(index); };
    }

    PictureCensus census()
    {
        // Hands out a copy taken under the lock, so the caller looks at one consistent state.
        const std::lock_guard lock(m_mutex);
        return m_census;
    }

    std::vector<QRgb> colours;

private:
    std::mutex m_mutex;
    PictureCensus m_census;
};

// Several pages made side by side: every page is asked for once, no more pictures than pages at once are
// alive, and the pages stand in the PDF in their own order, each with its own picture. A page that cannot be
// made still fails the write and leaves no file.
TEST_F(ZAMPDFWriterTest, PagesMadeSideBySideKeepTheirOrder)
{
    ZAMPDFWriter writer(&delegate, kResources);
    ASSERT_TRUE(writer.isLibraryLoaded());
    constexpr std::size_t kPages = 7;
    constexpr std::size_t kAtOnce = 3;
    PagePictures pictures(kPages);
    platform::Error error;
    ASSERT_TRUE(writer.writeToURLPictureSource(target, kPages, pictures.source(), &error, kAtOnce)) << error.code;
    std::vector<std::size_t> asked = pictures.census().asked;
    // Threads ask in no fixed order, so the indexes are sorted; the comparison then shows that
    // each page was asked for exactly once.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::size_t> {0, 1, 2, 3, 4, 5, 6}));
    // An upper limit only: how many pictures really overlap depends on the timing of the threads.
    EXPECT_LE(pictures.census().mostAlive, int(kAtOnce));
    EXPECT_EQ(pictures.census().alive, 0);
    EXPECT_EQ(delegate.rates.back(), 1.0);
    const auto info = readPdfInfo(target);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pages, int(kPages));
    for (int page = 1; page <= int(kPages); ++page)
        EXPECT_TRUE(
            coloursClose(renderPdfPage(target, page, 72, renders.path()).pixel(32, 20), pictures.colours[page - 1]))
            << page;

    // Index 4 is refused without being counted. Later pages may already be made by then, and the
    // last check requires those pictures to be let go as well.
    const auto failing = [&pictures](std::size_t index) -> std::optional<Image> {
        return index == 4 ? std::nullopt : pictures.make(index);
    };
    const std::filesystem::path other = folder.path() / "Other.pdf";
    EXPECT_FALSE(writer.writeToURLPictureSource(other, kPages, failing, &error, kAtOnce));
    EXPECT_EQ(error.code, ZAMPDFWriter::kNoBitmapStatus);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(pictures.census().alive, 0);
}

// Windows wider than the document, and narrower ones that each make several pages in turn: the pages come out
// in order with their own pictures, progress goes once per page in order, and nothing is left beside the file.
TEST_F(ZAMPDFWriterTest, PagesComeOutInOrderWhateverTheWindow)
{
    struct Case {
        std::size_t pages;
        std::size_t atOnce;
    };
    // The window is wider than the document in {3, 8}, moves along it in {9, 4} and fits it
    // exactly in {2, 2}. The rounds share one target, so the later ones replace an existing PDF.
    for (const Case c : {Case {3, 8}, Case {9, 4}, Case {2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.atOnce << " at once");
        PDFRecordingDelegate progress;
        ZAMPDFWriter writer(&progress, kResources);
        PagePictures pictures(c.pages);
        platform::Error error;
        ASSERT_TRUE(writer.writeToURLPictureSource(target, c.pages, pictures.source(), &error, c.atOnce)) << error.code;

        const PictureCensus census = pictures.census();
        std::vector<std::size_t> asked = census.asked;
        std::sort(asked.begin(), asked.end());
        std::vector<std::size_t> everyPage(c.pages);
        std::vector<double> rates;
        for (std::size_t page = 0; page < c.pages; ++page) {
            everyPage[page] = page;
            // The expected shares use the same division of whole numbers, so they can be compared
            // exactly: 9 pages give 1/9, 2/9 and so on up to 1.
            rates.push_back(double(page + 1) / double(c.pages));
        }
        EXPECT_EQ(asked, everyPage);
        // With 3 pages and a window of 8 no more than 3 pictures can be alive, hence the smaller
        // of the two.
        EXPECT_LE(census.mostAlive, int(std::min(c.pages, c.atOnce)));
        EXPECT_EQ(census.alive, 0);
        EXPECT_EQ(progress.rates, rates);
        const auto info = readPdfInfo(target);
        ASSERT_TRUE(info);
        ASSERT_EQ(info->pages, int(c.pages));
        for (int page = 1; page <= int(c.pages); ++page)
            EXPECT_TRUE(
                coloursClose(renderPdfPage(target, page, 72, renders.path()).pixel(32, 20), pictures.colours[page - 1]))
                << page;
        EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Lesson0001.pdf"});
    }
}

// A page in the middle that gives no picture or raises fails the write with its status: the pages before it
// were handed over, the helpers stop making pages soon after it, no picture stays alive and no file is left.
TEST_F(ZAMPDFWriterTest, AFailingMiddlePageFailsTheWholeWrite)
{
    constexpr std::size_t kPages = 12;
    constexpr std::size_t kAtOnce = 3;
    constexpr std::size_t kFailing = 5;
    struct Case {
        const char* what;
        std::function<std::optional<Image>()> fail;
        long expected;
    };
    // An exception of an ordinary type becomes kUnknownStatus, while a platform error keeps its
    // code, 4242, but is reported under the writer's own domain.
    const Case cases[] = {
        {"no picture", [] { return std::optional<Image>(); }, ZAMPDFWriter::kNoBitmapStatus},
        {"an exception", []() -> std::optional<Image> { throw std::runtime_error("drawing failed"); },
            ZAMPDFWriter::kUnknownStatus},
        {"an error raised", []() -> std::optional<Image> { throw platform::makeError("Drawing", 4242, "failed"); },
            4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFRecordingDelegate progress;
        ZAMPDFWriter writer(&progress, kResources);
        PagePictures pictures(kPages);
        // The failing page never reaches pictures.make, so index 5 is absent from asked even
        // though the writer did ask for it.
        const auto source = [&](std::size_t index) { return index == kFailing ? c.fail() : pictures.make(index); };
        platform::Error error;
        EXPECT_FALSE(writer.writeToURLPictureSource(target, kPages, source, &error, kAtOnce));
        EXPECT_EQ(error, (platform::Error {ZAMPDFWriter::kErrorDomain, c.expected, "error"}));
        // Pages 0 to 4 come before the failing one, which makes 5 reports, even if later pages
        // were finished earlier by other threads.
        EXPECT_EQ(progress.rates.size(), kFailing) << "the pages before the failing one were handed over";

        const PictureCensus census = pictures.census();
        std::vector<std::size_t> asked = census.asked;
        std::sort(asked.begin(), asked.end());
        // In a sorted list equal indexes stand side by side, so adjacent_find meets any
        // repetition.
        EXPECT_TRUE(std::adjacent_find(asked.begin(), asked.end()) == asked.end()) << "a page asked for twice";
        // Stops here if nothing was asked for, because back() on an empty vector is undefined.
        ASSERT_FALSE(asked.empty());
        // With a window of 3 the pages 5, 6 and 7 can be in work together, so 7 is the highest
        // index allowed.
        EXPECT_LT(asked.back(), kFailing + kAtOnce) << "pages made long after the failure";
        EXPECT_EQ(census.alive, 0);
        EXPECT_TRUE(folderContents(folder.path()).empty());
    }
}

} // namespace
