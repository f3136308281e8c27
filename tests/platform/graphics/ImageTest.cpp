/*
 * Saves small generated bitmaps through Image in each file format, then reads them back with Qt
 * and with Image's own loaders to compare size, pixels, resolution and error codes. File tests run
 * in the ImageFiles fixture, which gives each one a fresh folder and can list it, so a test can
 * also show that no stray file was left. QuickPng builds on that fixture and runs one comparison
 * for several kinds of bitmap, with the ordinary PNG file as the reference. The last tests need no
 * folder and work on pictures in memory. Savers return 0 on success, and loaders return an empty
 * optional on failure.
 */
#include "platform/graphics/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder in dir, removed with its contents afterwards, so tests
// cannot see one another's files.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so it needs a modifiable
        // string, and dir is taken from that string only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "quillan-image-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Gives the owner full rights again before removal, as a test may have changed the
        // folder's mode. The error_code forms keep a failed clean-up from throwing out of
        // TearDown.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> entries(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting lets tests compare against a fixed
        // list. Subfolders appear by name and are not entered.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir;
};

// A 3x2 picture of six different opaque colours.
Image smallPicture()
{
    QImage bitmap(3, 2, QImage::Format_ARGB32);
    const QRgb colours[6] = {
        qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 64, 32)};
    // Fills row by row: index 4 goes to column 4 % 3 = 1 and row 4 / 3 = 1, which is white.
    for (int i = 0; i < 6; ++i)
        bitmap.setPixel(i % 3, i / 3, colours[i]);
    return Image(bitmap);
}

using Writer = std::function<int(const Image&, const fs::path&)>;

struct FormatCase {
    const char* name;
    Writer write;
    // When true, pixels must read back exactly; otherwise only the size is checked.
    bool lossless;
};

// The lambdas bring the savers to one signature, as JPEG also takes a compression factor. GIF can
// count as lossless here because six colours fit easily into its palette of 256.
const FormatCase kFormats[] = {
    {"png", [](const Image& i, const fs::path& p) { return i.saveAsPNGFile(p); }, true},
    {"jpg", [](const Image& i, const fs::path& p) { return i.saveAsJPEGFile(p, 1.0f); }, false},
    {"bmp", [](const Image& i, const fs::path& p) { return i.saveAsBMPFile(p); }, true},
    {"tiff", [](const Image& i, const fs::path& p) { return i.saveAsTIFFFile(p); }, true},
    {"gif", [](const Image& i, const fs::path& p) { return i.saveAsGIFFile(p); }, true},
};

TEST_F(ImageFiles, EveryFormatReadsBackWithItsSize)
{
    const Image picture = smallPicture();
    for (const auto& format : kFormats) {
        const fs::path path = dir / (std::string("picture.") + format.name);
        ASSERT_EQ(format.write(picture, path), 0) << format.name;
        QImageReader reader(QString::fromStdString(path.string()));
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << format.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), QSize(3, 2)) << format.name;
        // Alpha is forced to opaque, so the comparison rests on colour alone; the source pixels
        // are all opaque.
        if (format.lossless) {
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(back.pixel(i % 3, i / 3) | 0xFF000000u, picture.bitmap().pixel(i % 3, i / 3))
                    << format.name << " pixel " << i;
        }
        // Reads the file a second time through Image itself, which must report 3 x 2 points for
        // the 3 x 2 pixels.
        const auto image = Image::imageWithContentsOfFile(path);
        ASSERT_TRUE(image.has_value()) << format.name;
        EXPECT_EQ(image->size(), Size(3, 2));
    }
    // Nothing but the five pictures: no temporary file stays behind.
    EXPECT_EQ(entries(dir),
        (std::vector<std::string> {"picture.bmp", "picture.gif", "picture.jpg", "picture.png", "picture.tiff"}));
}

