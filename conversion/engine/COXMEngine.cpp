/*
 * Runs imports and exports between a file and the native data folder, on a thread of the engine or
 * on the caller's. start checks the inputs, takes the process-wide gate and gives the thread a
 * copied job; runNow takes the gate without those checks and stays on the calling thread. Both end
 * in runConversion, which runs the converter, opens the gate and then posts the result code.
 * runStep performs a single converter step under the same gate and answers only through its return
 * value.
 */
#include "conversion/engine/COXMEngine.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/system/system_error.hpp>

#include "base/WriteFailure.h"

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"

namespace fs = boost::filesystem;

namespace {

constexpr std::int32_t kResultSuccess = 0;
constexpr std::int32_t kResultZipDataError = 4;
constexpr std::int32_t kResultFailure = 5;
constexpr std::int32_t kResultNoSpace = COXMEngine::kResultNoSpace;
constexpr std::uint64_t kCheckFailureDelay = 100;

std::string engineName(const std::string& operation)
{
    return OXMFormat("%1%::%2%()", "COXMEngine", operation);
}

// The one conversion of the process: a ticket holds the gate until it is left or goes.
std::atomic<bool> gConversionRunning {false};

// Owns the gate and can only be moved. Moving empties the source, so just one ticket opens the
// gate again, also when an exception ends its scope.
class ConversionTicket {
public:
    // Raises when another conversion holds the gate.
    static ConversionTicket enter()
    {
        bool expected = false;
        // Test and set happen in one atomic step, so of two callers arriving together only one
        // gets in.
        if (!gConversionRunning.compare_exchange_strong(expected, true)) {
            throw std::runtime_error("another conversion is running");
        }
        return ConversionTicket();
    }
    ConversionTicket(ConversionTicket&& other) noexcept : m_held(std::exchange(other.m_held, false)) {}
    ConversionTicket& operator=(ConversionTicket&&) = delete;
    ~ConversionTicket() { leave(); }

    void leave()
    {
        // Clearing the flag first makes a second call, such as the destructor's after an early
        // leave, do nothing; another store could open a gate that the next conversion already
        // holds.
        if (std::exchange(m_held, false)) {
            gConversionRunning.store(false);
        }
    }

private:
    ConversionTicket() = default;
    bool m_held = true;
};

// What one conversion needs, copied from the engine when it starts.
struct ConversionJob {
    bool forImport = true;
    fs::path readSrcPath;
    fs::path dataPath;
    fs::path writeDstPath;
    std::string password;
    // False for single steps, whose converter is then given no password at all.
    bool withPassword = true;
    OXMReceiverToken receiver = 0;
};

std::unique_ptr<CBaseConverter> converterFor(const fs::path& fileName)
{
    // The extension keeps its dot, as the table's keys do: "page.dzv2" looks up ".dzv2".
    const fs::path extension = fileName.extension();
    std::unique_ptr<CBaseConverter> converter = COXMConverterTable::createConverter(extension.string());
    if (!converter) {
        throw std::runtime_error(OXMFormat("invalid file extention %1%", extension));
    }
    return converter;
}

// The outside file picks the converter, the source for an import and the target for an export. The
// data folder is accordingly the destination of the one and the source of the other.
std::unique_ptr<CBaseConverter> preparedConverter(const ConversionJob& job)
{
    if (job.forImport) {
        std::unique_ptr<CBaseConverter> converter = converterFor(job.readSrcPath.filename());
        converter->setReadSrcPath(job.readSrcPath);
        converter->setReadDstPath(job.dataPath);
        if (job.withPassword) {
            converter->setReadSrcPassword(job.password);
        }
        return converter;
    }
    std::unique_ptr<CBaseConverter> converter = converterFor(job.writeDstPath.filename());
    converter->setWriteSrcPath(job.dataPath);
    converter->setWriteDstPath(job.writeDstPath);
    return converter;
}

// What the system's answer inside the error tells of a failed write: a full disk or quota, a place that may not
// be written to, or nothing of the kind.
base::WriteFailure writeFailureOf(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        return base::writeFailureOf(system->code());
    }
    if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error)) {
        // Boost's errors are handled apart from the standard ones. The code is first mapped to its
        // portable condition, because only values of the generic category are errno numbers; a
        // value of another category could match an errno by accident.
        const boost::system::error_condition condition = system->code().default_error_condition();
        return condition.category() == boost::system::generic_category() ? base::writeFailureOfErrno(condition.value())
                                                                         : base::WriteFailure::Other;
    }
    return base::WriteFailure::Other;
}

