/*
 * Converts one package by running the shared conversion engine over a private working folder and
 * copying the finished result to its destination. convert() sets the order: check the source,
 * register the converters, install a tools object, let the engine read and then write, and hand
 * the file to placeAt(). The engine reports each step through a callback, which TarnbyTools turns
 * into a blocking next(). Each failure becomes a negative code that travels back unchanged through
 * convertDZV().
 */
#include "outside/tarnby/CDZVConverter1to2.h"

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"

#include "platform/foundation/WorkingDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Callers receive these numbers as they are, so they must agree with the list in the header. None
// is 0, which checkSource() uses for a source that passed.
constexpr std::int32_t kConverted = 1;
constexpr std::int32_t kSourcePermission = -102;
constexpr std::int32_t kNotAPackage = -201;
constexpr std::int32_t kConversionFailed = -202;
constexpr std::int32_t kPasswordMissing = -203;
constexpr std::int32_t kPasswordWrong = -204;
constexpr std::int32_t kSourceUnreachable = -301;
constexpr std::int32_t kDestinationPermission = -302;
constexpr std::int32_t kDestinationUnwritable = -303;

// The engine's result codes.
constexpr std::int32_t kEngineSuccess = 0;
constexpr std::int32_t kEngineZipDataError = 4;

bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM;
}

// The engine's tools object for one conversion; the engine's results arrive in it.
class TarnbyTools : public COXMToolsMac {
public:
    // The code is stored under the lock and the waiter is woken after the lock is released. A
    // result that arrives before next() is called stays in m_code and is not lost.
    static void callback(std::int32_t code, OXMCallbackParams /*params*/, void* userRef)
    {
        auto* tools = static_cast<TarnbyTools*>(userRef);
        {
            std::lock_guard lock(tools->m_mutex);
            tools->m_code = code;
        }
        tools->m_arrived.notify_all();
    }

    // The next result of the engine.
    std::int32_t next()
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_code.has_value(); });
        // Taking the code empties the slot, so the wait for the write step cannot be answered by
        // the result of the read step.
        return *std::exchange(m_code, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::optional<std::int32_t> m_code;
};

// Installs the tools object for its lifetime; the one installed before comes back afterwards.
class ToolsInstallation {
public:
    explicit ToolsInstallation(std::shared_ptr<COXMTools> tools) : m_previous(COXMTools::sharedTool())
    {
        // The previous tools object was saved in the initializer list, before this call replaces
        // it.
        COXMTools::initTool(std::move(tools));
    }
    ~ToolsInstallation() { COXMTools::initTool(m_previous); }
    ToolsInstallation(const ToolsInstallation&) = delete;
    ToolsInstallation& operator=(const ToolsInstallation&) = delete;

private:
    std::shared_ptr<COXMTools> m_previous;
};

// -301 or -102 when the source cannot be opened as a file, -201 when it is no zip package; 0 otherwise.
std::int32_t checkSource(const fs::path& source)
{
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return isPermissionError(errno) ? kSourcePermission : kSourceUnreachable;
    struct stat status {};
    char magic[4] = {};
    // Opening a directory for reading can succeed, so the file type is checked on the open
    // descriptor. A directory ends as -301.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // The four bytes start a zip local file header. An archive without entries starts differently
    // and is refused here as -201.
    const bool zip = regular && ::read(fd, magic, sizeof magic) == sizeof magic && magic[0] == 'P' && magic[1] == 'K' &&
        magic[2] == 3 && magic[3] == 4;
    ::close(fd);
    if (!regular)
        return kSourceUnreachable;
    return zip ? 0 : kNotAPackage;
}

