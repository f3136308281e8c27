/*
 * Converts IWB packages into the native folder layout and back. On import, unzip() unpacks the
 * source and may parse "content.xml" on the way; the parsed document and its factory scope wait in
 * members until convertToZAM_Refactor() takes them, and without them that step reads the file
 * itself. On export, convertFromZAM_Refactor() fills the "data" folder that zip() then packs, so
 * the steps of a direction must run in that order. Queued file copies and creators belong to one
 * step: they are cleared when factories are installed and again when a conversion ends, by return
 * or by error.
 */
#include "conversion/iwb/CCFFConverter.h"

#include <cerrno>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/ProcessorCount.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/UnzipListening.h"
#include "conversion/engine/Zip.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFWriterFactory.h"
#include "conversion/iwb/CFFContentReader.h"
#include "conversion/iwb/CFFContentWriter.h"
#include "conversion/iwb/CFFPagePipeline.h"
#include "conversion/iwb/CFFReaderTools.h"
#include "conversion/iwb/CFFUnzippedContent.h"
#include "conversion/native/CNativeReaderFactory.h"
#include "conversion/native/CNativeWriterFactory.h"

namespace fs = boost::filesystem;

namespace {

void recreateFolder(const fs::path& folder)
{
    // The link status is asked for, not the target's, so a dangling link also counts as existing
    // and is removed; otherwise it would stand in the way of the new folder.
    if (fs::exists(fs::symlink_status(folder))) {
        fs::remove_all(folder);
    }
    fs::create_directories(folder);
}

// Runs the action when the scope ends, by return or by error.
template <typename Action>
struct ScopeExit {
    Action action;
    // Destructors are noexcept by default, so an action that raises would terminate the program;
    // pass actions that cannot fail.
    ~ScopeExit() { action(); }
};
// The guide lets the compiler deduce the lambda's type from the braces, which an aggregate without
// constructors needs before C++20.
template <typename Action>
ScopeExit(Action) -> ScopeExit<Action>;

std::string message(const char* format, const fs::path& path)
{
    return OXMFormat(format, path);
}

// The path without its "." parts and empty parts ("./images//a.png" is "images/a.png").
fs::path withoutDotParts(const fs::path& path)
{
    fs::path clean;
    for (const auto& part : path) {
        // Dropping the "/" part makes an absolute-looking name relative: "/images/./a.png" becomes
        // "images/a.png" and compares equal to a path taken relative to the folder.
        if (!part.empty() && part != "." && part != "/") {
            clean /= part;
        }
    }
    return clean;
}

std::string message(const char* format, int number)
{
    return OXMFormat(format, number);
}

} // namespace

CCFFConverter::CCFFConverter() = default;

CCFFConverter::~CCFFConverter()
{
    CXMLReaderFactory::terminateReaderFactory();
    CXMLWriterFactory::terminateWriterFactory();
}

// Import

bool CCFFConverter::unzip()
{
    return OXMLoggedStep(OXMLogName(*this, "unzip"), [this] {
        const fs::path source = getReadSrcPath();
        const fs::path folder = getUnzipDstPath();
        recreateFolder(folder);
        if (source.extension() != ".iwb") {
            throw std::runtime_error(message("invalid file extension:%1%", source));
        }
        // "content.xml" is read while it is unpacked, with the factories of the conversion that takes it.
        auto factories = installFactories(createIWBReaderFactory(), createNativeWriterFactory());
        // Must be set after the factories are installed, because current() has to be the new
        // factory, and before Unzip(), because reading starts while the archive is still being
        // unpacked.
        CCFFReaderFactory::current().setPackageFolder(folder);
        auto content = std::make_unique<CFFUnzippedContent>();
        const int result =
            Unzip(source.c_str(), folder.c_str(), nullptr, nullptr, nullptr, UnzipLimits {}, content.get());
        // The reader is told the outcome before a failure is raised, so it is finished on both
        // paths; the answer says whether it holds a usable document.
        const bool read = content->finished(result == 0);
        if (result != 0) {
            throw std::runtime_error(message("Unzip() returns invalid %1%", result));
        }
        const fs::path file = folder / "content.xml";
        // The link status does not follow links, so an entry named "content.xml" that is a link or
        // a folder is refused like a missing one.
        if (fs::symlink_status(file).type() != fs::regular_file) {
            throw std::runtime_error(message("file not exists:%1%", file));
        }
        // Content and factories are kept together, since the conversion must go on with the
        // factories that read the document. If nothing was read, both end here and the conversion
        // parses the unpacked file instead; that is no error.
        if (read) {
            m_readFactories = std::move(factories);
            m_unzippedContent = std::move(content);
        }
        return true;
    });
}

