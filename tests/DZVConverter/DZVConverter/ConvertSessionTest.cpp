// One conversion run with a scripted library: the reports on the main thread, the password answers,
// the file list, the placing of the output in the save folder, and the run's end.

#include "SessionTestSupport.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/WorkingDirectory.h"

#include <QCoreApplication>

#include <future>
#include <thread>

#include <sys/stat.h>

namespace {

// Drives a ConvertSession on scratch folders against a library whose statuses come from a script,
// then checks the reports, the calls the library got, the files in the save folder and the files
// still listed. start() runs on a worker thread while the main thread pumps events, because the
// session hands its reports to the main thread and waits there for the answers. The recorder holds
// those answers, so a test sets the script, the answers and any hook before it calls run(). Later
// groups call the library wrapper without a session, move output between folders and file systems,
// and check the stored preferences.
const auto* const kApplication = testkit::addApplicationEnvironment<QCoreApplication>("varnel_session_tests");

namespace fs = std::filesystem;
using Response = ConversionErrorHandleResponse;

// Records every report (and whether it came on the main thread) and answers failures from a script.
class ReportRecorder : public ConvertSessionDelegate {
public:
    void sessionDidStart(ConvertSession&) override { record("start"); }
    void sessionDidFailToStart(ConvertSession&) override { record("fail-to-start"); }
    void sessionWillStartConversionOfFile(ConvertSession&, const QUrl& file) override
    {
        record("will " + file.fileName().toStdString());
        // Runs inside the report, before the file is converted, so a hook can act on the session
        // at a known point of the run.
        if (onWillStart)
            onWillStart(file);
    }
    void sessionDidEndConversionOfFile(ConvertSession&, const QUrl& file, ConversionResultGroup status) override
    {
        // The status is used as an index, so the order here has to match the values of
        // ConversionResultGroup, from 0 for Success to 6 for UnknownError; a value outside that
        // range would read past the array.
        static const char* const names[] = {"Success", "ConvertError_Password", "ConvertError_Process",
            "FileError_Format", "FileError_Access", "FileError_Permission", "UnknownError"};
        record("end " + file.fileName().toStdString() + " " + names[static_cast<int>(status)]);
    }
    Response sessionDidOccurredErrorWithStatus(ConvertSession&, DZVConverterStatus status, const QUrl& file) override
    {
        record("error " + file.fileName().toStdString() + " " + std::to_string(status));
        // With no answer scripted a failing file is skipped, which the tests that leave the queue
        // empty count on.
        if (answers.empty())
            return Response::Skip();
        // Copied out first, because pop_front() destroys the element that front() refers to.
        Response answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void sessionDidFinishWithResult(ConvertSession&, ConvertSessionResult result) override
    {
        record(result == ConvertSessionResult::Succeeded ? "finish Succeeded" : "finish PartiallyFailed");
        finished = true;
    }

    std::vector<std::string> reports;
    std::deque<Response> answers;
    std::function<void(const QUrl&)> onWillStart;
    bool finished = false;
    bool allOnMainThread = true;

private:
    void record(std::string report)
    {
        // Once false this stays false, so a single report on another thread is enough to fail the
        // check at the end of a test.
        allOnMainThread = allOnMainThread && platform::isMainThread();
        reports.push_back(std::move(report));
    }
};

class ConvertSessionTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        session->setDelegate(recorder);
    }