// Whether the package holds a page: an ".svg" entry at its top level.
bool hasPage(const fs::path& package)
{
    unzFile file = unzOpen64(package.c_str());
    if (!file)
        return false;
    bool found = false;
    // A match ends the walk, as does the end of the entry list or an entry whose information
    // cannot be read.
    for (int status = unzGoToFirstFile(file); status == UNZ_OK && !found; status = unzGoToNextFile(file)) {
        char name[1024] = {};
        // One byte less than the buffer is offered, so a name that fills it still ends in the zero
        // set above.
        if (unzGetCurrentFileInfo64(file, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        const std::string entry(name);
        // "page1.svg" counts; "images/page1.svg", a bare ".svg" and "PAGE.SVG" do not.
        found =
            entry.find('/') == std::string::npos && entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".svg") == 0;
    }
    unzClose(file);
    return found;
}

// Copies the written package to the destination, which it never replaces.
std::int32_t placeAt(const fs::path& written, const fs::path& destination)
{
    // The package is opened before the destination is created, so a missing package leaves no
    // empty file behind.
    std::ifstream in(written, std::ios::binary);
    if (!in)
        return kConversionFailed;
    // O_EXCL makes creation fail when the name exists, which then answers -303.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return isPermissionError(errno) || errno == EROFS ? kDestinationPermission : kDestinationUnwritable;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    while (ok && in) {
        // The last read usually comes up short and ends the outer loop, but gcount() still tells
        // how much to write: 70000 bytes arrive as 65536 and then 4464.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize left = in.gcount();
        const char* at = buffer.data();
        while (ok && left > 0) {
            // write() may take fewer bytes than offered, so the inner loop goes on from where it
            // stopped.
            const ssize_t written = ::write(fd, at, static_cast<std::size_t>(left));
            ok = written > 0;
            at += ok ? written : 0;
            left -= ok ? written : 0;
        }
    }
    // close() stands first so that the descriptor is closed after a failed write too, and because
    // it can itself report a write error. The file removed below is the one this call created.
    ok = ::close(fd) == 0 && ok && !in.bad();
    if (!ok) {
        ::unlink(destination.c_str());
        return kDestinationUnwritable;
    }
    return kConverted;
}

std::int32_t convert(const fs::path& source, const fs::path& destination, const std::string& password)
{
    if (const std::int32_t sourceCheck = checkSource(source))
        return sourceCheck;
    if (!hasPage(source))
        return kNotAPackage;
    // Registration happens once per process, however many conversions run.
    static std::once_flag registered;
    std::call_once(registered, [] {
        CDZVRegisterConverter();
        CDZV2RegisterConverter();
    });

    // A folder of its own inside the process's folder, gone when the conversion ends.
    const std::optional<platform::ConversionDirectory> work = platform::ConversionDirectory::make("tarnby", nullptr);
    if (!work)
        return kConversionFailed;
    // Locals are destroyed in reverse order: the engine goes first, then the previous tools object
    // is put back, and the working folder goes last. Keep the declarations in this order, since
    // the engine's callback uses the raw pointer given to setUserRef().
    auto tools = std::make_shared<TarnbyTools>();
    tools->setWorkingPath(work->path().string());
    tools->setCallback(&TarnbyTools::callback);
    tools->setUserRef(tools.get());
    tools->setAppName("Tarnby");
    const ToolsInstallation installation(tools);

    COXMEngine engine;
    engine.setReadSrcPath(source.string());
    engine.setReadSrcPassword(password);
    engine.readProcess();
    const std::int32_t read = tools->next();
    // The source has already passed as a zip package with a page, so this code is taken to concern
    // the password.
    if (read == kEngineZipDataError)
        return password.empty() ? kPasswordMissing : kPasswordWrong;
    if (read != kEngineSuccess)
        return kConversionFailed;

    // The engine writes inside the working folder, so a failed write step never touches the
    // destination.
    const fs::path written = work->path() / "package.dzv2";
    engine.setWriteDstPath(written.string());
    engine.writeProcess();
    if (tools->next() != kEngineSuccess)
        return kConversionFailed;
    return placeAt(written, destination);
}

} // namespace

CDZVConverter1to2::CDZVConverter1to2() = default;

CDZVConverter1to2::~CDZVConverter1to2() = default;

std::int32_t CDZVConverter1to2::convertDZV(fs::path source, fs::path destination, std::string password)
{
    std::int32_t status = kConversionFailed;
    try {
        // Exceptions from the engine, the file system or memory allocation all end as -202.
        status = convert(source, destination, password);
    } catch (...) {
        status = kConversionFailed;
    }
    // The password leaves no copy behind.
    std::fill(password.begin(), password.end(), '\0');
    return status;
}
