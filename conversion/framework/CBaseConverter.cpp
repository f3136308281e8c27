/*
 * Drives an import or an export as a chain of logged steps in which the first false answer or
 * exception ends the run. Both directions work in two subfolders of the working folder: reading
 * unpacks into the first and moves the native build out of the second, while writing builds in the
 * first and packs into the second. The base unpack, convert and pack steps answer false, so a
 * derived converter has to supply them. Converters queue copies and file creators, which
 * runFileQueues works off, copies first. The last write step replaces the target through a copy
 * staged beside it, and a guard object removes both subfolders however the run ends.
 */
#include "conversion/framework/CBaseConverter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "base/FileReplacement.h"

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/OXMFileUtility.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMRectUtility.h"
#include "conversion/framework/OXMStringUtility.h"

namespace fs = boost::filesystem;

namespace {

const char* const kProcess1 = "process1";
const char* const kProcess2 = "process2";

std::mutex gStagedPackageHookMutex;
std::function<void(const fs::path&)> gStagedPackageHook;

// Copies the hook under the lock and calls it after the lock is released. A hook may therefore
// call setStagedPackageHook itself without a deadlock.
void runStagedPackageHook(const fs::path& package)
{
    std::function<void(const fs::path&)> hook;
    {
        std::lock_guard<std::mutex> lock(gStagedPackageHookMutex);
        hook = gStagedPackageHook;
    }
    if (hook) {
        hook(package);
    }
}

// Replaces the target with a copy of the package (base::FileReplacement): the target is either the old file or
// the complete new one, and a target that is a symbolic link is replaced where it points. The copy beside the
// target is read back with the check before it takes the target's place; when it differs the target stays.
void replaceFileAtomically(const fs::path& package, const fs::path& target, const CBaseConverter::PackageCheck& check)
{
    // symlink_status does not follow links, so a package that is a link or a folder is refused in
    // the same way as a missing one.
    if (fs::symlink_status(package).type() != fs::regular_file) {
        throw std::runtime_error("package missing: " + package.string());
    }
    std::error_code error;
    std::optional<base::FileReplacement> replacement = base::FileReplacement::begin(target.string(), &error);
    if (replacement) {
        error = replacement->writeContentsOf(package.string());
    }
    if (error) {
        // The system's error goes with it: a full disk is reported as such.
        throw std::system_error(error, "cannot replace " + target.string());
    }
    const fs::path staged = replacement->temporaryPath().string();
    // The hook runs before the check, so the check sees whatever the hook did to the staged copy.
    runStagedPackageHook(staged);
    if (check) {
        if (const std::string difference = check(staged); !difference.empty()) {
            throw std::runtime_error("package differs from what was packed: " + difference);
        }
    }
    // Only commit puts the copy in the target's place. Every throw above leaves this function
    // before that point.
    if ((error = replacement->commit())) {
        throw std::system_error(error, "cannot replace " + target.string());
    }
}

// Removes "process1" and "process2" when a pipeline ends, by return or by error: what they hold (an unpacked
// package, a build in between, perhaps decrypted pages) is of no use afterwards.
class WorkingFoldersCleanup {
public:
    // Keeps a reference, so the converter must outlive the guard. The pipelines create it as a
    // local variable of the converter's own method.
    explicit WorkingFoldersCleanup(const CBaseConverter& converter) : m_converter(converter) {}
    WorkingFoldersCleanup(const WorkingFoldersCleanup&) = delete;
    WorkingFoldersCleanup& operator=(const WorkingFoldersCleanup&) = delete;
    ~WorkingFoldersCleanup()
    {
        // The folder getters raise when there is no working folder. An exception that left this
        // destructor would terminate the program, so it is logged here instead.
        try {
            for (const auto& folder : {m_converter.getUnzipDstPath(), m_converter.getConvertToZAMDstPath()}) {
                // With an error code remove_all does not throw for a file it cannot delete, so
                // trouble in the first folder does not keep the second from being removed.
                boost::system::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } catch (const std::exception& error) {
            OXMLogException(OXMLogName(m_converter, "emptyWorkingFolders"), error);
        }
    }

private:
    const CBaseConverter& m_converter;
};

} // namespace

CBaseConverter::CBaseConverter()
{
    OXMLogInfo(OXMLogName(*this, "CBaseConverter"));
}

CBaseConverter::~CBaseConverter()
{
    OXMLogInfo(OXMLogName(*this, "~CBaseConverter"));
}

fs::path CBaseConverter::workingPath() const
{
    fs::path working = OXMToolsGetWorkingPath();
    if (working.empty()) {
        throw std::runtime_error("no working folder");
    }
    return working;
}

// Pipelines

bool CBaseConverter::readProcess()
{
    // Declared before the steps run, so it is destroyed after them. readTeardown has then already
    // moved the build out of "process2".
    const WorkingFoldersCleanup cleanup {*this};
    return OXMLoggedStep(OXMLogName(*this, "readProcess"),
        [this] { return readSetup() && unzip() && convertToZAM() && readTeardown(); });
}

bool CBaseConverter::writeProcess()
{
    // The package lies in "process2" until writeTeardown has staged it, so the cleanup must not
    // run before the last step is over.
    const WorkingFoldersCleanup cleanup {*this};
    // A step that answers false ends the export before the target is touched.
    return OXMLoggedStep(OXMLogName(*this, "writeProcess"),
        [this] { return writeSetup() && convertFromZAM() && zip() && writeTeardown(); });
}

// Empties the working folder but keeps the folder itself, and drops copies and creators queued by
// an earlier run, so that a second read with the same converter does not repeat them.
bool CBaseConverter::readSetup()
{
    return OXMLoggedStep(OXMLogName(*this, "readSetup"), [this] {
        const fs::path working = workingPath();
        if (fs::exists(working)) {
            for (const auto& entry : fs::directory_iterator(working)) {
                fs::remove_all(entry.path());
            }
        }
        fs::create_directories(working);
        m_copyFiles.clear();
        m_fileCreators.clear();
        return true;
    });
}

// This default answers false, so readProcess stops here and answers false unless a derived class
// overrides the step.
bool CBaseConverter::unzip()
{
    return OXMLoggedStep(OXMLogName(*this, "unzip"), [] { return false; });
}

bool CBaseConverter::convertToZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertToZAM"), [] { return false; });
}

