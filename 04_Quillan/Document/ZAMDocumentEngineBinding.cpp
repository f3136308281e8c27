// The document's binding to the conversion engine: the set-up before an engine operation, the
// function the engine calls with its result, the handler that turns the result code into the
// outcome of a save or an open, and the document's own thread (the road) that an open or save runs
// on behind the progress window.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/engine/OXMWrittenPictures.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/native/CZAMConverter.h"

#include "platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The engine's result codes.
constexpr std::int32_t kEngineSuccess = 0;
constexpr std::int32_t kEngineZipDataError = 4;

// The tools object a document installs: the platform drawing services plus the place where the
// engine's result for it arrives. It is the user reference itself. The result thread reaches only
// that place, never the document, so it can neither find a document that has gone nor keep one.
class ZAMDocumentOXMTools : public COXMToolsMac {
public:
    explicit ZAMDocumentOXMTools(std::shared_ptr<ZAMEngineResult> result) : m_result(std::move(result)) {}
    ZAMEngineResult& result() const { return *m_result; }
    // What the conversion replaced in the file goes to the program's log.
    void logReadNote(const std::string& message) override { qWarning("%s", message.c_str()); }

private:
    std::shared_ptr<ZAMEngineResult> m_result;
};

// A number of the display size, written with six decimals whatever the locale.
std::string sixDecimals(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
    return std::string(buffer, end);
}

std::string osVersionText()
{
    return QStringLiteral("%1 %2(%3)")
        .arg(QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelVersion())
        .toStdString();
}

} // namespace

// The engine's result code for one tools object, handed from the result thread to the road that
// waits for it. Closed when the road ends without it; a code that comes later is dropped.
class ZAMEngineResult {
public:
    void post(std::int32_t code)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_code)
                return;
            m_code = code;
        }
        m_changed.notify_all();
    }
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }
    // The code once it has come; none when closed first.
    std::optional<std::int32_t> wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || m_code; });
        return m_closed ? std::nullopt : m_code;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::int32_t> m_code;
    bool m_closed = false;
};

void ZAMDocument::registerConverters()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        CZAMRegisterConverter();
        CDZVRegisterConverter();
        CDZV2RegisterConverter();
        CCFFRegisterConverter();
    });
}

ZAMDocument::ZAMEngineToolsOwner::~ZAMEngineToolsOwner()
{
    const std::shared_ptr<COXMTools> installed = tools.lock();
    if (installed && installed == COXMTools::sharedTool() && process && process->load() == kProcessNone)
        COXMTools::destroyTool();
}

void ZAMDocument::oxmEngineInit()
{
    registerConverters();
    // Each conversion works in a fresh folder of this process with an engine whose native folder lies
    // in it, so that neither another process nor an earlier conversion can touch its files. While a
    // conversion of this document still runs (its progress loop was left early), its engine and folder
    // stay, and the engine refuses the new conversion.
    if (!m_oxmEngine || m_oxmProcess.load() == kProcessNone) {
        m_oxmEngine.reset();
        m_conversionDirectory = platform::ConversionDirectory::make("conversion", nullptr);
        m_oxmEngine = std::make_shared<COXMEngine>();
    }

    auto result = std::make_shared<ZAMEngineResult>();
    auto tools = std::make_shared<ZAMDocumentOXMTools>(result);
    tools->setCallback(&ZAMDocument::oxmCallback);
    tools->setUserRef(tools.get());
    // Without a folder the engine refuses the conversion.
    if (m_conversionDirectory)
        tools->setWorkingPath(m_conversionDirectory->path().string());
    tools->setAppName("Tavorin Ver.x.xx[Test]");
    tools->setOSVersion(osVersionText());
    QRect frame;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame = screen->geometry();
    tools->setDisplayResolution(sixDecimals(frame.width()), sixDecimals(frame.height()));
    // Installed once filled: a result of an earlier conversion may be looking for its receiver now.
    COXMTools::initTool(tools);
    m_oxmToolsOwner.tools = tools;
    m_oxmResult = std::move(result);
}

void ZAMDocument::oxmCallback(std::int32_t code, std::map<std::string, void*> /*params*/, void* userRef)
{
    // The tools object is installed and alive while its callback runs.
    if (auto* tools = static_cast<ZAMDocumentOXMTools*>(userRef))
        tools->result().post(code);
}

void ZAMDocument::keepWrittenPictures(bool keep)
{
    m_writtenPictures = keep ? std::make_shared<OXMWrittenPictures>() : nullptr;
    if (const auto tools = std::dynamic_pointer_cast<COXMToolsMac>(m_oxmToolsOwner.tools.lock()))
        tools->setWrittenPictures(m_writtenPictures);
}

void ZAMDocument::oxmWaitForResult()
{
    if (!m_roadResult)
        return;
    if (const std::optional<std::int32_t> code = m_roadResult->wait())
        oxmCallbackParam(*code);
}