// The result of an export that failed with the error.
std::int32_t exportFailureResult(const std::exception& error)
{
    switch (writeFailureOf(error)) {
    case base::WriteFailure::NoSpace: return kResultNoSpace;
    case base::WriteFailure::NotWritable: return COXMEngine::kResultNotWritable;
    default: return kResultFailure;
    }
}

// Runs one conversion and reports its outcome once the converter is gone and the gate is open again.
bool runConversion(const ConversionJob& job, ConversionTicket ticket)
{
    const std::string name = engineName(job.forImport ? "readProcess" : "writeProcess");
    // The tools object stays alive for the whole conversion even if it is uninstalled meanwhile.
    const std::shared_ptr<COXMTools> tools = COXMTools::sharedTool();
    bool ok = false;
    std::int32_t code = kResultFailure;
    {
        // This scope destroys the converter before the gate opens, so the next conversion never
        // overlaps with it.
        std::unique_ptr<CBaseConverter> converter;
        try {
            converter = preparedConverter(job);
            ok = job.forImport ? converter->readProcess() : converter->writeProcess();
            code = ok ? kResultSuccess : kResultFailure;
        } catch (const std::exception& error) {
            OXMLogException(name, error);
            ok = false;
            if (job.forImport) {
                // The whole message must match: exactly "Z_DATA_ERROR" gives 4, while a longer
                // text containing it gives 5.
                code = std::string(error.what()) == "Z_DATA_ERROR" ? kResultZipDataError : kResultFailure;
            } else {
                code = exportFailureResult(error);
            }
        } catch (...) {
            // Catches what does not derive from std::exception; on the engine's thread an escaping
            // exception would end the process.
            ok = false;
            code = kResultFailure;
        }
    }
    // Comes before the callback, so a receiver that starts the next conversion on receiving the
    // result is not refused because of this one.
    ticket.leave();
    OXMAsyncCallback(0, code, {}, job.receiver);
    return ok;
}

} // namespace

COXMEngine::COXMEngine()
{
    OXMSetLoggingEnabled(false);
    OXMLogInfo(engineName("COXMEngine"));
}

COXMEngine::~COXMEngine()
{
    OXMLogInfo(engineName("~COXMEngine"));
    // A std::thread destroyed while joinable terminates the process, so the conversion is waited
    // for here.
    joinConversion();
}

void COXMEngine::joinConversion()
{
    if (m_conversion.joinable()) {
        m_conversion.join();
    }
}

COXMEngine::path COXMEngine::getDataPath()
{
    // While no valid tools object or working folder is there, the path stays empty and the next
    // call tries again.
    if (m_dataPath.empty() && OXMToolsIsValidate()) {
        const path working = OXMToolsGetWorkingPath();
        if (!working.empty()) {
            m_dataPath = working / "data";
        }
    }
    return m_dataPath;
}

void COXMEngine::setReadSrcPath(const path& value)
{
    m_readSrcPath = value;
}

void COXMEngine::setReadSrcPassword(std::string value)
{
    m_readSrcPassword = std::move(value);
}

void COXMEngine::setWriteDstPath(const path& value)
{
    m_writeDstPath = value;
}

namespace {

ConversionJob jobOf(bool forImport, const fs::path& readSrc, const fs::path& data, const fs::path& writeDst,
    const std::string& password)
{
    ConversionJob job;
    job.forImport = forImport;
    job.readSrcPath = readSrc;
    job.dataPath = data;
    job.writeDstPath = writeDst;
    job.password = password;
    // The receiver is fixed together with the paths, so a receiver installed later does not get
    // this job's result.
    job.receiver = OXMToolsGetReceiverToken();
    return job;
}

} // namespace