    // Runs start() on a worker while the main thread serves the reports, until the worker has returned
    // and every report handed over has run.
    void run()
    {
        // Written by the worker and polled by the main thread, hence atomic.
        std::atomic<bool> returned {false};
        std::thread worker([this, &returned] {
            session->start();
            returned = true;
        });
        // Joining straight away would hang: the worker waits for the main thread to take its
        // reports while the main thread waits for the worker.
        const bool ended = testkit::processEventsUntil([&] { return returned.load(); });
        // The join comes before the assertion because ASSERT_TRUE returns on failure, and
        // destroying a std::thread that is still joinable ends the program.
        worker.join();
        ASSERT_TRUE(ended);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ReportRecorder> recorder = std::make_shared<ReportRecorder>();
};

using Reports = std::vector<std::string>;

TEST_F(ConvertSessionTest, AnEmptyListStartsAndSucceeds)
{
    run();
    EXPECT_EQ(recorder->reports, (Reports {"start", "finish Succeeded"}));
}

TEST_F(ConvertSessionTest, ThreeFilesAreEachTakenFromTheFrontAndPlaced)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {"start", "will a.dzv", "end a.dzv Success", "will b.dzv", "end b.dzv Success", "will c.dzv",
            "end c.dzv Success", "finish Succeeded"}));
    EXPECT_TRUE(recorder->allOnMainThread);
    // A converted file leaves the list, so a run without failures empties it.
    EXPECT_EQ(model->count(), 0);
    EXPECT_EQ(saved(), (std::vector<std::string> {"a.dzv2", "b.dzv2", "c.dzv2"}));
    const auto calls = library->calls();
    ASSERT_EQ(calls.size(), 3u);
    // The library writes into the output folder under the construction folder, not into the save
    // folder; placing the result is a separate, later step.
    EXPECT_EQ(calls[0].destination, construction() / "output" / "a.dzv2");
    EXPECT_EQ(calls[0].password, "");
    // Both sides are resolved, since the same folder can be spelled differently when its path goes
    // through a symbolic link.
    EXPECT_EQ(fs::canonical(calls[0].workingDirectory), fs::canonical(construction()));
}

TEST_F(ConvertSessionTest, ASkippedPasswordLeavesThatFileListed)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    // One -203 and no scripted answer: the recorder skips b.dzv, the file ends as
    // ConvertError_Password, and the run still goes on to c.dzv. One file left over is enough for
    // PartiallyFailed.
    library->script("b.dzv", {-203});
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {"start", "will a.dzv", "end a.dzv Success", "will b.dzv", "error b.dzv -203",
            "end b.dzv ConvertError_Password", "will c.dzv", "end c.dzv Success", "finish PartiallyFailed"}));
    EXPECT_EQ(model->targetFiles(), std::vector<QUrl> {url(sources() / "b.dzv")});
    EXPECT_EQ(saved(), (std::vector<std::string> {"a.dzv2", "c.dzv2"}));
}

TEST_F(ConvertSessionTest, AWrongPasswordIsAskedAgainUntilTheRightOne)
{
    listFiles({"locked.dzv"});
    // The first try has an empty password and is reported as -203. The second, with "wrong", gets
    // -203 from the library again but is reported as -204, which tells a refused password from a
    // missing one. The third returns 1 and succeeds, so three calls give two error reports.
    library->script("locked.dzv", {-203, -203, 1});
    recorder->answers = {Response::Retry("wrong"), Response::Retry("Passw0rd")};
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {"start", "will locked.dzv", "error locked.dzv -203", "error locked.dzv -204",
            "end locked.dzv Success", "finish Succeeded"}));
    const auto calls = library->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].password, "wrong");
    EXPECT_EQ(calls[2].password, "Passw0rd");
}

TEST_F(ConvertSessionTest, AbortEndsTheRunAtOnce)
{
    listFiles({"a.dzv", "b.dzv"});
    library->script("a.dzv", {-203});
    // Unlike a skip, an abort keeps b.dzv from being started at all. The file under way still gets
    // its end report, and both files stay listed.
    recorder->answers = {Response::Abort()};
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {
            "start", "will a.dzv", "error a.dzv -203", "end a.dzv ConvertError_Password", "finish PartiallyFailed"}));
    EXPECT_EQ(library->calls().size(), 1u);
    EXPECT_EQ(model->count(), 2);
}

TEST_F(ConvertSessionTest, OtherFailuresAreAnsweredWithoutPasswordAndGrouped)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    library->script("a.dzv", {-201});
    // A status of 2 counts as success just as 1 does, with no error report, while 0 is a failure
    // that ends as UnknownError.
    library->script("b.dzv", {2});
    library->script("c.dzv", {0});
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {"start", "will a.dzv", "error a.dzv -201", "end a.dzv FileError_Format", "will b.dzv",
            "end b.dzv Success", "will c.dzv", "error c.dzv 0", "end c.dzv UnknownError", "finish PartiallyFailed"}));
    EXPECT_EQ(saved(), std::vector<std::string> {"b.dzv2"});
}