bool CBaseConverter::readTeardown()
{
    return OXMLoggedStep(OXMLogName(*this, "readTeardown"), [this] {
        // Tested before anything is removed or created, because the path is handed to remove_all
        // below.
        if (m_readDstPath.empty()) {
            throw std::runtime_error("invalid readDstPath");
        }
        const fs::path built = workingPath() / kProcess2;
        // The old destination goes as a whole, so files of an earlier read do not mix with the new
        // ones.
        if (fs::exists(m_readDstPath)) {
            fs::remove_all(m_readDstPath);
        }
        fs::create_directories(m_readDstPath);
        // Iterating a folder that does not exist raises, so convertToZAM must have made "process2"
        // even for an empty result.
        for (const auto& entry : fs::directory_iterator(built)) {
            // The working folders are emptied when the pipeline ends: their files move instead of being copied.
            OXMRecursiveMove(entry.path(), m_readDstPath / entry.path().filename());
        }
        return true;
    });
}

bool CBaseConverter::writeSetup()
{
    return OXMLoggedStep(OXMLogName(*this, "writeSetup"), [this] {
        const std::string source = m_writeSrcPath.string();
        const fs::path working = workingPath();
        if (fs::exists(working)) {
            for (const auto& entry : fs::directory_iterator(working)) {
                // Entries that lie on the write source's path (the native folder "data") stay.
                if (source.find((working / entry.path().filename()).string()) == std::string::npos) {
                    fs::remove_all(entry.path());
                }
            }
        }
        return true;
    });
}

bool CBaseConverter::convertFromZAM()
{
    return OXMLoggedStep(OXMLogName(*this, "convertFromZAM"), [] { return false; });
}

// Besides packing, an override must leave the package in "process2" under the target's file name,
// because writeTeardown looks for it there.
bool CBaseConverter::zip()
{
    return OXMLoggedStep(OXMLogName(*this, "zip"), [] { return false; });
}

