#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "DZVTestSupport.h"
#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMEngine.h"

namespace {

using namespace dzvtest;

// Collects the result codes that the engine delivers to the tools object's callback.
class Results {
public:
    static void callback(std::int32_t code, OXMCallbackParams, void* userRef)
    {
        auto* results = static_cast<Results*>(userRef);
        std::lock_guard<std::mutex> lock(results->m_mutex);
        results->m_codes.push_back(code);
        results->m_changed.notify_all();
    }

    // The next code delivered; -1 when none arrives in time.
    int next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_codes.size() > m_taken; })) {
            return -1;
        }
        return m_codes[m_taken++];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_codes;
    std::size_t m_taken = 0;
};

class DZVEngineImportTest : public ::testing::Test {
protected:
    DZVEngineImportTest() : m_tools(m_folder.path() / "work")
    {
        m_tools.tools().setCallback(&Results::callback);
        m_tools.tools().setUserRef(&m_results);
    }

    // Imports the package through the engine; the result code it reports.
    int open(const fs::path& package, const std::string& password)
    {
        COXMEngine engine;
        engine.setReadSrcPath(package);
        engine.setReadSrcPassword(password);
        engine.readProcess();
        return m_results.next();
    }

    fs::path data() const { return m_folder.path() / "work" / "data"; }

    TempFolder m_folder;
    TestTools m_tools;
    Results m_results;
    COXMConverterTable::ScopedRegistration m_registration{
        ".dzv", [] { return std::unique_ptr<CBaseConverter>(std::make_unique<TreeConverter>()); }};
};

const std::string kPage = svgPage("", pathElement("M 0 0 L 10 10", strokeStyle("rgb(0%,0%,0%)", "1")));

TEST_F(DZVEngineImportTest, ProtectedPackageOpensOnlyWithItsPassword)
{
    const fs::path package = m_folder.path() / "locked.dzv";
    writePackage(package, {{"page_001.svg", kPage}}, "Passw0rd");
    EXPECT_EQ(open(package, ""), 4);
    EXPECT_EQ(open(package, "password"), 4);
    EXPECT_FALSE(fs::exists(data() / "content.xml"));
    EXPECT_EQ(open(package, "Passw0rd"), 0);
    EXPECT_TRUE(fs::exists(data() / "content.xml"));
}

TEST_F(DZVEngineImportTest, UnprotectedPackagesAreNeverAskedForAPassword)
{
    const fs::path package = m_folder.path() / "plain.dzv";
    writePackage(package, {{"page_001.svg", kPage}});
    EXPECT_EQ(open(package, ""), 0);
    EXPECT_EQ(open(package, "unneeded"), 0);

    std::string bytes = readFile(package);
    bytes[30 + std::string("page_001.svg").size()] = '\xFF';
    writeFile(package, bytes);
    EXPECT_EQ(open(package, ""), 5);
    EXPECT_EQ(open(package, "any"), 5);
}

} // namespace
