// The main window as the session's delegate and the termination observer: the reports of a run, the
// password requests, the result alert and the usage events of a run.

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"

#include "DZVConverter/DZVConverter/ConverterApplication.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/foundation/MainThread.h"

#include <algorithm>

namespace {

// These numbers serve twice: as the type under which a record is collected, and as the entry in
// the list that tells the sender which events to send.
constexpr int kConvertNumEvent = 1;
constexpr int kResultEvent = 2;

// Forms the record of an event type with its name and value and hands it to the sender.
void formUsageEvent(int type, const std::string& name, const std::string& value)
{
    // The record is changed as a local object, so the new name and value reach the manager only
    // through collectUsageData, under the same type.
    ZAMGAUsageDataManager& table = ZAMGAUsageDataManager::sharedManager();
    ZAMGAUsageRecord record = table.referUsageData(type);
    record["name"] = name;
    record["event_action"] = value;
    table.collectUsageData(record, type);
}

} // namespace

void MainWindowController::sessionDidStart(ConvertSession& /*session*/)
{
    // The run uses the save folder in force now.
    updateSaveFolderLabel();
    setConvertSessionAlive(true);
    sendConversionTargetCountToGA();
}

// No file was converted here: with no outcomes recorded, no result event goes out and the alert
// shows the save folder message.
void MainWindowController::sessionDidFailToStart(ConvertSession& /*session*/)
{
    setConvertSessionAlive(false);
    sendConversionResultToGA(nullptr);
    showResultAlert(ConvertSessionResult::PartiallyFailed);
}

void MainWindowController::sessionWillStartConversionOfFile(ConvertSession& /*session*/, const QUrl& /*file*/)
{
    // From here until didEndConversion clears the flag, requestTermination leaves its reply open.
    m_isConverterConversioning = true;
}

void MainWindowController::sessionDidEndConversionOfFile(
    ConvertSession& /*session*/, const QUrl& file, ConversionResultGroup status)
{
    didEndConversion(file, status);
}

// Only -203 and -204 open the dialog; another status skips the file without asking. Answer 1
// becomes a retry, 0 a skip, and anything else, such as -1000, ends the run.
ConversionErrorHandleResponse MainWindowController::sessionDidOccurredErrorWithStatus(
    ConvertSession& /*session*/, DZVConverterStatus status, const QUrl& file)
{
    if (status != -203 && status != -204)
        return ConversionErrorHandleResponse::Skip();
    // Status and path must be set before runModal, because the dialog reads them as it is shown.
    m_passwordWindowController.conversionStatus = status;
    m_passwordWindowController.passwordRequiredFilePath = file.toLocalFile().toStdString();
    const int answer = m_passwordWindowController.runModal();
    if (answer == 1)
        return ConversionErrorHandleResponse::Retry(m_passwordWindowController.getTypedPassword());
    return answer == 0 ? ConversionErrorHandleResponse::Skip() : ConversionErrorHandleResponse::Abort();
}

void MainWindowController::sessionDidFinishWithResult(ConvertSession& /*session*/, ConvertSessionResult result)
{
    // The state is reset and the event sent before the alert, since a modal alert holds this
    // method until it is closed.
    setConvertSessionAlive(false);
    sendConversionResultToGA(nullptr);
    showResultAlert(result);
}

void MainWindowController::showResultAlert(ConvertSessionResult result)
{
    ConversionResultAlert alert(result, m_window.get());
    alert.setConversionResults(m_conversionResults);
    if (m_conversionResults.empty() && result != ConvertSessionResult::Succeeded)
        alert.setInformativeText(qLocalized("STR_CONVERTER_RESULT_NO_SAVE_FOLDER"));
    if (m_presentAlert)
        m_presentAlert(alert);
    else
        alert.runModal();
}

// Between files the reply is given at once. While a file is being converted only the flag is set,
// and didEndConversion takes over the reply.
void MainWindowController::requestTermination()
{
    m_isTerminationRequired = true;
    if (!m_isConverterConversioning)
        m_application.replyToApplicationShouldTerminate(true);
}

void MainWindowController::didEndConversion(const QUrl& file, ConversionResultGroup status)
{
    // The outcome is recorded before the termination check, so the file just finished is counted
    // in the event sent on quitting.
    m_conversionResults.emplace_back(file, status);
    m_isConverterConversioning = false;
    if (!m_isTerminationRequired)
        return;
    m_convertSession->kill();
    // The reply waits for the sender's callback. The weak pointer keeps the pending callback from
    // prolonging the controller's life.
    sendConversionResultToGA([weak = weak_from_this()] {
        if (const auto controller = weak.lock())
            controller->m_application.replyToApplicationShouldTerminate(true);
    });
}

void MainWindowController::sendConversionTargetCountToGA()
{
    const auto model = m_targetFilesModel.lock();
    formUsageEvent(kConvertNumEvent, "ConvTool_ConvertNum", std::to_string(model ? model->count() : 0));
    ZAMGALogSender::sharedSender().requestGALogSendProcessAsync({kConvertNumEvent});
}

// Every group gets a number, zeros included, so a position always means the same group: two
// outcomes in the first group and none in the second give a text beginning "2/0".
std::string MainWindowController::resultCounts(const std::vector<std::pair<QUrl, ConversionResultGroup>>& results)
{
    std::string counts;
    for (ConversionResultGroup group : kConversionResultGroups) {
        const auto count = std::count_if(
            results.begin(), results.end(), [group](const auto& result) { return result.second == group; });
        counts += (counts.empty() ? "" : "/") + std::to_string(count);
    }
    return counts;
}

void MainWindowController::sendConversionResultToGA(std::function<void()> completion)
{
    if (m_conversionResults.empty()) {
        // With nothing to send the completion is still posted, otherwise a quit request waiting
        // for it would get no reply.
        if (completion)
            platform::postToMainThread(std::move(completion));
        return;
    }
    formUsageEvent(kResultEvent, "ConvTool_Result", resultCounts(m_conversionResults));
    // The sender calls back on its own thread; the completion runs on the main thread.
    ZAMGALogSender::sharedSender().requestGALogSendProcessAsync({kResultEvent}, [completion = std::move(completion)] {
        // A null completion arrives as an empty function, which must not be called.
        if (completion)
            platform::postToMainThreadAndWait(completion);
    });
}