void ZAMDocument::oxmCallbackParam(std::int32_t code)
{
    const std::int32_t process = m_oxmProcess.load();
    if (process == kProcessWrite) {
        const bool succeeded = code == kEngineSuccess;
        std::optional<platform::Error> error;
        if (succeeded) {
            if (m_absoluteURL)
                ZAMDocumentControllerServices::shared().noteNewRecentDocumentURL(*m_absoluteURL);
        } else {
            // The engine could not write the file: the save fails and the document keeps its state. A full
            // disk or quota, or a place that may not be written to, in the working folder or at the target, is
            // told as such.
            const base::WriteFailure failure = code == COXMEngine::kResultNoSpace ? base::WriteFailure::NoSpace
                : code == COXMEngine::kResultNotWritable                          ? base::WriteFailure::NotWritable
                                                                                  : base::WriteFailure::Other;
            error = platform::makeError(ZAMFormatConverter::kConvertFromZAMDocumentErrorDomain,
                ZAMFormatConverter::writeErrorCodeFor(failure), "conversion engine code " + std::to_string(code));
        }
        m_oxmProcess = kProcessNone;
        postWriteResult(succeeded, std::move(error), m_absoluteURL.value_or(fs::path()), m_typeName);
        return;
    }
    if (process == kProcessRead) {
        bool result = false;
        std::optional<platform::Error> error;
        if (code == kEngineZipDataError) {
            error = platform::makeError(ZAMFormatConverter::kConvertFromZAMFormatErrorDomain,
                ZAMFormatConverter::WrongPasswordError, "wrong or missing password");
        } else if (code != kEngineSuccess) {
            // The engine refused or failed the conversion: the native folder holds nothing of this
            // file, so nothing is read from it.
            error = platform::makeError(ZAMFormatConverter::kConvertFromZAMFormatErrorDomain,
                ZAMFormatConverter::NoContentFileError, "conversion engine code " + std::to_string(code));
        } else {
            ZAMFormatConverter converter(std::nullopt, zamNativeDirPath(), this);
            if (const std::shared_ptr<COXMTools> tools = m_oxmToolsOwner.tools.lock())
                converter.addConvertedInvalidSettings(tools->takePartlyReadElements());
            converter.setWrittenPictures(m_writtenPictures);
            platform::Error readError;
            result = converter.convertFromZAMFormat(*this, &readError);
            if (!readError.domain.empty() || readError.code != 0)
                error = readError;
        }
        keepWrittenPictures(false);
        m_oxmProcess = kProcessNone;
        performOnMainThread([result, error](ZAMDocument& document) { document.didEndAsyncReadWrite(result, error); });
        return;
    }
    m_oxmProcess = kProcessNone;
}

void ZAMDocument::performOnMainThread(std::function<void(ZAMDocument&)> call)
{
    platform::postToMainThread([document = weak_from_this(), call = std::move(call)] {
        if (auto strong = document.lock())
            call(*strong);
    });
}

void ZAMDocument::didEndAsyncReadWrite(bool result, std::optional<platform::Error> error)
{
    m_result = result;
    m_readWriteError = std::move(error);
    if (m_progressWindow)
        m_progressWindow->stopModal();
}

std::optional<fs::path> ZAMDocument::zamNativeDirPath() const
{
    std::lock_guard lock(m_zamNativeDirPathMutex);
    return m_zamNativeDirPath;
}

void ZAMDocument::setZamNativeDirPath(std::optional<fs::path> path)
{
    std::lock_guard lock(m_zamNativeDirPathMutex);
    m_zamNativeDirPath = std::move(path);
}

void ZAMDocument::finishRoad()
{
    if (m_roadResult)
        m_roadResult->close();
    if (m_road.joinable())
        m_road.join();
    m_roadResult.reset();
}

void ZAMDocument::endConversion()
{
    if (m_oxmProcess.load() != kProcessNone)
        return;
    finishRoad();
    m_oxmEngine.reset();
    m_conversionDirectory.reset();
    removeNativeDirectory();
}

void ZAMDocument::runProgressLoop(bool forOpening, std::function<void()> road)
{
    m_progressWindow = makeProgressWindow();
    if (forOpening)
        m_progressWindow->setProgressTypeOpenDocument();
    else
        m_progressWindow->setProgressTypeSaveDocument();
    m_progress = m_progressWindow;
    m_progressRelay.reset();
    m_readWriteError.reset();
    // The road before has handed its result to the main thread already; it may still be ending.
    finishRoad();
    m_roadResult = m_oxmResult;
    try {
        // The road reaches the document through `this`: the document joins it before it goes.
        m_road = std::thread(std::move(road));
    } catch (const std::system_error& failure) {
        didEndAsyncReadWrite(
            false, platform::makeError(platform::kPOSIXErrorDomain, failure.code().value(), "no thread for the road"));
    }
    m_progressWindow->runModalSession();
    // Progress values still queued for the main thread find no window and are dropped.
    m_progress.reset();
    m_progressWindow.reset();
    endConversion();
}
