#pragma once

// Reads PDF files back through poppler's command-line tools: page count and page sizes from
// pdfinfo, and a page rendered into a picture by pdftoppm.

#include "conversion/testkit/ZipListing.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

struct PdfPageSize {
    double width = 0;
    double height = 0;
};

struct PdfInfo {
    int pages = 0;
    std::vector<PdfPageSize> pageSizes; // in points, one per page
    std::string title;
};

// The tool's standard output; none when it cannot be run or fails. It runs through the test kit's shell
// command rather than QProcess, whose vfork-like start of a child ThreadSanitizer cannot follow.
inline std::optional<std::string> runPdfTool(const QString& program, const QStringList& arguments)
{
    std::string command = testkit::shellQuote(program.toStdString());
    for (const QString& argument : arguments)
        command += " " + testkit::shellQuote(argument.toStdString());
    std::string output;
    if (testkit::runCommand(command + " 2>/dev/null", &output) != 0)
        return std::nullopt;
    return output;
}

inline double parsePdfNumber(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// What pdfinfo reports of the file; none when it does not take the file as a PDF.
inline std::optional<PdfInfo> readPdfInfo(const std::filesystem::path& file)
{
    const auto summary = runPdfTool("pdfinfo", {QString::fromStdString(file.string())});
    if (!summary)
        return std::nullopt;
    PdfInfo info;
    std::istringstream lines(*summary);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0)
            info.pages = static_cast<int>(parsePdfNumber(line.substr(line.find_first_not_of(' ', 6))));
        else if (line.rfind("Title:", 0) == 0)
            info.title = line.substr(line.find_first_not_of(' ', 6));
    }
    if (info.pages < 1)
        return info;
    // "Page    2 size: 1280 x 800 pts"
    const auto sizes =
        runPdfTool("pdfinfo", {"-f", "1", "-l", QString::number(info.pages), QString::fromStdString(file.string())});
    if (!sizes)
        return std::nullopt;
    std::istringstream sizeLines(*sizes);
    for (std::string line; std::getline(sizeLines, line);) {
        const auto at = line.find(" size: ");
        if (line.rfind("Page ", 0) != 0 || at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + 7));
        std::string width, by, height;
        words >> width >> by >> height;
        info.pageSizes.push_back({parsePdfNumber(width), parsePdfNumber(height)});
    }
    return info;
}

// Page `page` (from 1) rendered at `dotsPerInch` into `folder`; a null picture on failure.
inline QImage renderPdfPage(
    const std::filesystem::path& file, int page, int dotsPerInch, const std::filesystem::path& folder)
{
    const std::filesystem::path prefix = folder / ("page-" + std::to_string(page));
    const auto done = runPdfTool("pdftoppm",
        {"-png", "-singlefile", "-r", QString::number(dotsPerInch), "-f", QString::number(page), "-l",
            QString::number(page), QString::fromStdString(file.string()), QString::fromStdString(prefix.string())});
    if (!done)
        return {};
    return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// The picture of a page as the file holds it, without resampling (pdfimages); null when it cannot be read.
inline QImage pdfPagePicture(const std::filesystem::path& file, int page, const std::filesystem::path& folder)
{
    const std::filesystem::path prefix = folder / ("picture-" + std::to_string(page));
    const auto done = runPdfTool("pdfimages",
        {"-png", "-f", QString::number(page), "-l", QString::number(page), QString::fromStdString(file.string()),
            QString::fromStdString(prefix.string())});
    if (!done)
        return {};
    return QImage(QString::fromStdString(prefix.string() + "-000.png")).convertToFormat(QImage::Format_RGB32);
}

// Whether two colours differ by at most `tolerance` in every channel: a page rendered at another
// resolution than its picture's is resampled and may be off by one.
inline bool coloursClose(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
        std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
