#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <boost/filesystem/path.hpp>

class CBaseConverter;

// The door from the application into the conversion core. It imports a file into the native document
// folder ("data" in the tools object's working folder) or exports that folder into a file, with the
// converter registered for the file's extension (COXMConverterTable). read and write check their inputs on
// the caller's thread and run the conversion on a thread the engine owns; the outcome reaches the installed
// tools object's callback on the process's result thread (OXMAsyncCallback), addressed to the receiver
// installed when the conversion started: 0 success, 4 an import whose zip data could not be inflated
// ("Z_DATA_ERROR": a wrong or missing password), 5 any other failure, 6 an export that failed for lack of
// space (a write in the working folder or at the target answered ENOSPC or EDQUOT), 7 an export refused where it
// writes (the target's folder or the working folder answered EACCES, EPERM or EROFS). A failed check is
// reported after 100 ms, the outcome of a conversion that ran at once.
//
// Only one conversion runs in the process at a time, since the converters share the working folders and
// the current reader and writer factories: a read or write started while another one runs is refused with
// code 5. A running conversion works on a copy of the engine's paths, so the engine may be changed
// meanwhile; destroying the engine waits until its conversion has ended (its result is still delivered).
class COXMEngine {
public:
    using path = boost::filesystem::path;

    // The result of an export that ran out of space on a disk or in the user's quota.
    static constexpr std::int32_t kResultNoSpace = 6;
    // The result of an export that the file system refused: no permission, or a read-only file system.
    static constexpr std::int32_t kResultNotWritable = 7;

    // Switches the conversion core's logging off for the whole process.
    COXMEngine();
    COXMEngine(const COXMEngine&) = delete;
    COXMEngine& operator=(const COXMEngine&) = delete;
    virtual ~COXMEngine();

    // The native document folder: working folder / "data", fixed once a valid tools object gave it; empty
    // before that.
    path getDataPath();
    void setReadSrcPath(const path& value);
    void setReadSrcPassword(std::string value);
    void setWriteDstPath(const path& value);

    // Start an import of the read source into the native folder, or an export of the native folder to the
    // write target. Neither fails towards its caller; the result comes through the callback.
    void read();
    void write();
    // The conversion bodies, run synchronously on the calling thread; they report through the callback as
    // well and answer whether the conversion succeeded.
    bool readProcess();
    bool writeProcess();

    // The converter registered for the extension of the file name; raises "invalid file extention %1%".
    std::unique_ptr<CBaseConverter> createConverter(const path& fileName);

    // One step of a converter, synchronously and without a callback; false on any failure.
    bool unzip();
    bool convertToZAM();
    bool convertFromZAM();
    bool zip();

private:
    void start(const std::string& operation, bool forImport);
    void joinConversion();
    bool runStep(const std::string& operation, bool forImport, bool (CBaseConverter::*step)());
    bool runNow(const std::string& operation, bool forImport);

    path m_dataPath;
    path m_readSrcPath;
    path m_writeDstPath;
    std::string m_readSrcPassword;
    // The conversion thread of the last read or write, joined before the next one starts and when the
    // engine goes.
    std::thread m_conversion;
};