TEST_F(ImageFiles, WritingReplacesAnExistingFileWhole)
{
    const fs::path path = dir / "page.png";
    // The old file is far longer than the picture. Writing over its start without cutting the rest
    // would leave 100000 bytes, which the size check below would catch. The temporary stream
    // closes at the end of the statement, before the save begins.
    std::ofstream(path) << std::string(100000, 'x');
    ASSERT_EQ(smallPicture().saveAsPNGFile(path), 0);
    EXPECT_LT(fs::file_size(path), 1000u);
    EXPECT_TRUE(Image::imageWithContentsOfFile(path).has_value());
    EXPECT_EQ(entries(dir), std::vector<std::string> {"page.png"});
}

TEST_F(ImageFiles, WritingThroughALinkReplacesTheFileItPointsTo)
{
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "page.png") << "old";
    // The link target is relative, so it has to be resolved against the folder that holds the link
    // and not against the working directory.
    fs::create_symlink("real/page.png", dir / "page.png");
    ASSERT_EQ(smallPicture().saveAsPNGFile(dir / "page.png"), 0);
    // Renaming a finished file onto the link's own path would have replaced the link with a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(dir / "page.png"));
    EXPECT_TRUE(Image::imageWithContentsOfFile(dir / "real" / "page.png").has_value());
    EXPECT_EQ(entries(dir / "real"), std::vector<std::string> {"page.png"});
}

TEST_F(ImageFiles, FailuresReturnErrorCodesAndLeaveNothing)
{
    const Image picture = smallPicture();
    for (const auto& format : kFormats) {
        // System failures come back as errno values, here ENOENT for the missing parent folder,
        // while an empty image gives the class's own code.
        EXPECT_EQ(format.write(picture, dir / "missing" / "picture.x"), ENOENT) << format.name;
        EXPECT_EQ(format.write(Image(), dir / "empty.x"), Image::kUnknownError) << format.name;
    }
    fs::create_directory(dir / "folder");
    EXPECT_EQ(picture.saveAsPNGFile(dir / "folder"), EISDIR);
    // Lists the folder after all the failed writes: only the one made by this test may be there,
    // so neither empty.x nor a temporary file was left.
    EXPECT_EQ(entries(dir), std::vector<std::string> {"folder"});
    EXPECT_TRUE(entries(dir / "folder").empty());
}

// Runs the write as an unprivileged user when the tests run as root, since root ignores
// folder permissions.
int writeAsOrdinaryUser(const std::function<int()>& write)
{
    if (::geteuid() != 0)
        return write();
    // The child has its own copy of memory, so the result of the write returns through this pipe.
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Stays -1 if the change of user fails, so the caller sees an unexpected code and not the
        // result of a write made as root.
        int result = -1;
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            result = write();
        // After sending the result the child leaves through _exit, which skips the exit handlers
        // and buffered output it inherited from the test program.
        [[maybe_unused]] auto n = ::write(fds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(fds[1]);
    int result = -1;
    // If the child ends without writing, read returns 0 and the result becomes -1. This end of
    // file arrives only because the parent has closed its own copy of the write end.
    if (::read(fds[0], &result, sizeof result) != sizeof result)
        result = -1;
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

TEST_F(ImageFiles, ReadOnlyFolderGivesNoPermission)
{
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    // mkdtemp makes a folder only its owner can enter; without these rights the other user would
    // be stopped here and never reach the locked folder.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Nobody gets the write bit, so the refusal holds both for the other user and for an owner who
    // is not root.
    fs::permissions(
        folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    const Image picture = smallPicture();
    EXPECT_EQ(writeAsOrdinaryUser([&] { return picture.saveAsPNGFile(folder / "p.png"); }), Image::kNoPermissionError);
    EXPECT_EQ(
        writeAsOrdinaryUser([&] { return picture.saveAsJPEGFile(folder / "p.jpg", 0.5f); }), Image::kNoPermissionError);
    EXPECT_TRUE(entries(folder).empty());
}

TEST_F(ImageFiles, GifKeepsManyColoursCloseAndTransparency)
{
    // More than 256 colours: mapped to the colour cube.
    QImage gradient(300, 200, QImage::Format_ARGB32);
    // Red grows across and green grows down, both from 0 to 255: column 150 gets 150 * 255 / 299 =
    // 127. The first ten rows are fully transparent.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgba(x * 255 / 299, y * 255 / 199, 128, y < 10 ? 0 : 255));
    const fs::path path = dir / "gradient.gif";
    ASSERT_EQ(Image(gradient).saveAsGIFFile(path), 0);
    const QImage back = QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), gradient.size());
    EXPECT_EQ(qAlpha(back.pixel(50, 5)), 0);
    // Samples a grid from row 10, the first opaque one; the uneven steps of 17 and 13 reach many
    // different colours.
    for (int y = 10; y < 200; y += 17) {
        for (int x = 0; x < 300; x += 13) {
            const QRgb a = gradient.pixel(x, y), b = back.pixel(x, y);
            ASSERT_EQ(qAlpha(b), 255);
            // Rounding to evenly spaced levels misses by at most half a step, so 26 allows steps
            // of up to 52, while 22 for green allows only 44.
            ASSERT_LE(std::abs(qRed(a) - qRed(b)), 26) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(a) - qGreen(b)), 22) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(a) - qBlue(b)), 26) << x << "," << y;
        }
    }
}

