/*
 * Turns a ".dzv" package of SVG pages into a folder of native content, and packs a prepared folder
 * into a package. On reading, unzip() has to run first: it fills the folder on disk that
 * convertToZAM() then reads, page by page, into one document reader, from which the native writer
 * makes "content.xml". Page files pass checks of size, XML tag and nesting depth before they are
 * parsed. On writing, zip() packs the "data" folder and leaves behind a check of the finished
 * package.
 */
#include "conversion/dzv/CDZVConverter.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <minizip/unzip.h>

#include "conversion/dzv/CDZVReaderFactory.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/CXMLReaderFactory.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace fs = boost::filesystem;

namespace {

// Unzip's result for data that does not inflate.
constexpr int kUnzipDataError = -3;

// Leaves an empty folder at the path, with its parents created. The link's own status is asked
// for, so a symbolic link whose target is gone also counts as existing and is removed.
void recreateFolder(const fs::path& folder)
{
    if (fs::exists(fs::symlink_status(folder))) {
        fs::remove_all(folder);
    }
    fs::create_directories(folder);
}

// The match is exact: "1.svg" is a page, while "1.SVG" or a folder named "1.svg" is not.
bool isPageFile(const fs::path& entry)
{
    return entry.extension() == ".svg" && !fs::is_directory(entry);
}

} // namespace

CDZVConverter::CDZVConverter() = default;

void CDZVRegisterConverter()
{
    COXMConverterTable::registerConverterClass<CDZVConverter>(".dzv");
}

CDZVConverter::~CDZVConverter()
{
    CXMLReaderFactory::terminateReaderFactory();
    CXMLWriterFactory::terminateWriterFactory();
}

// Reading

bool CDZVConverter::unzip()
{
    return OXMLoggedStep(OXMLogName(*this, "unzip"), [this] {
        const fs::path source = getReadSrcPath();
        const fs::path folder = getUnzipDstPath();
        // Emptied before unpacking, so pages left by an earlier run cannot satisfy the search for
        // a page file below.
        recreateFolder(folder);
        if (!isSupportExtension(source.extension())) {
            throw std::runtime_error(OXMFormat("invalid file extension:%1%", source));
        }
        const std::string password = getReadSrcPassword();
        const int result =
            Unzip(source.c_str(), folder.c_str(), nullptr, nullptr, password.empty() ? nullptr : password.c_str());
        // The data error alone does not prove a bad password, since a damaged archive gives it
        // too. Without an encrypted entry, -3 falls through to the general message, "Unzip()
        // returns invalid -3".
        if (result == kUnzipDataError && hasEncryptedEntry(source)) {
            // A wrong or missing password; the engine asks the user for it again.
            throw std::runtime_error("Z_DATA_ERROR");
        }
        if (result != 0) {
            throw std::runtime_error(OXMFormat("Unzip() returns invalid %1%", result));
        }
        // Looks at the top level of the folder, as listPageFiles() does, so a package with pages
        // in subfolders alone is refused here.
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (isPageFile(entry.path())) {
                return true;
            }
        }
        throw std::runtime_error("file not exists:" + folder.string());
    });
}

// Walks the archive's entries until one is encrypted. An archive that cannot be opened, or an
// entry whose details cannot be read, gives false, and unzip() then reports the plain result code.
bool CDZVConverter::hasEncryptedEntry(const fs::path& archive) const
{
    unzFile file = unzOpen64(archive.c_str());
    if (file == nullptr) {
        return false;
    }
    bool encrypted = false;
    for (int status = unzGoToFirstFile(file); status == UNZ_OK && !encrypted; status = unzGoToNextFile(file)) {
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // In the ZIP format, bit 0 of an entry's general purpose flags marks it as encrypted.
        encrypted = (info.flag & 1U) != 0;
    }
    unzClose(file);
    return encrypted;
}

bool CDZVConverter::convertToZAM()
{
    return convertToZAM_Refactor();
}

bool CDZVConverter::convertToZAM_Refactor()
{
    return OXMLoggedStep(OXMLogName(*this, "convertToZAM_Refactor"), [this] {
        const fs::path source = getUnzipDstPath();
        const fs::path target = getConvertToZAMDstPath();
        recreateFolder(target);

        // Has to come before the shared factories are fetched, and to stay in scope while the two
        // pointers below are in use.
        CXMLFactoryScope factories(createReaderFactory(), createWriterFactory(), this);
        auto* readerFactory = CXMLReaderFactory::sharedReaderFactory();
        auto* writerFactory = CXMLWriterFactory::sharedWriterFactory();

        const auto pages = pageFilesInReadingOrder(source);
        if (pages.empty()) {
            throw std::runtime_error("svgFiles error");
        }
        boost::property_tree::ptree tree;
        // The first page is read here to create the document reader, and again in the loop, where
        // its content is parsed like that of the other pages.
        readPageFile(pages.front(), tree);
        const auto document = readerFactory->createDocumentReader(tree);
        if (!document) {
            throw std::runtime_error("createDocument error");
        }
        for (const auto& page : pages) {
            boost::property_tree::ptree pageTree;
            readPageFile(page, pageTree);
            // get_child() throws if the root element is not "svg", so such a file also ends the
            // conversion.
            if (!readerFactory->parsePage(document.get(), pageTree.get_child("svg"))) {
                throw std::runtime_error("parsePage error");
            }
        }
        if (!document->convertToNative()) {
            throw std::runtime_error("convertToNative error");
        }
        if (!convertCallback(source, target)) {
            throw std::runtime_error("convertCallback error");
        }
        // Made last, from the converted document: a failure in an earlier step throws before
        // "content.xml" is written here.
        const auto writer = writerFactory->createDocumentWriter(document.get());
        writeXMLFile(target / "content.xml", writer->m_ptree);
        return true;
    });
}