TEST_F(ConvertSessionTest, KillFinishesTheFileUnderWayAndReportsNothingMore)
{
    listFiles({"a.dzv", "b.dzv", "c.dzv"});
    // The kill arrives after b.dzv was announced but before it is converted. That file is still
    // converted, placed and taken off the list, yet neither its end nor the end of the run is
    // reported, and c.dzv stays untouched.
    recorder->onWillStart = [this](const QUrl& file) {
        if (file.fileName() == "b.dzv")
            session->kill();
    };
    run();
    EXPECT_EQ(recorder->reports, (Reports {"start", "will a.dzv", "end a.dzv Success", "will b.dzv"}));
    EXPECT_EQ(saved(), (std::vector<std::string> {"a.dzv2", "b.dzv2"}));
    EXPECT_EQ(model->targetFiles(), std::vector<QUrl> {url(sources() / "c.dzv")});
}

TEST_F(ConvertSessionTest, TheConstructionFolderIsThisProcesssOwn)
{
    const fs::path folder = ConvertSession::constructionFolder();
    EXPECT_EQ(folder.parent_path(), platform::processWorkingDirectory(nullptr));
    EXPECT_EQ(folder.filename(), platform::batchConverterBundleIdentifier());
    struct stat status {};
    // lstat() does not follow links, so a symbolic link standing in for the folder would fail the
    // directory check below.
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask keeps the set-id and sticky bits as well, so the mode has to be exactly owner-only.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(ConvertSessionTest, LeftoversOfAFailedFileGoWhenItsAttemptEnds)
{
    listFiles({"a.dzv"});
    library->script("a.dzv", {-202});
    run();
    // A failure other than the password one is not tried again after a skip.
    EXPECT_EQ(library->calls().size(), 1u);
    EXPECT_FALSE(fs::exists(construction() / "output"));
    EXPECT_TRUE(saved().empty());
}

TEST_F(ConvertSessionTest, AnExistingNameGetsTheNextNumberAndNothingIsReplaced)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // run begins.
    std::ofstream(save() / "plan.dzv2") << "mine";
    listFiles({"plan.dzv"});
    // The outputs of one conversion share one number: plan.dzv2 is taken, so n = 1 applies to
    // both, and the picture becomes plan(1).png although plan.png was free.
    library->alsoWrite({"plan.png"});
    run();
    EXPECT_EQ(saved(), (std::vector<std::string> {"plan(1).dzv2", "plan(1).png", "plan.dzv2"}));
    EXPECT_EQ(fileText(save() / "plan.dzv2"), "mine");
}

TEST_F(ConvertSessionTest, ATargetThatAppearsBeforeTheMoveIsNotOverwritten)
{
    listFiles({"plan.dzv"});
    // The hook runs once the library has written its output and before that output is moved, so
    // the name is free when the run starts and taken when it is needed.
    library->afterWriting([this] { std::ofstream(save() / "plan.dzv2") << "appeared meanwhile"; });
    run();
    EXPECT_EQ(saved(), (std::vector<std::string> {"plan(1).dzv2", "plan.dzv2"}));
    std::ifstream in(save() / "plan.dzv2");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "appeared meanwhile");
    EXPECT_EQ(recorder->reports.back(), "finish Succeeded");
}

TEST_F(ConvertSessionTest, AFailedMoveTakesThePlacedFilesBackSoASecondTryPlacesOneCopy)
{
    // The taken name is what forces n = 1; without it both outputs would keep their own names and
    // no move would fail.
    std::ofstream(save() / "plan.dzv2") << "mine";
    listFiles({"plan.dzv"});
    // At n = 1 the second output's name grows past the longest name a folder takes: its move fails.
    const std::string longName = std::string(longestNameIn(save()) - 4, 'x') + ".png";
    // Where the limit is 255, the name is 251 letters plus ".png", which just fits; with "(1)"
    // added it needs 258.
    library->alsoWrite({longName});
    run();
    EXPECT_EQ(recorder->reports,
        (Reports {"start", "will plan.dzv", "error plan.dzv -307", "end plan.dzv FileError_Access",
            "finish PartiallyFailed"}));
    EXPECT_EQ(saved(), std::vector<std::string> {"plan.dzv2"});
    EXPECT_EQ(fileText(save() / "plan.dzv2"), "mine");

    // The failed file is still listed, so the second run takes it again, now without the long
    // name. Getting plan(1).dzv2 and not plan(2).dzv2 shows that the first try left nothing
    // behind.
    library->alsoWrite({});
    recorder->reports.clear();
    run();
    EXPECT_EQ(saved(), (std::vector<std::string> {"plan(1).dzv2", "plan.dzv2"}));
    EXPECT_EQ(model->count(), 0);
}