bool CCFFConverter::convertToZAM()
{
    return convertToZAM_Refactor();
}

bool CCFFConverter::convertToZAM_Refactor()
{
    return OXMLoggedStep(OXMLogName(*this, "convertToZAM_Refactor"), [this] {
        const fs::path source = getUnzipDstPath();
        const fs::path target = getConvertToZAMDstPath();
        recreateFolder(target);
        // Declared ahead of the document, the factories and the stream, so it is destroyed after
        // them: the queues are emptied last, whichever way the step ends.
        const ScopeExit reset {[this] { clearQueues(); }};
        // The unpacking may have read "content.xml" already, with these factories.
        const std::unique_ptr<CFFUnzippedContent> unzipped = std::move(m_unzippedContent);
        // Kept factories are taken over without installFactories(), which would clear the queues
        // and lose what was queued since unzip() installed them. Moving both members out also
        // means that a second call reads the file afresh.
        const auto factories = unzipped ? std::move(m_readFactories)
                                        : installFactories(createIWBReaderFactory(), createNativeWriterFactory());
        const fs::path content = source / "content.xml";
        // The size and tag checks look at the unpacked file itself, so they apply equally to a
        // document that was already read during unpacking.
        OXMCheckXMLFileSize(content);
        if (!hasXMLTag(content)) {
            throw std::runtime_error("xml file error");
        }
        // Factories installed just above do not know the folder yet; for those kept from unzip()
        // this sets the same folder again.
        CCFFReaderFactory::current().setPackageFolder(source);
        std::unique_ptr<CXMLDocument> reader;
        if (unzipped) {
            reader = unzipped->takeDocument();
        } else {
            fs::ifstream stream(content, std::ios::binary);
            if (!stream) {
                throw std::runtime_error(message("readfile not found:%1%", content));
            }
            reader = CFFReadContent(stream);
        }
        if (!reader) {
            throw std::runtime_error("createDocument error");
        }
        CXMLWriterFactory* writers = CXMLWriterFactory::sharedWriterFactory();
        // The create methods are virtual, so a subclass may supply another writer or reader.
        // Either cast then gives null, no stream is opened, and the whole-document path below is
        // used.
        auto* native = dynamic_cast<CNativeWriterFactory*>(writers);
        auto* document = dynamic_cast<CCFFDocumentReader*>(reader.get());
        // The native content is written page by page as the pages convert, so that the converted attributes of
        // a large document are never all held at once; pages of plain drawings are converted and made into
        // text on worker threads ahead of their turn (CFFPagePipeline). A page that queued a file creator (or
        // follows one) waits for the creators, whose results it takes, and is written after them. Another
        // writer writes the whole document after the conversion.
        std::optional<CNativeWriterFactory::ContentStream> stream;
        if (native != nullptr && document != nullptr) {
            stream.emplace(*native, *document, target / "content.xml");
        }
        // A page is written from the text made ahead of its turn, or else from its converted readers.
        const auto write = [&](CXMLPage& page, const CNativeWriterFactory::PageText* text) {
            if (text != nullptr) {
                stream->writePage(*text);
            } else {
                stream->writePage(page);
            }
        };
        std::vector<std::pair<CXMLPage*, std::optional<CNativeWriterFactory::PageText>>> waiting;
        const auto hand = [&](CXMLPage& page, CNativeWriterFactory::PageText* text) {
            // Once one page waits, the later ones must wait too, or they would be written ahead of
            // it. If page 2 of 3 queues a creator, page 1 is written at once, while 2 and 3 are
            // written in order after convertCallback().
            if (!waiting.empty() || !m_fileCreators.empty()) {
                waiting.emplace_back(&page, text ? std::optional(std::move(*text)) : std::nullopt);
            } else {
                write(page, text);
            }
        };
        const auto convertPages = [&](const std::vector<std::shared_ptr<CXMLPage>>& pages) {
            const unsigned processors = base::usableProcessorCount();
            // Four usable processors pass 4, a single one passes 0 rather than 1. Dereferencing
            // native is allowed because this lambda is handed on only when the stream was opened,
            // which requires native to be non-null.
            CFFPagePipeline(*native, processors > 1 ? processors : 0).convert(pages, hand);
        };
        const bool converted = stream ? document->convertToNative(convertPages) : reader->convertToNative();
        if (!converted) {
            throw std::runtime_error("convertToNative error");
        }
        // Has to run after the conversion, which fills the queues, and before the waiting pages
        // are written, since they take the creators' results.
        if (!convertCallback(source, target)) {
            throw std::runtime_error("convertCallback error");
        }
        // Without a stream nothing has been written so far. The clean-up of unnamed files is
        // skipped here, as the list of names comes from the native writer factory.
        if (!stream) {
            writers->writeDocument(reader.get(), target / "content.xml");
            return true;
        }
        // The waiting entries point to pages owned by the document reader, which therefore has to
        // stay alive up to this loop.
        for (auto& [page, text] : waiting) {
            write(*page, text ? &*text : nullptr);
        }
        stream->finish();
        // Asked for only after the last page is written and the stream finished, so that names
        // from late pages are in the list; a file missing from it is deleted.
        removeUnnamedFiles(target, native->fileNames());
        return true;
    });
}