std::unique_ptr<CXMLReaderFactory> CDZVConverter::createReaderFactory()
{
    return std::make_unique<CDZVReaderFactory>();
}

std::unique_ptr<CXMLWriterFactory> CDZVConverter::createWriterFactory()
{
    return std::make_unique<CNativeWriterFactory>();
}

// Directory iteration has no fixed order, so the paths are sorted to give the same page order each
// time. They compare as text, not as numbers: "10.svg" comes before "2.svg", but after "02.svg".
std::vector<fs::path> CDZVConverter::listPageFiles(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    std::vector<fs::path> pages;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(pages), isPageFile);
    return pages;
}

std::vector<fs::path> CDZVConverter::pageFilesInReadingOrder(const fs::path& folder)
{
    return listPageFiles(folder);
}

void CDZVConverter::readPageFile(const fs::path& file, boost::property_tree::ptree& tree)
{
    OXMCheckXMLFileSize(file);
    if (!hasXMLTag(file)) {
        throw std::runtime_error("xml file error");
    }
    {
        // The block closes the stream and frees the text before readXMLFile() loads the file
        // again.
        fs::ifstream stream(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        checkElementDepth(text, kMaxElementDepth);
    }
    readXMLFile(file, tree);
}

// Throws once more than limit elements are open at the same time; a depth equal to the limit
// passes. In "<a><b/><c></c></a>" the depth goes 1 at a, stays 1 at b, reaches 2 at c and returns
// to 0, so a limit of 2 accepts it and a limit of 1 throws at c.
void CDZVConverter::checkElementDepth(const std::string& text, std::size_t limit)
{
    // Follows the markup as the XML reader does: comments, processing instructions, character data and
    // declarations hold no elements; quoted attribute values may hold ">".
    const auto skipPast = [&text](std::size_t from, const char* mark) {
        // An unclosed construct skips to the end of the text, where the next search finds nothing
        // and the loop ends.
        const auto found = text.find(mark, from);
        return found == std::string::npos ? text.size() : found + std::char_traits<char>::length(mark);
    };
    std::size_t depth = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        // Comments and character data are tested before the general "<!" case, which would match
        // them too and stop at the first ">" inside them.
        if (text.compare(at, 4, "<!--") == 0) {
            at = skipPast(at + 4, "-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            at = skipPast(at + 9, "]]>");
        } else if (text.compare(at, 2, "<?") == 0) {
            at = skipPast(at + 2, "?>");
        } else if (text.compare(at, 2, "<!") == 0) {
            at = skipPast(at + 2, ">");
        } else if (text.compare(at, 2, "</") == 0) {
            // Stays at 0 on a stray closing tag, as the unsigned depth would otherwise wrap to a
            // huge value.
            depth = depth == 0 ? 0 : depth - 1;
            at = skipPast(at + 2, ">");
        } else {
            char quote = '\0';
            std::size_t end = at + 1;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote != '\0') {
                    quote = c == quote ? '\0' : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // A tag ending in "/>" opens no level. One cut off by the end of the text counts as
            // opened.
            if (end >= text.size() || text[end - 1] != '/') {
                if (++depth > limit) {
                    throw std::runtime_error("element depth error");
                }
            }
            at = end;
        }
    }
}

// Writing (new whiteboard format)

bool CDZVConverter::convertFromZAM()
{
    return convertFromZAM_Refactor();
}

bool CDZVConverter::convertFromZAM_Refactor()
{
    return false;
}

bool CDZVConverter::zip()
{
    return OXMLoggedStep(OXMLogName(*this, "zip"), [this] {
        const fs::path folder = getConvertFromZAMDstPath() / "data";
        const fs::path zipFolder = getZipDstPath();
        const fs::path package = zipFolder / getWriteDstPath().filename();
        try {
            recreateFolder(zipFolder);
            // Filled while packing, then moved into the package check below, which can therefore
            // run after this function has returned.
            ZipWrittenEntries written;
            const int result = ZipForDZV(folder.c_str(), package.c_str(), nullptr, nullptr, &written);
            if (result != 0) {
                // Saved at once, because formatting the message could change errno.
                const int error = errno;
                ZipRaisePackingFailure(result, error, OXMFormat("Zip() returns invalid %1%", result));
            }
            setPackageCheck([written = std::move(written)](
                                const path& packed) { return ZipCheckWritten(packed.c_str(), written); });
        } catch (...) {
            // Removes a partly written package. The error code overload keeps a failed removal
            // from replacing the exception that is passed on.
            boost::system::error_code ignored;
            fs::remove_all(zipFolder, ignored);
            throw;
        }
        return true;
    });
}

bool CDZVConverter::convertCallbackForWriteProcess(const fs::path& sourceRoot, const fs::path& destinationRoot)
{
    return runFileQueues(
        OXMLogName(*this, "convertCallbackForWriteProcess"), sourceRoot, destinationRoot, destinationRoot);
}

// Expects the leading dot and lower case: ".dzv" passes, ".DZV" and an empty extension do not.
bool CDZVConverter::isSupportExtension(const fs::path& extension)
{
    return extension.string() == ".dzv";
}