bool CBaseConverter::writeTeardown()
{
    return OXMLoggedStep(OXMLogName(*this, "writeTeardown"), [this] {
        if (m_writeDstPath.empty()) {
            throw std::runtime_error("invalid writeDstPath");
        }
        // For a target /out/a.x the package is expected at "process2"/a.x. The check is whatever
        // setPackageCheck last stored, and it stays in force for later runs of this converter.
        replaceFileAtomically(getZipDstPath() / m_writeDstPath.filename(), m_writeDstPath, m_packageCheck);
        return true;
    });
}

void CBaseConverter::setPackageCheck(PackageCheck check)
{
    m_packageCheck = std::move(check);
}

// The hook is one for the whole process, not one for each converter, hence the mutex.
void CBaseConverter::setStagedPackageHook(std::function<void(const path& package)> hook)
{
    std::lock_guard<std::mutex> lock(gStagedPackageHookMutex);
    gStagedPackageHook = std::move(hook);
}

// Queues

bool CBaseConverter::convertCallback(const path& sourceBase, const path& destinationBase)
{
    // Copies land relative to destinationBase, whereas the creators' files go into its "images"
    // folder.
    return runFileQueues(OXMLogName(*this, "convertCallback"), sourceBase, destinationBase, destinationBase / "images");
}

bool CBaseConverter::runFileQueues(
    const std::string& logName, const path& sourceBase, const path& destinationBase, const path& creatorFolder)
{
    return OXMLoggedStep(logName, [&] {
        for (const auto& [source, destination] : m_copyFiles) {
            const auto from = confinedJoin(sourceBase, source);
            const auto to = confinedJoin(destinationBase, destination);
            // A refused copy is logged and the queue goes on, and a missing source counts as done
            // and is not logged. An exception from the file system still ends the run.
            if (!from || !to || !copyRegularFile(*from, *to, true)) {
                OXMLogError(logName + " refused copy:" + source + " -> " + destination);
            }
        }
        // Never more threads than creators: 8 allowed and 3 queued gives 3. With one creator or
        // none the serial branch is taken, which for an empty queue does nothing and answers true.
        const std::size_t atOnce = std::min(OXMToolsConcurrentFileCreations(), m_fileCreators.size());
        if (atOnce <= 1) {
            for (const auto& creator : m_fileCreators) {
                // The creator's file lies directly in creatorFolder.
                if (!creator->createWithoutImageFolder(sourceBase, creatorFolder)) {
                    throw std::runtime_error("file create error");
                }
            }
            return true;
        }
        makeFilesSideBySide(sourceBase, creatorFolder, atOnce);
        return true;
    });
}

// Works in three phases: prepare on the calling thread, make on several threads, report on the
// calling thread again. Only make has to tolerate other creators running at the same time.
void CBaseConverter::makeFilesSideBySide(const path& sourceBase, const path& creatorFolder, std::size_t atOnce)
{
    // Names and setups in queue order: each creator takes the first name free after the ones before it.
    std::vector<path> files;
    files.reserve(m_fileCreators.size());
    for (const auto& creator : m_fileCreators) {
        // A creator that cannot prepare ends the conversion before any thread has started.
        std::optional<path> file = creator->prepareWithoutImageFolder(sourceBase, creatorFolder);
        if (!file) {
            throw std::runtime_error("file create error");
        }
        files.push_back(std::move(*file));
    }
    // The files are made side by side, each creator's by one thread.
    std::vector<char> made(m_fileCreators.size(), 0);
    // The shared counter hands out the work, and the atomic increment gives each index to exactly
    // one thread. With 3 creators and 2 threads, indexes 0 to 2 go to whichever thread asks next;
    // each thread then draws 3 or 4 and stops.
    std::atomic<std::size_t> next {0};
    const auto work = [&] {
        for (std::size_t index = next++; index < m_fileCreators.size(); index = next++) {
            try {
                // Threads write different elements of made without a lock. This works because the
                // elements are separate chars; a std::vector<bool> would pack several into one
                // byte and make the writes race.
                made[index] = m_fileCreators[index]->make(files[index]) ? 1 : 0;
            } catch (...) {
                made[index] = 0;
            }
        }
    };
    {
        // The jthreads join when this block ends, so every result is written before the loop below
        // reads made.
        std::vector<std::jthread> helpers;
        // Counting starts at 1 because the calling thread works too: for atOnce 4 there are 3
        // helpers.
        for (std::size_t count = 1; count < atOnce; ++count) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // When the system gives no further thread, the work goes on with those already
                // running; the calling thread alone would still finish the queue.
                break;
            }
        }
        work();
    }
    // The delegates hear of their files in queue order; the first failure ends the conversion.
    for (std::size_t index = 0; index < m_fileCreators.size(); ++index) {
        // A creator whose file failed is not asked to report, but those before it in the queue
        // have already reported.
        if (!made[index] || !m_fileCreators[index]->report()) {
            throw std::runtime_error("file create error");
        }
    }
}