void CCFFConverter::removeUnnamedFiles(const fs::path& folder, const std::vector<std::string>& named)
{
    std::set<fs::path> keep {fs::path("content.xml")};
    for (const auto& name : named) {
        // Names from the content and paths found on disk go through the same clean-up, so
        // "./images//a.png" in the content keeps "images/a.png" on disk.
        keep.insert(withoutDotParts(name));
    }
    std::vector<fs::path> unnamed;
    for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
        // A link to a folder is not a directory by its link status, so it is treated as a file and
        // the link itself is removed. Real folders stay, even when they end up empty.
        if (fs::symlink_status(entry->path()).type() != fs::directory_file &&
            keep.count(withoutDotParts(entry->path().lexically_relative(folder))) == 0) {
            // Files are collected first and removed afterwards, because deleting entries during
            // the walk could disturb the directory iterator.
            unnamed.push_back(entry->path());
        }
    }
    for (const auto& file : unnamed) {
        fs::remove(file);
    }
}

// Export

bool CCFFConverter::convertFromZAM()
{
    return convertFromZAM_Refactor();
}

bool CCFFConverter::convertFromZAM_Refactor()
{
    const std::string name = OXMLogName(*this, "convertFromZAM_Refactor");
    // Identifiers of the direct export start again with every export.
    m_annotationCount = 0;
    // The try block surrounds the logged step, so a file-system error leaves the step first and
    // becomes a false result here; other errors pass on to the caller.
    try {
        return OXMLoggedStep(name, [this] {
            const fs::path native = getWriteSrcPath();
            const fs::path folder = getConvertFromZAMDstPath() / "data";
            recreateFolder(folder);
            const ScopeExit reset {[this] { clearQueues(); }};
            const auto factories = installFactories(createNativeReaderFactory(), createIWBWriterFactory());
            boost::property_tree::ptree tree;
            readXMLFile(native / "content.xml", tree);
            std::unique_ptr<CXMLDocument> reader = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
            if (!reader) {
                throw std::runtime_error("createDocument error");
            }
            // The writer receives a plain pointer to the reader. Declared after the reader, it is
            // destroyed before it, and this order must be kept.
            std::unique_ptr<CXMLDocument> writer =
                CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
            if (!writer) {
                throw std::runtime_error("createDocument error");
            }
            if (!writer->convertFromNative()) {
                throw std::runtime_error("convertFromNative error");
            }
            if (!convertCallback(native, folder)) {
                throw std::runtime_error("convertCallback error");
            }
            // The tree written below is the writer's m_ptree, so generate() must have succeeded
            // before the file is made.
            if (!writer->generate()) {
                throw std::runtime_error("generate error");
            }
            // Span texts are written as CDATA sections by the content writer itself; the post-pass only
            // touches "CDATA" elements in the markup and must succeed like every other step.
            const fs::path content = folder / "content.xml";
            CFFWriteContentXML(content, writer->m_ptree);
            if (!replaceCDATAElementName(content)) {
                throw std::runtime_error("replaceCDATAElementName error");
            }
            return true;
        });
    } catch (const fs::filesystem_error& error) {
        // File-system trouble ends the step; packing goes on with what the folder holds.
        OXMLogException(name, error);
        return false;
    }
}