// Everything that can fail runs inside the try, so a refused start reaches the caller as a
// callback with code 5 and not as an exception. The checks come before the gate, which a bad
// request therefore never occupies.
void COXMEngine::start(const std::string& operation, bool forImport)
{
    const std::string name = engineName(operation);
    try {
        if (forImport) {
            OXMLogInfo(OXMFormat("%1% src:%2% dst:%3%", name, m_readSrcPath, getDataPath()));
        } else {
            OXMLogInfo(OXMFormat("%1% src:%2% dst:%3%", name, getDataPath(), m_writeDstPath));
        }
        if (!OXMToolsIsValidate()) {
            throw std::runtime_error("OXMToolsIsValidate() returns invalidate.");
        }
        if (forImport) {
            boost::system::error_code ignored;
            // The status is that of a link itself, so a link counts as present even when its
            // target is gone. An error while asking does not throw but counts as not present.
            if (m_readSrcPath.empty() || !fs::exists(fs::symlink_status(m_readSrcPath, ignored))) {
                throw std::runtime_error("invalid readSrcPath");
            }
        }
        if (getDataPath().empty()) {
            throw std::runtime_error("invalid dataPath");
        }
        if (!forImport && m_writeDstPath.empty()) {
            throw std::runtime_error("invalid writeDstPath");
        }
        // The gate must be won before joining: if this engine's earlier conversion is still at
        // work, enter refuses at once, whereas join would block the caller until it ended.
        ConversionTicket ticket = ConversionTicket::enter();
        // The conversion of this engine that ran before has left the gate and only reports its result now.
        joinConversion();
        // The thread works on copies: the engine's paths may be changed while it runs.
        ConversionJob job = jobOf(forImport, m_readSrcPath, getDataPath(), m_writeDstPath, m_readSrcPassword);
        // The lambda is mutable so that the ticket can be moved on into runConversion. If the
        // thread cannot be started, the ticket goes with the lambda, the gate opens and the
        // failure is reported below.
        m_conversion = std::thread(
            [job = std::move(job), ticket = std::move(ticket)]() mutable { runConversion(job, std::move(ticket)); });
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        OXMAsyncCallback(kCheckFailureDelay, kResultFailure, {}, OXMToolsGetReceiverToken());
    }
}

void COXMEngine::read()
{
    start("read", true);
}

void COXMEngine::write()
{
    start("write", false);
}

bool COXMEngine::runNow(const std::string& operation, bool forImport)
{
    // Built before the gate is tried, because a refusal must also be sent to the job's receiver.
    const ConversionJob job = jobOf(forImport, m_readSrcPath, getDataPath(), m_writeDstPath, m_readSrcPassword);
    // Optional because the ticket is taken inside the try but has to outlive it.
    std::optional<ConversionTicket> ticket;
    try {
        ticket.emplace(ConversionTicket::enter());
    } catch (const std::exception& error) {
        OXMLogException(engineName(operation), error);
        OXMAsyncCallback(0, kResultFailure, {}, job.receiver);
        return false;
    }
    return runConversion(job, std::move(*ticket));
}

bool COXMEngine::readProcess()
{
    return runNow("readProcess", true);
}

bool COXMEngine::writeProcess()
{
    return runNow("writeProcess", false);
}

std::unique_ptr<CBaseConverter> COXMEngine::createConverter(const path& fileName)
{
    return converterFor(fileName);
}

// Builds a new converter for each call, so nothing kept in a converter object carries over from
// one step to the next.
bool COXMEngine::runStep(const std::string& operation, bool forImport, bool (CBaseConverter::*step)())
{
    const std::string name = engineName(operation);
    OXMLogStart(name);
    bool ok = false;
    try {
        // Declared before the converter and so destroyed after it: the gate opens only once the
        // converter is gone.
        ConversionTicket ticket = ConversionTicket::enter();
        ConversionJob job = jobOf(forImport, m_readSrcPath, getDataPath(), m_writeDstPath, {});
        job.withPassword = false;
        std::unique_ptr<CBaseConverter> converter = preparedConverter(job);
        ok = ((*converter).*step)();
    } catch (const std::exception& error) {
        OXMLogException(name, error);
        return false;
    }
    OXMLogEnded(name, ok);
    return ok;
}

bool COXMEngine::unzip()
{
    return runStep("unzip", true, &CBaseConverter::unzip);
}

bool COXMEngine::convertToZAM()
{
    return runStep("convertToZAM", true, &CBaseConverter::convertToZAM);
}

// As an export step it needs the write target set, since the target's extension selects the
// converter.
bool COXMEngine::convertFromZAM()
{
    return runStep("convertFromZAM", false, &CBaseConverter::convertFromZAM);
}

bool COXMEngine::zip()
{
    return runStep("zip", false, &CBaseConverter::zip);
}