TEST_F(ImageFiles, GifOfNoisyPaletteIsExact)
{
    // Random pixels of 200 colours fill the code table many times over.
    std::mt19937 random(7);
    // These 48830 pixels compare with at most 4096 codes in a GIF code table.
    QImage noise(257, 190, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // One number sets all three channels, so there are at most 200 colours and the palette
            // can hold each exactly: 100 gives red 100, green 155 and blue 44.
            const int v = static_cast<int>(random() % 200);
            noise.setPixel(x, y, qRgb(v, 255 - v, (v * 3) % 256));
        }
    const fs::path path = dir / "noise.gif";
    ASSERT_EQ(Image(noise).saveAsGIFFile(path), 0);
    const QImage back = QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), noise.size());
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            ASSERT_EQ(back.pixel(x, y), noise.pixel(x, y)) << x << "," << y;
}

TEST_F(ImageFiles, JpegCompressionFactorChangesSize)
{
    // Noise holds fine detail that strong compression throws away, so the two factors give clearly
    // different sizes. The fixed seed repeats the same picture on each run.
    std::mt19937 random(3);
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, random() | 0xFF000000u);
    ASSERT_EQ(Image(noise).saveAsJPEGFile(dir / "small.jpg", 0.1f), 0);
    ASSERT_EQ(Image(noise).saveAsJPEGFile(dir / "large.jpg", 1.0f), 0);
    EXPECT_LT(fs::file_size(dir / "small.jpg"), fs::file_size(dir / "large.jpg"));
}

TEST_F(ImageFiles, PointSizeIsRecordedAsResolution)
{
    QImage bitmap(6, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    // Six pixels over three points make two pixels a point, and at 72 points an inch that is 144
    // dots an inch.
    ASSERT_EQ(Image(bitmap, Size(3, 2)).saveAsPNGFile(dir / "retina.png"), 0);
    const QImage back(QString::fromStdString((dir / "retina.png").string()));
    // PNG stores whole pixels per metre, so 144 dpi becomes 5669 and reads back as about 143.99,
    // hence the tolerance.
    EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 144.0, 0.1);
}

// Bitmaps of the kinds a conversion writes: a page drawn on white, premultiplied colours of every alpha,
// straight alpha, no alpha, and a kind the quick writer hands to the PNG writer.
struct QuickPngCase {
    const char* name;
    // A function and not a bitmap, so the picture is made only when its test runs, not while the
    // static table is set up.
    std::function<QImage()> make;
};