bool CCFFConverter::zip()
{
    return OXMLoggedStep(OXMLogName(*this, "zip"), [this] {
        const fs::path folder = getConvertFromZAMDstPath() / "data";
        const fs::path packing = getZipDstPath();
        try {
            recreateFolder(packing);
            const fs::path package = packing / getWriteDstPath().filename();
            ZipWrittenEntries written;
            const int result = ZipForCFF(folder.c_str(), package.c_str(), nullptr, nullptr, &written);
            if (result != 0) {
                // Saved at once, since formatting the message may allocate or call the library and
                // so overwrite errno.
                const int error = errno;
                ZipRaisePackingFailure(result, error, message("Zip() returns invalid %1%", result));
            }
            // The list of written entries is moved into the check, which can then be called after
            // this method has returned.
            setPackageCheck([written = std::move(written)](
                                const path& package) { return ZipCheckWritten(package.c_str(), written); });
        } catch (const std::exception&) {
            boost::system::error_code ignored;
            // The overload with an error code does not raise, so a failed clean-up cannot replace
            // the packing error that is rethrown next.
            fs::remove_all(packing, ignored);
            throw;
        }
        return true;
    });
}

bool CCFFConverter::replaceCDATAElementName(const fs::path& file)
{
    try {
        std::string text;
        {
            // The inner block closes the input before the same file is opened again and truncated
            // for writing.
            fs::ifstream stream(file, std::ios::binary);
            if (!stream) {
                throw std::runtime_error(message("readfile not found:%1%", file));
            }
            text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        text = CFFReplaceCDATAElements(text);
        fs::ofstream stream(file, std::ios::binary | std::ios::trunc);
        if (!stream) {
            throw std::runtime_error(message("writefile not found:%1%", file));
        }
        stream << text;
        // Buffered text may fail to reach the disk only at this point. Without the flush, the test
        // below could pass and the error would be lost when the destructor closes the file.
        stream.flush();
        if (!stream) {
            throw std::runtime_error(message("writefile not found:%1%", file));
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, "replaceCDATAElementName"), error);
        return false;
    }
}

// Factories

std::unique_ptr<CXMLFactoryScope> CCFFConverter::installFactories(
    std::unique_ptr<CXMLReaderFactory> reader, std::unique_ptr<CXMLWriterFactory> writer)
{
    // An overridden create method may return null; checking both before the scope is made means no
    // half-installed pair.
    if (!reader || !writer) {
        throw std::runtime_error("createDocument error");
    }
    clearQueues();
    return std::make_unique<CXMLFactoryScope>(std::move(reader), std::move(writer), this);
}

void CCFFConverter::clearQueues()
{
    m_copyFiles.clear();
    m_fileCreators.clear();
}

std::unique_ptr<CXMLReaderFactory> CCFFConverter::createIWBReaderFactory()
{
    return std::make_unique<CCFFReaderFactory>();
}

std::unique_ptr<CXMLWriterFactory> CCFFConverter::createNativeWriterFactory()
{
    // The conversion looks for this very type: with it, pages are streamed as they convert, and
    // with an unrelated writer factory the document is written in one go.
    return std::make_unique<CNativeWriterFactory>();
}

std::unique_ptr<CXMLReaderFactory> CCFFConverter::createNativeReaderFactory()
{
    return std::make_unique<CNativeReaderFactory>();
}

std::unique_ptr<CXMLWriterFactory> CCFFConverter::createIWBWriterFactory()
{
    return std::make_unique<CCFFWriterFactory>();
}

void CCFFRegisterConverter()
{
    COXMConverterTable::registerConverterClass<CCFFConverter>(".iwb");
}
