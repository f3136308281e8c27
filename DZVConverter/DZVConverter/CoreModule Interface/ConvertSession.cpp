/*
 * Converts the listed files one after another on the worker that calls start() and reports each
 * step to a delegate on the main thread. attemptConvert() repeats a file for as long as the
 * delegate answers with a password; convertFileAndRelocate() makes one try in a construction
 * folder and has the result moved to the save folder. Step reports block the worker until they
 * have run or been dropped, and the shared gate lets shutdown() free it. Delegate and list are
 * held weakly and read under a mutex.
 */
#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSession.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/WorkingDirectory.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

// Closes the session's main-thread reports: a report not run yet never runs, and a worker waiting for
// one goes on.
struct ConvertSession::MainQueueGate {
    // Guards closed and the done mark of each waiting report; changed is signalled when either
    // turns true. Posted reports share ownership of the gate, so it can outlive the session.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

namespace {


} // namespace

fs::path ConvertSession::constructionFolder()
{
    // Inside the process's own folder, so that a converter running beside another program of the user
    // shares no folder with it, and the folder goes with the process.
    platform::Error error;
    const fs::path base = platform::processWorkingDirectory(&error);
    if (base.empty()) {
        VARNEL_LOG(Error, "No working folder: " + error.description);
        return {};
    }
    const fs::path folder = base / platform::batchConverterBundleIdentifier();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Only a real folder: the parent is the process's own 0700 folder, so nobody else can plant a link.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    return folder;
}

std::shared_ptr<ConvertSession> ConvertSession::create()
{
    const fs::path folder = constructionFolder();
    return create(folder.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

std::shared_ptr<ConvertSession> ConvertSession::create(const QUrl& constructionDir)
{
    return create(std::make_shared<ConverterWrapper>(constructionDir));
}

std::shared_ptr<ConvertSession> ConvertSession::create(std::shared_ptr<ConverterWrapper> converter)
{
    // The session needs a shared_ptr owner from the start, because the reports call
    // weak_from_this().
    return std::shared_ptr<ConvertSession>(new ConvertSession(std::move(converter)));
}

ConvertSession::ConvertSession(std::shared_ptr<ConverterWrapper> converter)
    : converter(std::move(converter)), m_gate(std::make_shared<MainQueueGate>())
{
}

ConvertSession::~ConvertSession() = default;

std::shared_ptr<ConvertSessionDelegate> ConvertSession::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void ConvertSession::setDelegate(const std::shared_ptr<ConvertSessionDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

std::shared_ptr<TargetFilesModel> ConvertSession::targetFilesModel() const
{
    std::lock_guard lock(m_mutex);
    return m_targetFilesModel.lock();
}

void ConvertSession::setTargetFilesModel(const std::shared_ptr<TargetFilesModel>& model)
{
    std::lock_guard lock(m_mutex);
    m_targetFilesModel = model;
}

void ConvertSession::kill()
{
    // The loop in start() sees this before the next file; the file in hand is not interrupted.
    // Without a delegate, reports still queued find no listener and do nothing.
    m_isAlive = false;
    setDelegate(nullptr);
}

void ConvertSession::shutdown()
{
    kill();
    {
        // Closed under the mutex, so a worker in reportAndWait() cannot miss the change between
        // testing its condition and going to sleep.
        std::lock_guard lock(m_gate->mutex);
        m_gate->closed = true;
    }
    m_gate->changed.notify_all();
}

// Blocks the caller until the main thread has run or dropped the report, or the gate closes. It is
// for the worker: the main thread would be waiting for itself.
void ConvertSession::reportAndWait(const std::function<void(ConvertSession&, ConvertSessionDelegate&)>& report)
{
    struct Waiting {
        std::shared_ptr<MainQueueGate> gate;
        bool done = false;
    };
    // Done once the work goes, after running or dropped unrun with the application object.
    struct Release {
        explicit Release(std::shared_ptr<Waiting> waiting) : waiting(std::move(waiting)) {}
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        std::shared_ptr<Waiting> waiting;
        ~Release()
        {
            {
                std::lock_guard lock(waiting->gate->mutex);
                waiting->done = true;
            }
            waiting->gate->changed.notify_all();
        }
    };
    auto waiting = std::make_shared<Waiting>(Waiting {m_gate});
    {
        // The inner block gives up the worker's own hold on release; the posted work then has the
        // last one, and its end sets done. Without the block, done would stay false and only a
        // shutdown would end the wait below.
        auto release = std::make_shared<Release>(waiting);
        platform::postToMainThread([weak = weak_from_this(), gate = m_gate, release, report] {
            const std::shared_ptr<ConvertSession> session = weak.lock();
            {
                // The mutex is let go before the report runs, so a listener may call shutdown()
                // from it without locking itself out.
                std::lock_guard lock(gate->mutex);
                if (!session || gate->closed)
                    return;
            }
            if (const std::shared_ptr<ConvertSessionDelegate> listener = session->delegate())
                report(*session, *listener);
        });
    }
    std::unique_lock lock(m_gate->mutex);
    m_gate->changed.wait(lock, [&] { return waiting->done || m_gate->closed; });
}

void ConvertSession::reportLater(std::function<void(ConvertSession&, ConvertSessionDelegate&)> report)
{
    // The caller does not wait here, so the report must hold by value what it needs, as start()
    // does with its result.
    platform::postToMainThread([weak = weak_from_this(), gate = m_gate, report = std::move(report)] {
        const std::shared_ptr<ConvertSession> session = weak.lock();
        {
            std::lock_guard lock(gate->mutex);
            if (!session || gate->closed)
                return;
        }
        if (const std::shared_ptr<ConvertSessionDelegate> listener = session->delegate())
            report(*session, *listener);
    });
}

void ConvertSession::start()
{
    const std::shared_ptr<TargetFilesModel> model = targetFilesModel();
    if (!model)
        return;
    bool idle = false;
    // Of two callers only the one that turns the flag from false to true goes on. runEnd turns it
    // back on every return below, early ones included.
    if (!m_isRunning.compare_exchange_strong(idle, true)) {
        VARNEL_LOG(Warning, "A conversion run is under way; another one is refused.");
        return;
    }
    struct RunEnd {
        std::atomic<bool>& running;
        ~RunEnd() { running = false; }
    } runEnd {m_isRunning};
    m_isAlive = true;
    reportAndWait([](ConvertSession& session, ConvertSessionDelegate& listener) { listener.sessionDidStart(session); });

    const std::optional<fs::path> saveDir = Preference::shared().availableSavePath();
    if (!saveDir) {
        reportAndWait(
            [](ConvertSession& session, ConvertSessionDelegate& listener) { listener.sessionDidFailToStart(session); });
        m_isAlive = false;
        return;
    }

    int index = 0;
    // The index passes over files that stay in the list. With A, B and C, skipping A makes it 1;
    // converting B removes B and C moves to 1; converting C leaves a count of 1, which ends the
    // loop.
    while (m_isAlive && index >= 0 && index < model->count()) {
        const std::optional<QUrl> file = model->get(index);
        if (!file)
            break;
        reportAndWait([&file](ConvertSession& session, ConvertSessionDelegate& listener) {
            listener.sessionWillStartConversionOfFile(session, *file);
        });
        const AttemptionResult outcome = attemptConvert(*file, *saveDir);
        ConversionResultGroup group = ConversionResultGroup::Success;
        switch (outcome.kind) {
        case AttemptionKind::Skipped:
            ++index;
            group = conversionResultGroup(outcome.status);
            break;
        case AttemptionKind::Aborted:
            index = -1;
            group = conversionResultGroup(outcome.status);
            break;
        case AttemptionKind::Converted: {
            // The list cannot change under the run (its controls are off), but take the file itself.
            const std::vector<QUrl> files = model->targetFiles();
            const auto at = std::find(files.begin(), files.end(), *file);
            if (at != files.end())
                model->remove(static_cast<int>(at - files.begin()));
            break;
        }
        }
        reportAndWait([&file, group](ConvertSession& session, ConvertSessionDelegate& listener) {
            listener.sessionDidEndConversionOfFile(session, *file, group);
        });
    }
    // Whatever remains in the list, be it skipped, aborted or not reached, makes the run partly
    // failed; in the example above A remains.
    const ConvertSessionResult result =
        model->count() == 0 ? ConvertSessionResult::Succeeded : ConvertSessionResult::PartiallyFailed;
    reportLater([result](ConvertSession& session, ConvertSessionDelegate& listener) {
        listener.sessionDidFinishWithResult(session, result);
    });
}

ConvertSession::AttemptionResult ConvertSession::attemptConvert(const QUrl& file, const fs::path& saveDir)
{
    DZVConverterStatus status = convertFileAndRelocate(file, saveDir, {});
    while (status != kConverted) {
        // Skip stands when no delegate answers, as after kill(), so the loop does not retry
        // without one. The answer is shared because after a shutdown the worker may go on while
        // the report still runs.
        auto answer = std::make_shared<ConversionErrorHandleResponse>(ConversionErrorHandleResponse::Skip());
        reportAndWait([answer, status, &file](ConvertSession& session, ConvertSessionDelegate& listener) {
            *answer = listener.sessionDidOccurredErrorWithStatus(session, status, file);
        });
        switch (answer->kind) {
        case ConversionErrorHandleResponse::Kind::Skip: return {AttemptionKind::Skipped, status};
        case ConversionErrorHandleResponse::Kind::Abort: return {AttemptionKind::Aborted, status};
        case ConversionErrorHandleResponse::Kind::Retry:
            status = convertFileAndRelocate(file, saveDir, answer->password);
            // The password is not kept once it has been tried.
            std::fill(answer->password.begin(), answer->password.end(), '\0');
            answer->password.clear();
            // Once a password has been tried, even an empty one, a missing password means the
            // given one failed, so the next question can say so.
            if (status == kPasswordMissing)
                status = kPasswordWrong;
            break;
        }
    }
    return {AttemptionKind::Converted, status};
}

DZVConverterStatus ConvertSession::convertFileAndRelocate(
    const QUrl& file, const fs::path& saveDir, const std::string& password)
{
    const std::optional<fs::path> construction =
        ConverterWrapper::getPathFromFileURL(converter->constructionFolderPath());
    const std::optional<fs::path> source = ConverterWrapper::getPathFromFileURL(file);
    if (!construction || !source)
        return kOutputFolderFailed;
    const fs::path outputDir = *construction / "output";
    // Only the last extension is replaced: site.plan.dzv becomes site.plan.dzv2.
    const fs::path destination = outputDir / (source->filename().stem().string() + ".dzv2");
    VARNEL_LOG(Debug, "Output directory: " + outputDir.string());
    std::error_code error;
    fs::remove_all(outputDir, error);
    // create_directories() returns false without an error when the folder already exists, so a
    // leftover folder that remove_all() could not clear fails the attempt instead of mixing with
    // the new output.
    if (!fs::create_directories(outputDir, error) || error)
        return kOutputFolderFailed;
    const DZVConverterStatus status =
        converter->convertFile(file, QUrl::fromLocalFile(QString::fromStdString(destination.string())), password);
    VARNEL_LOG(Debug, "Core module conversion result: " + std::to_string(status));
    // A status below 1 is returned as it is and nothing is moved; otherwise the outcome of the
    // move becomes the status of the attempt.
    const DZVConverterStatus placed = status < 1 ? status : relocate(outputDir, saveDir);
    // What the attempt left (a failed conversion's parts, items that could not be moved) goes with it.
    fs::remove_all(outputDir, error);
    return placed;
}