TEST_F(ConvertSessionTest, ASecondStartWhileARunGoesOnIsRefused)
{
    listFiles({"a.dzv"});
    std::promise<void> inside;
    std::promise<void> release;
    std::future<void> entered = inside.get_future();
    // Holds the first run inside the library call until released, so that the second start()
    // surely falls within it. The hook must run once: a second set_value() on the same promise
    // would throw.
    library->afterWriting([&] {
        inside.set_value();
        release.get_future().wait();
    });
    std::atomic<bool> returned {false};
    std::thread worker([&] {
        session->start();
        returned = true;
    });
    // Events have to be served here too, as the worker reaches the library only after its first
    // reports were taken. Waiting for zero seconds just polls the future.
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] { return entered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    session->start(); // refused at once: it would wait for the main thread otherwise
    release.set_value();
    ASSERT_TRUE(testkit::processEventsUntil([&] { return returned.load(); }));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(library->calls().size(), 1u);
    // The refused start sends no report of its own.
    EXPECT_EQ(std::count(recorder->reports.begin(), recorder->reports.end(), "start"), 1);
}

} // namespace

namespace {

// Calls convertFile() directly, without a session to prepare folders or to turn statuses into
// reports.
class ConverterWrapperTest : public SessionFixture {};

TEST_F(ConverterWrapperTest, OnlyFileURLsReachTheLibrary)
{
    const fs::path before = fs::current_path();
    const QUrl web("https://example.invalid/a.dzv");
    const QUrl source = url(sources() / "a.dzv");
    const QUrl destination = url(construction() / "output" / "a.dzv2");
    EXPECT_EQ(library->convertFile(web, destination, ""), -103);
    // With both URLs unusable the source decides the result, so it is checked before the
    // destination.
    EXPECT_EQ(library->convertFile(web, QUrl("https://example.invalid/out"), ""), -103);
    EXPECT_EQ(library->convertFile(source, QUrl("https://example.invalid/out"), ""), -104);
    // A file URL without a path is refused like a web address.
    EXPECT_EQ(library->convertFile(source, QUrl("file:"), ""), -104);
    // A library built on an empty URL refuses even a good source and destination, with the same
    // status as a bad destination.
    ScriptedLibrary homeless {QUrl()};
    EXPECT_EQ(homeless.convertFile(source, destination, ""), -104);
    EXPECT_TRUE(library->calls().empty());
    EXPECT_TRUE(homeless.calls().empty());
    // A refused call leaves the working directory of the process as it was.
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(ConverterWrapperTest, TheLibrarysStatusComesBackWithItsSign)
{
    // No session makes the output folder here, so the test does.
    fs::create_directories(construction() / "output");
    library->script("a.dzv", {2, 0, std::numeric_limits<std::int32_t>::min()});
    const QUrl source = url(sources() / "a.dzv");
    const QUrl destination = url(construction() / "output" / "a.dzv2");
    EXPECT_EQ(library->convertFile(source, destination, ""), 2);
    EXPECT_EQ(library->convertFile(source, destination, "pässword"), 0);
    // The lowest 32-bit value shows that the sign survives widening: taken as unsigned it would
    // come back as 2147483648.
    EXPECT_EQ(library->convertFile(source, destination, ""), -2147483648LL);
    const auto calls = library->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].password, "");
    EXPECT_EQ(calls[1].password, "pässword");
    EXPECT_EQ(calls[0].source, sources() / "a.dzv");
}

} // namespace