bool CBaseConverter::copyFile(const path& from, const path& to)
{
    try {
        // Parent folders are not made here, so copying a regular file into a missing folder
        // raises. The exception is logged and passed on unchanged.
        return copyRegularFile(from, to, false);
    } catch (const std::exception& error) {
        OXMLogException("copyFile()", error);
        throw;
    }
}

bool CBaseConverter::copyRegularFile(const path& from, const path& to, bool createParents)
{
    boost::system::error_code ignored;
    // A link as the source is not followed and counts as not regular, so nothing is copied and the
    // answer is true.
    if (fs::symlink_status(from, ignored).type() != fs::regular_file) {
        return true;
    }
    const auto target = fs::symlink_status(to, ignored);
    // Overwriting through a link would change the file it points to, possibly outside the
    // destination folder, so a link is refused even when it dangles.
    if (target.type() == fs::symlink_file) {
        return false;
    }
    // equivalent compares the files themselves, not their paths, so another spelling of the path
    // or a hard link to the source is also recognised as the same file.
    if (fs::exists(target) && fs::equivalent(from, to)) {
        return false;
    }
    if (createParents && !fs::exists(to.parent_path())) {
        fs::create_directories(to.parent_path());
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return true;
}

void CBaseConverter::addCopyFile(const std::string& source, const std::string& destination)
{
    // The names are stored as given; whether they stay inside their folders is decided only when
    // runFileQueues joins them with the base folders.
    m_copyFiles.emplace_back(source, destination);
}

void CBaseConverter::addFileCreator(std::shared_ptr<CFileCreator> creator)
{
    // Null creators are dropped here, which lets the queue loops dereference each entry without a
    // test.
    if (creator) {
        m_fileCreators.push_back(std::move(creator));
    }
}

// Picture copies

bool CBaseConverter::copyImageToZAM(const std::string& relativePath)
{
    const fs::path working = workingPath();
    const fs::path images = working / kProcess2 / "images";
    // "media/a.png" is read from "process1/media/a.png" and written to
    // "process2/images/media/a.png". Only "images" is made here, so a subfolder such as "media"
    // must already exist there.
    return copyPicture("copyImageToZAM", working / kProcess1, images, {images}, relativePath);
}

bool CBaseConverter::copyImageFromZAM(const std::string& relativePath)
{
    const fs::path data = workingPath() / kProcess1 / "data";
    // The reference is relative to "data", not to "images": "images/a.png" lands in
    // "process1/data/images/a.png", which is why both folders are made.
    return copyPicture("copyImageFromZAM", m_writeSrcPath, data, {data, data / "images"}, relativePath);
}

bool CBaseConverter::copyPicture(const char* operation, const path& sourceBase, const path& destinationBase,
    std::initializer_list<path> folders, const std::string& relativePath)
{
    const auto from = confinedJoin(sourceBase, relativePath);
    const auto to = confinedJoin(destinationBase, relativePath);
    // Both paths are settled before any folder is made, so a refused reference leaves nothing
    // behind on disk.
    if (!from || !to) {
        OXMLogError(OXMLogName(*this, operation) + " refused:" + relativePath);
        return false;
    }
    for (const auto& folder : folders) {
        // create_directories also answers false when the folder already exists, so existence has
        // to be tested first.
        if (!fs::exists(folder) && !fs::create_directories(folder)) {
            return false;
        }
    }
    // True does not prove that a picture was copied: a missing source also answers true.
    return copyFile(*from, *to);
}

// Accessors

fs::path CBaseConverter::getReadSrcPath() const
{
    return m_readSrcPath;
}
void CBaseConverter::setReadSrcPath(const path& value)
{
    m_readSrcPath = value;
}
fs::path CBaseConverter::getReadDstPath() const
{
    return m_readDstPath;
}
void CBaseConverter::setReadDstPath(const path& value)
{
    m_readDstPath = value;
}
fs::path CBaseConverter::getWriteSrcPath() const
{
    return m_writeSrcPath;
}
void CBaseConverter::setWriteSrcPath(const path& value)
{
    m_writeSrcPath = value;
}
fs::path CBaseConverter::getWriteDstPath() const
{
    return m_writeDstPath;
}
void CBaseConverter::setWriteDstPath(const path& value)
{
    m_writeDstPath = value;
}
std::string CBaseConverter::getReadSrcPassword() const
{
    return m_readSrcPassword;
}
void CBaseConverter::setReadSrcPassword(std::string value)
{
    m_readSrcPassword = std::move(value);
}
std::string CBaseConverter::getPageWidth() const
{
    return m_pageWidth;
}
void CBaseConverter::setPageWidth(std::string value)
{
    m_pageWidth = std::move(value);
}
std::string CBaseConverter::getPageHeight() const
{
    return m_pageHeight;
}
void CBaseConverter::setPageHeight(std::string value)
{
    m_pageHeight = std::move(value);
}

fs::path CBaseConverter::getUnzipDstPath() const
{
    // The path is put together anew on each call, so it follows a change of the working folder,
    // and like the three getters below it raises when there is none.
    return workingPath() / kProcess1;
}
fs::path CBaseConverter::getConvertFromZAMDstPath() const
{
    return workingPath() / kProcess1;
}
fs::path CBaseConverter::getConvertToZAMDstPath() const
{
    return workingPath() / kProcess2;
}
fs::path CBaseConverter::getZipDstPath() const
{
    return workingPath() / kProcess2;
}

// Twins of the free helpers

std::string CBaseConverter::convertHexValue(std::int32_t value)
{
    // The leading :: is needed in this and the following methods: without it the name would find
    // the member itself, and the call would recurse without end.
    return ::convertHexValue(value);
}
std::vector<std::string> CBaseConverter::splitWithSeparator(const std::string& text, const std::string& separator)
{
    return ::splitWithSeparator(text, separator);
}
std::string CBaseConverter::convertPointForZAM(const std::string& text)
{
    return ::convertPointForZAM(text);
}
std::string CBaseConverter::convertPointForZAM(const std::vector<std::string>& items)
{
    return ::convertPointForZAM(items);
}
std::vector<std::string> CBaseConverter::convertPointList(const std::string& text, const std::string& separator)
{
    return ::convertPointList(text, separator);
}
std::string CBaseConverter::eraseSuffixString(const std::string& text, const std::string& suffix)
{
    return ::eraseSuffixString(text, suffix);
}
std::string CBaseConverter::erasePrefixString(const std::string& text, const std::string& prefix)
{
    return ::erasePrefixString(text, prefix);
}
// The only virtual one among these forwarding methods. An override changes calls made through the
// converter, not calls to the free function.
bool CBaseConverter::convertRectWithPoints(const std::string& points, OXMNumberMap& rect)
{
    return ::convertRectWithPoints(points, rect);
}
OXMAttrMap CBaseConverter::zeroRect()
{
    return ::zeroRect();
}
bool CBaseConverter::isZeroRect(OXMAttrMap& rect)
{
    return ::isZeroRect(rect);
}
OXMAttrMap CBaseConverter::unionRect(OXMAttrMap& a, OXMAttrMap& b)
{
    return ::unionRect(a, b);
}
std::string CBaseConverter::convertEllipseX(const std::string& radius, const std::string& center)
{
    return ::convertEllipseX(radius, center);
}
std::string CBaseConverter::convertEllipseY(const std::string& radius, const std::string& center)
{
    return ::convertEllipseY(radius, center);
}
std::string CBaseConverter::convertEllipseWidth(const std::string& radius)
{
    return ::convertEllipseWidth(radius);
}
std::string CBaseConverter::convertEllipseHeight(const std::string& radius)
{
    return ::convertEllipseHeight(radius);
}
