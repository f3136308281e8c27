/*
 * Runs COXMEngine against a scripted converter registered for ".zam" and checks which result codes
 * come back, on which thread and when. A test sets up the shared Script, gives the engine its
 * paths, starts an import or export and waits on the ResultReceiver that the installed tools
 * object reports to. Script carries orders to the converter and observations back, so tests read
 * its plain fields after a result has arrived, a synchronous call has returned or the engine has
 * been destroyed. Where order matters, a promise holds the conversion open until the test releases
 * it.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

using namespace testkit;
using namespace std::chrono_literals;

namespace {

// What the test converter does and what it saw.
struct Script {
    // ReturnFalse and Raise are separate because the engine looks at the text of an exception when
    // it picks a code, while a plain false carries no text.
    enum class Mode { Succeed, ReturnFalse, Raise };
    Mode mode = Mode::Succeed;
    std::string error;
    // When set, the conversion waits for it before it ends.
    std::shared_future<void> hold;
    // Set when the first conversion has begun.
    std::promise<void> running;
    // A promise can be fulfilled once and a second set_value() throws, yet some tests run several
    // conversions with the same script.
    std::once_flag runningOnce;
    // Counts the converters built, so 0 proves that a request failed before the factory was
    // called. It is atomic because a test reads it while a conversion is still held on another
    // thread.
    std::atomic<int> created {0};
    // Overwritten by each conversion or step, so it names the thread of the latest one.
    std::thread::id thread;
    std::string password;
    fs::path readSrc;
    fs::path readDst;
    fs::path writeSrc;
    fs::path writeDst;
    // Filled by the single steps; readProcess() and writeProcess() leave it alone.
    std::vector<std::string> steps;
};

// A converter that imports by writing "content.xml" into the native folder and exports by writing the
// target file, or fails as its script says.
class ScriptedConverter : public CBaseConverter {
public:
    // The body counts through m_script because the parameter has already been moved from.
    explicit ScriptedConverter(std::shared_ptr<Script> script) : m_script(std::move(script)) { ++m_script->created; }

    bool readProcess() override
    {
        // The values are copied before run(), which may block or throw, so a test can inspect them
        // whatever the outcome.
        m_script->readSrc = m_readSrcPath;
        m_script->readDst = m_readDstPath;
        m_script->password = m_readSrcPassword;
        return run(m_readDstPath / "content.xml");
    }
    bool writeProcess() override
    {
        m_script->writeSrc = m_writeSrcPath;
        m_script->writeDst = m_writeDstPath;
        return run(m_writeDstPath);
    }
    bool unzip() override { return step("unzip"); }
    bool convertToZAM() override { return step("convertToZAM"); }
    bool convertFromZAM() override { return step("convertFromZAM"); }
    bool zip() override { return step("zip"); }

private:
    // Common body of import and export. It announces the start before it waits on hold: a test
    // that waits for running and then releases hold would otherwise wait forever.
    bool run(const fs::path& output)
    {
        m_script->thread = std::this_thread::get_id();
        std::call_once(m_script->runningOnce, [&] { m_script->running.set_value(); });
        // A default-constructed shared_future is not valid and must not be waited on; scripts
        // without a hold go straight through.
        if (m_script->hold.valid()) {
            m_script->hold.wait();
        }
        switch (m_script->mode) {
        case Script::Mode::Succeed: writeFile(output, "<zam/>"); return true;
        case Script::Mode::ReturnFalse: return false;
        case Script::Mode::Raise: throw std::runtime_error(m_script->error);
        }
        return false;
    }
    // Records the call even when it is going to fail. Unlike run() it ignores hold, writes no file
    // and turns Raise into a plain false.
    bool step(const std::string& name)
    {
        m_script->steps.push_back(name);
        m_script->thread = std::this_thread::get_id();
        return m_script->mode == Script::Mode::Succeed;
    }

    std::shared_ptr<Script> m_script;
};

// Member order matters here: the folder and the receiver are built first and destroyed last, so
// they outlive the registration and the tools pointer.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        // The receiver becomes the callback of the tools object, which is how each test sees its
        // results. The source file needs to exist for the engine's check, but its text is not read
        // by the scripted converter.
        m_tools = installTools(m_folder.path() / "OXMFolder", &m_receiver);
        m_source = m_folder.path() / "source.zam";
        writeFile(m_source, "package");
    }
    // Runs before the fixture's members are destroyed, so the tools object is dropped while its
    // receiver still exists.
    void TearDown() override { COXMTools::destroyTool(); }

    // The lambda holds its own shared_ptr, so every converter it makes reports to this test's
    // Script and keeps that Script alive.
    COXMConverterTable::Factory factory()
    {
        return [script = m_script] {
            return std::unique_ptr<CBaseConverter>(std::make_unique<ScriptedConverter>(script));
        };
    }

    TempFolder m_folder;
    ResultReceiver m_receiver;
    std::shared_ptr<COXMTools> m_tools;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
    // Must stay below m_script: the initialiser calls factory(), which copies that pointer.
    COXMConverterTable::ScopedRegistration m_registration {".zam", factory()};
    fs::path m_source;
};

TEST_F(EngineTest, ImportRunsOnAnotherThreadAndFillsTheNativeFolder)
{
    COXMEngine engine;
    const fs::path data = engine.getDataPath();
    EXPECT_EQ(data, m_folder.path() / "OXMFolder" / "data");
    engine.setReadSrcPath(m_source);
    engine.setReadSrcPassword("secret");

    engine.read();
    const auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 0);
    // Three different threads take part: the one of the test, the one that converts and the one
    // that delivers the result.
    EXPECT_NE(m_script->thread, std::this_thread::get_id());
    EXPECT_NE(results[0].thread, std::this_thread::get_id());
    EXPECT_NE(results[0].thread, m_script->thread);
    EXPECT_EQ(readFile(data / "content.xml"), "<zam/>");
    EXPECT_EQ(m_script->readSrc, m_source);
    EXPECT_EQ(m_script->readDst, data);
    EXPECT_EQ(m_script->password, "secret");

    // The password stays in force for the next import of the same engine.
    engine.read();
    // The receiver keeps earlier deliveries, so waitFor() takes the total so far: 2 after the
    // second import.
    EXPECT_EQ(m_receiver.waitFor(2).size(), 2u);
    EXPECT_EQ(m_script->password, "secret");
}

TEST_F(EngineTest, ExportWritesTheTargetFromTheNativeFolder)
{
    COXMEngine engine;
    // The target's extension selects the converter for an export, as the source's does for an
    // import.
    const fs::path target = m_folder.path() / "out.zam";
    engine.setWriteDstPath(target);
    engine.write(); // the native folder need not exist for the checks
    const auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(m_script->writeSrc, engine.getDataPath());
    EXPECT_EQ(readFile(target), "<zam/>");
}

// Outcomes of a conversion that ran, by what the converter did.
struct OutcomeCase {
    // Becomes the last part of the generated test name, so it may hold letters and digits but no
    // spaces.
    const char* name;
    bool forImport;
    Script::Mode mode;
    const char* error;
    std::int32_t code;
};

class EngineOutcomeTest : public EngineTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(EngineOutcomeTest, ReportsTheResultCode)
{
    const OutcomeCase& outcome = GetParam();
    m_script->mode = outcome.mode;
    m_script->error = outcome.error;
    COXMEngine engine;
    engine.setReadSrcPath(m_source);
    // Both paths are set so that one body serves either direction.
    engine.setWriteDstPath(m_folder.path() / "out.zam");
    outcome.forImport ? engine.read() : engine.write();
    const auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, outcome.code);
}

// Code 4 needs three things together: an import, an exception, and a text that is exactly
// "Z_DATA_ERROR". With ": entry 2" added, or with the same text on an export, the code is 5.
INSTANTIATE_TEST_SUITE_P(Outcomes, EngineOutcomeTest,
    ::testing::Values(OutcomeCase {"ZipDataErrorOnImport", true, Script::Mode::Raise, "Z_DATA_ERROR", 4},
        OutcomeCase {"LongerErrorText", true, Script::Mode::Raise, "Z_DATA_ERROR: entry 2", 5},
        OutcomeCase {"OtherError", true, Script::Mode::Raise, "group generate error", 5},
        OutcomeCase {"PipelineFalseOnImport", true, Script::Mode::ReturnFalse, "", 5},
        OutcomeCase {"ZipDataErrorOnExport", false, Script::Mode::Raise, "Z_DATA_ERROR", 5},
        OutcomeCase {"PipelineFalseOnExport", false, Script::Mode::ReturnFalse, "", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ExtensionInAnotherLetterCaseFailsOnTheConversionThread)
{
    // The file exists, so the request passes the first check and fails later, when no converter is
    // found: ".ZAM" does not match the registered ".zam". The factory is therefore not called and
    // created stays 0.
    const fs::path upper = m_folder.path() / "SOURCE.ZAM";
    writeFile(upper, "package");
    COXMEngine engine;
    engine.setReadSrcPath(upper);
    engine.read();
    const auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 5);
    EXPECT_EQ(m_script->created.load(), 0);
}

TEST_F(EngineTest, FailedChecksReportAfterTheDelayAndConversionsAsSoonAsTheyEnd)
{
    // The script makes the second engine fail with 4 and the missing source gives 5, so the code
    // tells which engine a result belongs to.
    m_script->mode = Script::Mode::Raise;
    m_script->error = "Z_DATA_ERROR";
    COXMEngine missing;
    missing.setReadSrcPath(m_folder.path() / "missing.zam");
    COXMEngine wrongPassword;
    wrongPassword.setReadSrcPath(m_source);

    // Taken before both requests, so the measured span cannot be shorter than the real delay.
    const auto started = std::chrono::steady_clock::now();
    missing.read();
    wrongPassword.read();
    std::vector<ResultReceiver::Delivery> results = m_receiver.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    // The conversion's result comes when it ends, which may be before or after the failed check's.
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    EXPECT_EQ(results[0].code, 4);
    EXPECT_EQ(results[1].code, 5); // the missing source, 100 ms after its request
    EXPECT_GE(results[1].at - started, 100ms);
    // One converter for two requests: the missing source did not get that far, and its pending
    // report did not block the other engine.
    EXPECT_EQ(m_script->created.load(), 1);
}

TEST_F(EngineTest, EveryFailedCheckReportsFive)
{
    struct CheckCase {
        const char* name;
        fs::path source;
        fs::path target;
        bool forImport;
    };
    const std::vector<CheckCase> cases = {
        {"empty source", {}, {}, true},
        {"missing source", m_folder.path() / "nothing.zam", {}, true},
        {"empty target", {}, {}, false},
    };
    // Total of results expected so far. All cases share one receiver, so the first case waits for
    // 1, the second for 2 and the third for 3.
    std::size_t expected = 0;
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        COXMEngine engine;
        engine.setReadSrcPath(check.source);
        engine.setWriteDstPath(check.target);
        check.forImport ? engine.read() : engine.write();
        const auto results = m_receiver.waitFor(++expected);
        ASSERT_EQ(results.size(), expected);
        EXPECT_EQ(results.back().code, 5);
    }
    EXPECT_EQ(m_script->created.load(), 0);
}

TEST_F(EngineTest, SourceThatIsAFolderOrADanglingLinkPassesTheExistenceCheck)
{
    const fs::path folder = m_folder.path() / "folder.zam";
    fs::create_directories(folder);
    const fs::path link = m_folder.path() / "link.zam";
    // The link itself exists although its target does not, so a check that followed links would
    // reject it.
    fs::create_symlink(m_folder.path() / "gone", link);
    COXMEngine engine;
    engine.setReadSrcPath(folder);
    engine.read();
    // The first import must be over before the next one starts, or the second would be refused
    // with 5. Both give 0 because the scripted converter does not open its source.
    m_receiver.waitFor(1);
    engine.setReadSrcPath(link);
    engine.read();
    const auto results = m_receiver.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(results[1].code, 0);
}

TEST_F(EngineTest, WithoutAValidToolsObjectNothingStartsAndTheDataPathWaits)
{
    // Removes the object that SetUp() installed, so the engine starts with no tools at all.
    COXMTools::destroyTool();
    COXMEngine engine;
    EXPECT_TRUE(engine.getDataPath().empty());
    engine.setReadSrcPath(m_source);
    engine.read();

    // A tools object without callback is not valid either.
    auto noCallback = installTools(m_folder.path() / "OXMFolder", nullptr);
    EXPECT_FALSE(OXMToolsIsValidate());
    EXPECT_TRUE(engine.getDataPath().empty());

    // An empty path is not remembered: the same engine asks again and gets a real one as soon as
    // valid tools exist.
    installTools(m_folder.path() / "first", &m_receiver);
    EXPECT_EQ(engine.getDataPath(), m_folder.path() / "first" / "data");
    installTools(m_folder.path() / "second", &m_receiver);
    EXPECT_EQ(engine.getDataPath(), m_folder.path() / "first" / "data"); // fixed once computed

    // The failed check's result was meant for no receiver.
    EXPECT_TRUE(m_receiver.settle(100ms).empty());
    // The source was present and had a known extension, so the missing tools object alone kept the
    // converter from being built.
    EXPECT_EQ(m_script->created.load(), 0);
}

TEST_F(EngineTest, ASecondConversionWhileOneRunsIsRefused)
{
    std::promise<void> release;
    m_script->hold = release.get_future().share();
    COXMEngine first;
    first.setReadSrcPath(m_source);
    first.read();
    // Makes sure the first conversion is really under way; without this wait the second engine
    // could get in first.
    m_script->running.get_future().wait();

    COXMEngine second;
    second.setWriteDstPath(m_folder.path() / "out.zam");
    second.write();
    EXPECT_FALSE(second.readProcess()); // synchronous calls are refused as well
    EXPECT_FALSE(second.unzip());
    // Three calls were refused but two results arrive: write() and readProcess() each report 5,
    // while unzip() just returns false.
    auto results = m_receiver.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].code, 5);
    EXPECT_EQ(results[1].code, 5);
    EXPECT_EQ(m_script->created.load(), 1);

    release.set_value();
    results = m_receiver.waitFor(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].code, 0);

    // Once the result is out the next conversion may start.
    second.write();
    results = m_receiver.waitFor(4);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[3].code, 0);
}

// An engine that runs a step of the test when its destruction begins, before the engine's own part goes.
class WatchedEngine : public COXMEngine {
public:
    explicit WatchedEngine(std::function<void()> dying) : m_dying(std::move(dying)) {}
    // A derived destructor's body runs before the base destructor, so m_dying is called while
    // COXMEngine is still whole and its conversion may still be running.
    ~WatchedEngine() override { m_dying(); }

private:
    std::function<void()> m_dying;
};

TEST_F(EngineTest, DestroyingAnEngineWaitsForItsConversionWhoseResultStillArrives)
{
    std::promise<void> release;
    m_script->hold = release.get_future().share();
    fs::path data;
    std::thread::id destroyedOn;
    {
        // The conversion is held until the engine's destruction has begun.
        auto engine = std::make_unique<WatchedEngine>([&] {
            destroyedOn = std::this_thread::get_id();
            // Without this release the engine would wait for a conversion that is itself waiting
            // for hold, and the test would hang.
            release.set_value();
        });
        data = engine->getDataPath();
        engine->setReadSrcPath(m_source);
        engine->read();
        m_script->running.get_future().wait();
        engine->setReadSrcPath(m_folder.path() / "other.zam"); // the running conversion keeps its copy
    }
    // Joined: the conversion has ended with the engine.
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    // The path was changed while the conversion was held, yet the converter saw the first one.
    EXPECT_EQ(m_script->readSrc, m_source);
    EXPECT_TRUE(fs::exists(data / "content.xml"));
    const auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 0);
}

TEST_F(EngineTest, AReceiverGoneWhileItsConversionRunsHearsNothing)
{
    std::promise<void> release;
    m_script->hold = release.get_future().share();
    // Kept on the heap so that the test can destroy it in the middle of a conversion.
    auto gone = std::make_unique<ResultReceiver>();
    installTools(m_folder.path() / "OXMFolder", gone.get());
    {
        COXMEngine engine;
        engine.setReadSrcPath(m_source);
        engine.read();
        // The conversion must have begun under the old receiver before that receiver is destroyed.
        m_script->running.get_future().wait();
        // The receiver goes; a new one comes in its place, possibly at the same address.
        gone.reset();
        installTools(m_folder.path() / "OXMFolder", &m_receiver);
        // Released inside the block because the engine, destroyed at its end, waits for the
        // conversion.
        release.set_value();
    }
    EXPECT_TRUE(m_receiver.settle().empty());
}

TEST_F(EngineTest, AReceiverReplacedBeforeDeliveryHearsNothing)
{
    ResultReceiver other;
    {
        // Declared before the engine, so it is destroyed after it.
        DeliveryGate gate;
        COXMEngine engine;
        engine.setReadSrcPath(m_folder.path() / "missing.zam");
        engine.read(); // reported after 100 ms
        installTools(m_folder.path() / "OXMFolder", &other);
    }
    // The wait covers the 100 ms delay of the failed check. Neither the new receiver nor the one
    // in place at the time of the request gets the result.
    EXPECT_TRUE(other.settle(100ms).empty());
    EXPECT_TRUE(m_receiver.deliveries().empty());
}

TEST_F(EngineTest, ProcessBodiesRunOnTheCallingThreadAndStillReport)
{
    COXMEngine engine;
    engine.setReadSrcPath(m_source);
    EXPECT_TRUE(engine.readProcess());
    EXPECT_EQ(m_script->thread, std::this_thread::get_id());
    auto results = m_receiver.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 0);

    // The upper-case extension has no converter, so the call returns false and also reports 5.
    engine.setWriteDstPath(m_folder.path() / "out.ZAM");
    EXPECT_FALSE(engine.writeProcess());
    results = m_receiver.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].code, 5);
}

TEST_F(EngineTest, SingleStepsRunSynchronouslyWithoutCallback)
{
    COXMEngine engine;
    engine.setReadSrcPath(m_source);
    engine.setWriteDstPath(m_folder.path() / "out.zam");
    EXPECT_TRUE(engine.unzip());
    EXPECT_TRUE(engine.convertToZAM());
    EXPECT_TRUE(engine.convertFromZAM());
    EXPECT_TRUE(engine.zip());
    EXPECT_EQ(m_script->steps, (std::vector<std::string> {"unzip", "convertToZAM", "convertFromZAM", "zip"}));
    // No converter is registered here for ".iwb". Even this failure sends no result, so the return
    // value is the caller's sole sign of it.
    engine.setWriteDstPath(m_folder.path() / "out.iwb");
    EXPECT_FALSE(engine.zip());
    EXPECT_TRUE(m_receiver.settle().empty());
}

TEST(EngineConverterChoice, ExtensionErrorQuotesTheExtension)
{
    COXMEngine engine;
    // The extension runs from the last dot and is put in quotes. Inside them each quote and each
    // ampersand gets an ampersand in front, so .z"a&m becomes .z&"a&&m; a name without a dot gives
    // empty quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file", "invalid file extention \"\""},
        {"file.ZAM", "invalid file extention \".ZAM\""},
        {"file.z\"a&m", "invalid file extention \".z&\"a&&m\""},
    };
    for (const auto& [name, message] : cases) {
        try {
            engine.createConverter(name);
            // Reached when createConverter() did not throw, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(EngineConverterChoice, RegisteredConvertersAreChosenExactly)
{
    auto script = std::make_shared<Script>();
    COXMConverterTable::ScopedRegistration dzv(
        ".dzv", [script] { return std::unique_ptr<CBaseConverter>(std::make_unique<ScriptedConverter>(script)); });
    COXMEngine engine;
    EXPECT_NE(engine.createConverter("a.dzv"), nullptr);
    // ".dzv2" begins with a registered extension, but the whole extension has to match. The count
    // of 1 below shows that the factory ran for the first name alone.
    EXPECT_THROW(engine.createConverter("a.dzv2"), std::runtime_error);
    EXPECT_EQ(script->created.load(), 1);
}

} // namespace