QImage randomPixels(QImage::Format format, bool premultipliedValues)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    // The width of 256 lets the column number serve as alpha, so each row of an alpha format holds
    // each value from 0 to 255.
    QImage bitmap(256, 24, format);
    for (int y = 0; y < bitmap.height(); ++y) {
        // Writing whole QRgb values needs a format of 32 bits a pixel, as the callers' formats
        // are; the grey case converts afterwards.
        auto* pixels = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const int alpha = format == QImage::Format_RGB32 ? 255 : x;
            // A premultiplied channel may not exceed its alpha, so the random byte is scaled: 200
            // at alpha 51 becomes 40. Straight values stay independent of alpha.
            const auto channel = [&] { return premultipliedValues ? byte(random) * alpha / 255 : byte(random); };
            pixels[x] = qRgba(channel(), channel(), channel(), alpha);
        }
    }
    return bitmap;
}

const QuickPngCase kQuickPngCases[] = {
    {"DrawnPage",
        [] {
            QImage page(120, 80, QImage::Format_ARGB32_Premultiplied);
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(20, 60, 200), 3.5));
            painter.drawEllipse(QRectF(10.3, 7.7, 90, 55));
            painter.fillRect(QRectF(40, 30, 20.5, 12.25), QColor(250, 0, 0, 120));
            return page;
        }},
    {"PremultipliedOfEveryAlpha", [] { return randomPixels(QImage::Format_ARGB32_Premultiplied, true); }},
    {"StraightAlpha", [] { return randomPixels(QImage::Format_ARGB32, false); }},
    {"NoAlpha", [] { return randomPixels(QImage::Format_RGB32, false); }},
    {"Grey", [] { return randomPixels(QImage::Format_ARGB32, false).convertToFormat(QImage::Format_Grayscale8); }},
};

class QuickPng : public ImageFiles, public ::testing::WithParamInterface<QuickPngCase> {};

TEST_P(QuickPng, ReadsBackAsThePngWriterFileDoes)
{
    // Two pixels a point, as a picture of a screen at twice the resolution.
    const QImage bitmap = GetParam().make();
    const Image picture(bitmap, Size(bitmap.width() / 2.0, bitmap.height() / 2.0));
    ASSERT_EQ(picture.saveAsPNGFile(dir / "writer.png"), 0);
    ASSERT_EQ(picture.saveAsQuickPNGFile(dir / "quick.png"), 0);
    QImageReader writerFile(QString::fromStdString((dir / "writer.png").string()));
    QImageReader quickFile(QString::fromStdString((dir / "quick.png").string()));
    const QImage expected = writerFile.read();
    const QImage quick = quickFile.read();
    ASSERT_FALSE(quick.isNull()) << quickFile.errorString().toStdString();
    EXPECT_EQ(quick, expected) << "same format and pixels";
    // QImage equality does not take the resolution into account, so it is compared separately.
    EXPECT_EQ(quick.dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(quick.dotsPerMeterY(), expected.dotsPerMeterY());

    // Predicts the bitmap that reading the quick file would give, so it is held against the one
    // actually read from disk. For a kind passed on to the PNG writer there is no prediction, and
    // the test ends there.
    const std::optional<QImage> readBack = Image::bitmapAsReadFromQuickPNG(picture);
    if (bitmap.format() == QImage::Format_Grayscale8) {
        EXPECT_FALSE(readBack.has_value()) << "the PNG writer's file is read back by reading it";
        return;
    }
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(*readBack, quick);
    EXPECT_EQ(readBack->dotsPerMeterX(), quick.dotsPerMeterX());
    EXPECT_EQ(picture.bitmap(), bitmap) << "the picture handed over a copy is left as it was";
}

// GoogleTest allows only letters, digits and underscores in these names, so the names in the table
// must contain no spaces and must differ.
INSTANTIATE_TEST_SUITE_P(Bitmaps, QuickPng, ::testing::ValuesIn(kQuickPngCases),
    [](const ::testing::TestParamInfo<QuickPngCase>& info) { return std::string(info.param.name); });

// Pictures of several megabytes are decoded into memory of large pages; every picture reads as Qt reads it.
TEST_F(ImageFiles, LargePicturesReadIntoLargePagesAsTheyReadOtherwise)
{
    struct Case {
        QSize size;
        QImage::Format format;
        const char* type;
        // Whether the pixels must start on a 2 MiB boundary.
        bool large;
    };
    // At four bytes a pixel, 1600 x 900 takes 5760000 bytes, while 800 x 600 takes 1920000 and so
    // stays below one page of 2 MiB.
    const Case cases[] = {
        {{1600, 900}, QImage::Format_RGB32, "png", true},
        {{1600, 900}, QImage::Format_ARGB32, "png", true},
        {{1600, 900}, QImage::Format_RGB32, "jpg", true},
        {{800, 600}, QImage::Format_RGB32, "png", false},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " " << c.type << " " << c.format);
        QImage picture(c.size, c.format);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] =
                    qRgba(x % 256, y % 256, int(random() % 256), c.format == QImage::Format_ARGB32 ? x % 255 : 255);
        }
        const fs::path file = dir / (std::string("picture.") + c.type);
        // Qt writes the file, so a difference found below comes from reading and not from Image's
        // own savers.
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), c.type == std::string("jpg") ? "JPEG" : "PNG"));
        const std::optional<Image> read = Image::imageWithContentsOfFile(file);
        ASSERT_TRUE(read);
        QImageReader reader(QString::fromStdString(file.string()));
        reader.setAutoTransform(true);
        EXPECT_EQ(read->bitmap(), reader.read());
        const auto address = reinterpret_cast<std::uintptr_t>(read->bitmap().constBits());
        // Checks both directions: large pictures must start on a multiple of 2 MiB, and the small
        // one must not.
        EXPECT_EQ(address % (std::uintptr_t(2) << 20) == 0, c.large) << "the pixels start on a large page";
    }
}

