// The document's binding to the conversion engine: the set-up before an engine operation, the
// function the engine calls with its result, and the handler that turns the result code into the
// outcome of a save or an open.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv2/CDZV2Converter.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/iwb/CCFFConverter.h"
#include "conversion/native/CZAMConverter.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <charconv>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// The engine's result codes.
constexpr std::int32_t kEngineSuccess = 0;
constexpr std::int32_t kEngineZipDataError = 4;

constexpr std::int32_t kProcessNone = 0;
constexpr std::int32_t kProcessRead = 1;
constexpr std::int32_t kProcessWrite = 2;

// The tools object a document installs: the platform drawing services plus the document that
// receives the engine's results. It is the user reference itself, so a result that arrives after
// the document has gone finds no document and is dropped.
class ZAMDocumentOXMTools : public COXMToolsMac {
public:
    explicit ZAMDocumentOXMTools(std::weak_ptr<ZAMDocument> document) : m_document(std::move(document)) {}
    std::shared_ptr<ZAMDocument> document() const { return m_document.lock(); }

private:
    std::weak_ptr<ZAMDocument> m_document;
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
    if (!m_oxmEngine)
        m_oxmEngine = std::make_shared<COXMEngine>();

    auto tools = std::make_shared<ZAMDocumentOXMTools>(weak_from_this());
    COXMTools::initTool(tools);
    tools->setCallback(&ZAMDocument::oxmCallback);
    tools->setUserRef(tools.get());
    platform::Error error;
    const fs::path temporary = platform::privateTemporaryDirectory(&error);
    if (!temporary.empty())
        tools->setWorkingPath((temporary / "OXMFolder").string());
    tools->setAppName("Tavorin Ver.x.xx[Test]");
    tools->setOSVersion(osVersionText());
    QRect frame;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame = screen->geometry();
    tools->setDisplayResolution(sixDecimals(frame.width()), sixDecimals(frame.height()));
    m_oxmToolsOwner.tools = tools;
}

void ZAMDocument::oxmCallback(std::int32_t code, std::map<std::string, void*> /*params*/, void* userRef)
{
    auto* tools = static_cast<ZAMDocumentOXMTools*>(userRef);
    if (!tools)
        return;
    if (const std::shared_ptr<ZAMDocument> document = tools->document())
        document->oxmCallbackParam(code);
}

void ZAMDocument::oxmCallbackParam(std::int32_t code)
{
    const std::int32_t process = m_oxmProcess.load();
    if (process == kProcessWrite) {
        const bool succeeded = code == kEngineSuccess;
        std::optional<platform::Error> error;
        if (succeeded) {
            if (m_saveOperationType == ZAMSaveOperation || m_saveOperationType == ZAMSaveAsOperation) {
                m_savedFileTypeIndex = fileTypeIndexFromTypeName(m_typeName);
                if (m_savedFileTypeIndex >= ZAMFileTypeZAM && m_savedFileTypeIndex <= ZAMFileTypeDZV2 && m_absoluteURL)
                    m_displayName = m_absoluteURL->filename().string();
            }
            if (m_absoluteURL)
                ZAMDocumentControllerServices::shared().noteNewRecentDocumentURL(*m_absoluteURL);
        } else {
            // The engine could not write the file: the save fails and the document keeps its state.
            error = platform::makeError(ZAMFormatConverter::kConvertFromZAMDocumentErrorDomain,
                ZAMFormatConverter::WriteFailedError, "conversion engine code " + std::to_string(code));
        }
        m_oxmProcess = kProcessNone;
        postWriteResult(succeeded, std::move(error));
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
            ZAMFormatConverter converter(std::nullopt, m_zamNativeDirPath, this);
            platform::Error readError;
            result = converter.convertFromZAMFormat(*this, &readError);
            if (!readError.domain.empty() || readError.code != 0)
                error = readError;
        }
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

void ZAMDocument::runProgressLoop(bool forOpening, const std::function<void()>& start)
{
    m_progressWindow = makeProgressWindow();
    if (forOpening)
        m_progressWindow->setProgressTypeOpenDocument();
    else
        m_progressWindow->setProgressTypeSaveDocument();
    m_progress = m_progressWindow;
    m_readWriteError.reset();
    start();
    m_progressWindow->runModalSession();
    // Progress values still queued for the main thread find no window and are dropped.
    m_progress.reset();
    m_progressWindow.reset();
}
