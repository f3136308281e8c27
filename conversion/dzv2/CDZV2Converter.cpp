/*
 * Writes a native document out as numbered SVG pages and supplies the format-specific parts for
 * reading such a package. On writing, content.xml goes through a native reader into a tree of
 * writers, which convert, have their queued files produced, and then generate one tree whose "svg"
 * children become the page files. The two file queues are shared with the writers during that step
 * and are emptied before and after it. On reading, the page files are sorted with digit runs
 * compared by value.
 */
#include "conversion/dzv2/CDZV2Converter.h"

#include <algorithm>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv2/CDZV2ReaderFactory.h"
#include "conversion/dzv2/CDZV2WriterFactory.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/native/CNativeReaderFactory.h"

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs beginning at the positions by value (any length); moves both past their runs.
int compareNumbers(const std::string& left, std::size_t& i, const std::string& right, std::size_t& j)
{
    // Leading zeros are skipped but the last digit stays, so "007" becomes "7" and "000" becomes
    // "0".
    const auto runOf = [](const std::string& text, std::size_t& at) {
        while (at < text.size() && text[at] == '0' && at + 1 < text.size() && isDigit(text[at + 1])) {
            ++at;
        }
        const std::size_t begin = at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        return text.substr(begin, at - begin);
    };
    const std::string a = runOf(left, i);
    const std::string b = runOf(right, j);
    // Without leading zeros the longer run is the larger number, and runs of equal length compare
    // as text just as by value. No run is converted to an integer, so none can overflow.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

} // namespace

CDZV2Converter::CDZV2Converter() = default;

// The old-format converter's destructor removes the current reader and writer factories.
CDZV2Converter::~CDZV2Converter() = default;

void CDZV2RegisterConverter()
{
    // The same text is tested in isSupportExtension; keep the two alike.
    COXMConverterTable::registerConverterClass<CDZV2Converter>(".dzv2");
}

bool CDZV2Converter::isSupportExtension(const fs::path& extension)
{
    // The comparison is exact, with the dot and in lower case: ".DZV2" is not accepted.
    return extension.string() == ".dzv2";
}

std::unique_ptr<CXMLReaderFactory> CDZV2Converter::createReaderFactory()
{
    return std::make_unique<CDZV2ReaderFactory>();
}

std::string CDZV2Converter::pageFileName(int number)
{
    // Three digits are a minimum: 7 gives "page_007.svg" and 1000 gives "page_1000.svg". Plain
    // text order would put the latter before "page_999.svg"; pageNameLess puts it after.
    return OXMFormat("page_%03d.svg", number);
}

bool CDZV2Converter::pageNameLess(const std::string& left, const std::string& right)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            if (const int order = compareNumbers(left, i, right, j); order != 0) {
                return order < 0;
            }
            // compareNumbers has already moved both positions past the equal runs.
            continue;
        }
        // Compared as unsigned bytes, so bytes above 127 sort after ASCII whether or not char is
        // signed.
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[j]);
        if (a != b) {
            return a < b;
        }
        ++i;
        ++j;
    }
    // One name has run out here. If the right one has text left, the left is its beginning and
    // sorts first.
    if (i < left.size() || j < right.size()) {
        return j < right.size();
    }
    // Names that differ only in leading zeros are decided as plain text, "page_01" before
    // "page_1". Equal names give false, as sorting requires.
    return left < right;
}

std::vector<fs::path> CDZV2Converter::pageFilesInReadingOrder(const fs::path& folder)
{
    std::vector<fs::path> pages = listPageFiles(folder);
    // Only the file name is compared, not the folder, and equal names keep the order in which they
    // were listed.
    std::stable_sort(pages.begin(), pages.end(), [](const fs::path& left, const fs::path& right) {
        return pageNameLess(left.filename().string(), right.filename().string());
    });
    return pages;
}

bool CDZV2Converter::convertFromZAM_Refactor()
{
    const std::string name = OXMLogName(*this, "convertFromZAM_Refactor");
    // The queued creators report to writer nodes of this step only.
    struct QueueReset {
        CDZV2Converter& converter;
        ~QueueReset()
        {
            converter.m_copyFiles.clear();
            converter.m_fileCreators.clear();
        }
    };
    try {
        return OXMLoggedStep(name, [this] {
            // Declared first in the step, so it is destroyed last and empties the queues on every
            // way out, exceptions included.
            const QueueReset reset {*this};
            m_copyFiles.clear();
            m_fileCreators.clear();
            const fs::path in = getWriteSrcPath();
            const fs::path out = getConvertFromZAMDstPath() / "data";
            // symlink_status looks at the entry itself, so a link whose target is gone is found
            // too. Removing the old folder keeps pages of an earlier, longer run out of the
            // result.
            if (fs::exists(fs::symlink_status(out))) {
                fs::remove_all(out);
            }
            fs::create_directories(out);

            // Has to be in place before the shared factories are used below, and stays so until
            // the step ends.
            CXMLFactoryScope factories(
                std::make_unique<CNativeReaderFactory>(), std::make_unique<CDZV2WriterFactory>(), this);
            pt::ptree content;
            readXMLFile(in / "content.xml", content);
            const auto reader = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(content);
            if (!reader) {
                throw std::runtime_error("createDocument error");
            }
            // The writer gets a plain pointer to the reader, which is declared earlier and
            // therefore outlives it.
            const auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
            if (!writer) {
                throw std::runtime_error("createDocument error");
            }
            if (!writer->convertFromNative()) {
                throw std::runtime_error("convertFromNative error");
            }
            // Comes after convertFromNative because that is where writers, such as the page
            // background's, queue their files.
            if (!convertCallbackForWriteProcess(in, out)) {
                throw std::runtime_error("convertCallback error");
            }
            if (!writer->generate()) {
                throw std::runtime_error("generate error");
            }
            // Pages count from 1 in the order of the "svg" children; other children use up no
            // number. A tree without "root" makes get_child throw.
            int page = 0;
            for (const auto& [key, svg] : writer->m_ptree.get_child("root")) {
                if (key != "svg") {
                    continue;
                }
                pt::ptree file;
                file.add_child("svg", svg);
                writeXMLFile(out / pageFileName(++page), file);
            }
            return true;
        });
    } catch (const fs::filesystem_error& error) {
        // The pipeline stops here, so the target file stays as it was.
        OXMLogException(name, error);
        // Only file system errors end in false here; this handler does not catch the runtime
        // errors thrown above.
        return false;
    }
}
