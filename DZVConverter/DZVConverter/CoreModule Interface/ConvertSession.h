#pragma once

// One conversion run over the file list, on the caller's worker thread: each file is converted through
// the library bridge into "output" inside the construction folder, and what the library wrote there
// moves into the save folder under names that clash with nothing (never replacing a file, also when
// one appears meanwhile); "output" goes when the attempt ends. A converted file leaves the list. Every step is reported to the delegate on
// the main thread; the worker waits for each report but the last, so the delegate's answer to a failed
// file (its password dialog) is modal on the main thread. One run at a time.

#include "DZVConverter/DZVConverter/CoreModule Interface/ConversionErrorHandleResponse.h"
#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSessionResult.h"
#include "DZVConverter/DZVConverter/CoreModule Interface/ConverterWrapper.h"

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ConvertSession;
class TargetFilesModel;

class ConvertSessionDelegate {
public:
    virtual ~ConvertSessionDelegate() = default;
    virtual void sessionDidStart(ConvertSession& session) = 0;
    virtual void sessionDidFailToStart(ConvertSession& session) = 0;
    virtual void sessionWillStartConversionOfFile(ConvertSession& session, const QUrl& file) = 0;
    virtual void sessionDidEndConversionOfFile(
        ConvertSession& session, const QUrl& file, ConversionResultGroup status) = 0;
    virtual ConversionErrorHandleResponse sessionDidOccurredErrorWithStatus(
        ConvertSession& session, DZVConverterStatus status, const QUrl& file) = 0;
    virtual void sessionDidFinishWithResult(ConvertSession& session, ConvertSessionResult result) = 0;
};

class ConvertSession : public std::enable_shared_from_this<ConvertSession> {
public:
    // The largest n of a collision-free name.
    static constexpr std::uint64_t kCounterLimit = 9999;

    // A session in the construction folder: the process's own working folder (platform::
    // processWorkingDirectory, gone when the process ends) followed by the bundle identifier (made 0700;
    // none when it cannot be made, and every file then fails with -106).
    static std::shared_ptr<ConvertSession> create();
    static std::shared_ptr<ConvertSession> create(const QUrl& constructionDir);
    // A session over the given bridge (whose construction folder it uses).
    static std::shared_ptr<ConvertSession> create(std::shared_ptr<ConverterWrapper> converter);
    // The construction folder of create(); empty when it cannot be made.
    static std::filesystem::path constructionFolder();

    ~ConvertSession();
    ConvertSession(const ConvertSession&) = delete;
    ConvertSession& operator=(const ConvertSession&) = delete;

    std::shared_ptr<ConvertSessionDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<ConvertSessionDelegate>& delegate);
    std::shared_ptr<TargetFilesModel> targetFilesModel() const;
    void setTargetFilesModel(const std::shared_ptr<TargetFilesModel>& model);

    // One run; returns after dispatching the final report. Never on the main thread. Refused (at once,
    // nothing reported) while another run of this session goes on, and without a list.
    void start();
    // Ends the run after the file under way and drops the delegate: no further file, no final report.
    void kill();
    // kill(), and every report still waited for is answered at once (a failure with Skip): the
    // worker may be joined from the main thread then.
    void shutdown();
    bool isAlive() const { return m_isAlive.load(); }
    bool isRunning() const { return m_isRunning.load(); }

private:
    enum class AttemptionKind { Converted, Skipped, Aborted };
    struct AttemptionResult {
        AttemptionKind kind;
        DZVConverterStatus status;
    };
    struct MainQueueGate;

    explicit ConvertSession(std::shared_ptr<ConverterWrapper> converter);

    AttemptionResult attemptConvert(const QUrl& file, const std::filesystem::path& saveDir);
    DZVConverterStatus convertFileAndRelocate(
        const QUrl& file, const std::filesystem::path& saveDir, const std::string& password);
    DZVConverterStatus relocate(const std::filesystem::path& outputDir, const std::filesystem::path& saveDir);

    // Runs the report on the main thread with the delegate and waits for it; nothing runs without a
    // delegate or once the session is shut down.
    void reportAndWait(const std::function<void(ConvertSession&, ConvertSessionDelegate&)>& report);
    void reportLater(std::function<void(ConvertSession&, ConvertSessionDelegate&)> report);

    mutable std::mutex m_mutex;
    std::weak_ptr<ConvertSessionDelegate> m_delegate;
    std::atomic<bool> m_isAlive {false};
    std::atomic<bool> m_isRunning {false};
    std::weak_ptr<TargetFilesModel> m_targetFilesModel;
    std::shared_ptr<ConverterWrapper> converter;
    std::shared_ptr<MainQueueGate> m_gate;
};