namespace {

class RelocationTest : public ConvertSessionTest {};

TEST_F(RelocationTest, FoldersMoveAsPairedAndLinksGoWithTheOutputFolder)
{
    listFiles({"plan.dzv"});
    const fs::path output = construction() / "output";
    library->afterWriting([&] {
        fs::create_directory(output / "pictures");
        std::ofstream(output / "pictures" / "photo.png") << "png";
        // The link points outside the scratch folders, so a cleanup that followed it would reach a
        // file that is not part of the output.
        fs::create_symlink("/etc/passwd", output / "link");
    });
    run();
    EXPECT_EQ(recorder->reports.back(), "finish Succeeded");
    // A name is put together from stem, number, dot and extension. The folder has no extension, so
    // "pictures" arrives as "pictures." with nothing after the dot.
    EXPECT_EQ(saved(), (std::vector<std::string> {"pictures.", "plan.dzv2"}));
    EXPECT_EQ(fileText(save() / "pictures." / "photo.png"), "png");
    // The link was not moved; the output folder went with it when the attempt ended.
    EXPECT_FALSE(fs::exists(fs::symlink_status(output)));
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

TEST_F(RelocationTest, AnotherFileSystemIsReachedByCopiesThatReplaceNothing)
{
    struct stat here {
    }, there {};
    // Differing device numbers mean that a plain rename cannot work between the two folders, which
    // is the case under test.
    if (::stat("/dev/shm", &there) != 0 || ::stat(construction().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // Has to come before the scratch folder, which is then created under /dev/shm.
    ScopedEnvironment sharedMemory("TMPDIR", "/dev/shm");
    ScratchFolder shm("varnel-save");
    // Replaces the save folder after the fixture has set up the session, so the session must look
    // the folder up during the run. saved() is not used below; the folder is listed directly.
    Preference::shared().setStoredSavePath(shm.path());
    std::ofstream(shm.path() / "plan.dzv2") << "mine";
    listFiles({"plan.dzv"});
    library->afterWriting([this] {
        fs::create_directory(construction() / "output" / "pictures");
        std::ofstream(construction() / "output" / "pictures" / "photo.png") << "png";
    });
    run();
    EXPECT_EQ(recorder->reports.back(), "finish Succeeded");
    EXPECT_EQ(fileText(shm.path() / "plan.dzv2"), "mine");
    EXPECT_EQ(fileText(shm.path() / "plan(1).dzv2"), "converted plan.dzv");
    // The taken plan.dzv2 raises the number for the folder too, giving stem, "(1)" and the bare
    // dot.
    EXPECT_EQ(fileText(shm.path() / "pictures(1)." / "photo.png"), "png");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(shm.path()))
        names.push_back(item.path().filename().string());
    // The three are the older plan.dzv2, plan(1).dzv2 and the pictures folder.
    EXPECT_EQ(names.size(), 3u) << "no temporary copy is left";
}

class PreferenceTest : public ScratchHome {};

TEST_F(PreferenceTest, TheSaveFolderIsTheStoredOneElseTheDefault)
{
    const fs::path defaultFolder = home() / "Documents" / "Tavorin" / "DZV2";
    EXPECT_EQ(Preference::shared().storedSavePath(), std::nullopt);
    EXPECT_EQ(Preference::shared().availableSavePath(), defaultFolder);
    // The stored path is returned as it is, although no such folder exists; the default comes back
    // only once the stored value is cleared.
    Preference::shared().setStoredSavePath(home() / "missing");
    EXPECT_EQ(Preference::shared().availableSavePath(), home() / "missing");
    Preference::shared().setStoredSavePath(std::nullopt);
    EXPECT_EQ(Preference::shared().storedSavePath(), std::nullopt);
    EXPECT_EQ(Preference::shared().availableSavePath(), defaultFolder);
}

TEST_F(PreferenceTest, ASharedKeyIsWrittenWithoutTouchingTheOthers)
{
    ZAMPreference& preference = ZAMPreference::shared();
    EXPECT_TRUE(preference.loadStoredPreferences().empty());
    preference.set(1, "LastCheckedPrivacyStatementVersion");
    EXPECT_EQ(preference.loadStoredPreferences(),
        (platform::Value::Dictionary {{"LastCheckedPrivacyStatementVersion", platform::Value(1)}}));
    preference.set(platform::Value(std::string("{{1, 2}, {3, 4}}")), "WhiteBoardWindowRect");
    preference.set(0, "ResearchUsageSituation");
    const auto settings = preference.loadStoredPreferences();
    // Three writes of three keys leave three entries, so a write merges into the stored settings
    // and does not replace them.
    EXPECT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings.at("WhiteBoardWindowRect"), platform::Value(std::string("{{1, 2}, {3, 4}}")));
    EXPECT_EQ(settings.at("ResearchUsageSituation"), platform::Value(0));
}

} // namespace