TEST(ImageData, LoadsPicturesAndRefusesGarbage)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        smallPicture().bitmap().save(&buffer, "PNG");
    }
    // Qt hands out its bytes as char, and the loader takes unsigned bytes with an explicit length.
    const auto image = Image::imageWithData(
        std::span(reinterpret_cast<const std::uint8_t*>(png.constData()), static_cast<std::size_t>(png.size())));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), Size(3, 2));
    const std::uint8_t garbage[] = {1, 2, 3, 4};
    EXPECT_FALSE(Image::imageWithData(garbage).has_value());
    EXPECT_FALSE(Image::imageWithContentsOfFile("/nonexistent/picture.png").has_value());
}

TEST(ImageRetina, OnePixelPerPointDrawnWholeInCopyMode)
{
    // 201 x 100 pixels shown at 100.7 x 50.2 points: left half red, right half half-transparent blue.
    QImage bitmap(201, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 201; ++x)
            bitmap.setPixel(x, y, x < 100 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
    const Image image(bitmap, Size(100.7, 50.2));
    const Image resized = image.resizeImagePixelsInRetina();
    EXPECT_EQ(resized.size(), Size(100.7, 50.2));
    // The pixel counts are the point size with its fraction cut off, so 100.7 gives 100 and not
    // 101, while the size in points keeps the fraction.
    EXPECT_EQ(resized.bitmap().size(), QSize(100, 50));
    EXPECT_EQ(resized.bitmap().format(), QImage::Format_ARGB32_Premultiplied);
    // Both samples lie far from the border near column 50, where scaling may mix the two colours.
    EXPECT_EQ(resized.bitmap().pixelColor(10, 25), QColor(255, 0, 0));
    // pixelColor undoes the premultiplication, so blue reads as full strength at about half alpha;
    // the alpha check leaves room for rounding.
    const QColor right = resized.bitmap().pixelColor(90, 25);
    EXPECT_EQ(right.blue(), 255);
    EXPECT_NEAR(right.alpha(), 128, 2);

    // Half a point gives zero pixels across, so there is nothing to draw and the result is an
    // invalid image.
    EXPECT_FALSE(Image(bitmap, Size(0.5, 10)).resizeImagePixelsInRetina().isValid());
}

} // namespace
