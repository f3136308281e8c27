/*
 * Checks the tools object that the conversion code reaches through free functions: what they
 * answer without one, how it is installed, replaced and destroyed, and how results reach a
 * receiver from another thread. The installed object is shared by the whole process, so the
 * fixture destroys it after each test. Delivery hangs on a token: a caller takes the token of the
 * current receiver, hands it over with the result, and the result arrives only while that token is
 * still the current one. The tests hold weak pointers to see when an object is released.
 */
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <set>

#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

using namespace testkit;
using namespace std::chrono_literals;

namespace {

class ToolsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the shared object is gone before the
    // folder it may point to, and the next test starts without one.
    void TearDown() override { COXMTools::destroyTool(); }
    TempFolder m_folder;
};

TEST_F(ToolsTest, FunctionsAnswerNeutralResultsWithoutToolsObject)
{
    // Makes the starting state certain instead of relying on what ran before.
    COXMTools::destroyTool();
    EXPECT_EQ(COXMTools::sharedTool(), nullptr);
    EXPECT_FALSE(OXMToolsIsValidate());
    EXPECT_TRUE(OXMToolsGetWorkingPath().empty());
    EXPECT_EQ(OXMToolsGetCallback(), nullptr);
    EXPECT_EQ(OXMToolsGetUserRef(), nullptr);
    EXPECT_EQ(OXMToolsGetAppName(), "");
    EXPECT_EQ(OXMToolsGetOSVersion(), "");
    // The display sizes answer "0" rather than an empty string, so they can still be read as
    // numbers.
    EXPECT_EQ(OXMToolsGetDisplayWidth(), "0");
    EXPECT_EQ(OXMToolsGetDisplayHeight(), "0");
    EXPECT_EQ(OXMToolsGetDate(), "");
    OXMAttrMap result;
    EXPECT_FALSE(OXMToolsCreatePolygonImage(m_folder.path() / "p.png", {}, result));
    EXPECT_FALSE(OXMToolsCreateEllipseImage(m_folder.path() / "e.png", {}));
    EXPECT_EQ(OXMToolsCreateBase64TextData({{{"CDATA", "a"}}}), "");
    EXPECT_TRUE(OXMToolsConvertBase64TextDataToString("e1xydGYxfQ==").empty());
    EXPECT_FALSE(OXMToolsCreateBGImage(m_folder.path() / "b.png", OXMAttrMap {}, OXMAttrMap {}));
    EXPECT_FALSE(OXMToolsCreateBGImage(m_folder.path() / "b.png", OXMAttrMap {}, OXMPathList {}));
    EXPECT_FALSE(OXMToolsCreateBGRepeatedImage(m_folder.path() / "b.png", {}));
    EXPECT_FALSE(OXMToolsCreateBGPatternImage(m_folder.path() / "b.png", {}, 1, "white"));
    // A false result is not enough: the image functions must not have left a file either.
    EXPECT_TRUE(fs::is_empty(m_folder.path()));
}

TEST_F(ToolsTest, InstalledObjectAnswersThroughTheFunctionsAndTheConverterInterface)
{
    ResultReceiver receiver;
    auto tools = installTools(m_folder.path(), &receiver);
    tools->setAppName("Quillan 1.0");
    tools->setOSVersion("Linux 6.1");
    tools->setDisplayResolution("1920", "1080");
    EXPECT_TRUE(OXMToolsIsValidate());
    EXPECT_EQ(OXMToolsGetWorkingPath(), m_folder.path());
    EXPECT_EQ(COXMToolsInterface::sharedInterface(), tools.get());
    EXPECT_EQ(OXMToolsGetUserRef(), &receiver);
    EXPECT_EQ(OXMToolsGetCallback(), &ResultReceiver::callback);
    EXPECT_EQ(OXMToolsGetAppName(), "Quillan 1.0");
    EXPECT_EQ(OXMToolsGetOSVersion(), "Linux 6.1");
    EXPECT_EQ(OXMToolsGetDisplayWidth(), "1920");
    EXPECT_EQ(OXMToolsGetDisplayHeight(), "1080");
    EXPECT_EQ(OXMToolsGetDate(), "");
    // The base object draws nothing.
    EXPECT_FALSE(OXMToolsCreateBGPatternImage(m_folder.path() / "b.png", {}, 1, "white"));

    // The order matters. The local pointer is given up first, so that destroyTool releases the
    // last owner and the weak pointer shows whether it really did.
    std::weak_ptr<COXMTools> watched = tools;
    tools.reset();
    COXMTools::destroyTool();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(COXMToolsInterface::sharedInterface(), nullptr);
    EXPECT_TRUE(OXMToolsGetWorkingPath().empty());
}

TEST_F(ToolsTest, ValidityNeedsWorkingFolderAndCallback)
{
    // Starts with neither folder nor callback and adds them one by one, so each is shown to be
    // needed by itself. Taking the callback away again shows that validity is worked out anew and
    // not remembered.
    auto tools = installTools({}, nullptr);
    EXPECT_FALSE(OXMToolsIsValidate());
    tools->setCallback(&ResultReceiver::callback);
    EXPECT_FALSE(OXMToolsIsValidate()); // still no working folder
    tools->setWorkingPath(m_folder.path());
    EXPECT_TRUE(OXMToolsIsValidate()); // the user reference may be empty
    tools->setCallback(nullptr);
    EXPECT_FALSE(OXMToolsIsValidate());
}

TEST_F(ToolsTest, ReplacingTheToolsObjectReleasesTheOldOne)
{
    auto first = installTools(m_folder.path(), nullptr);
    std::weak_ptr<COXMTools> watched = first;
    // Leaves the installed share as the only owner. Without this the old object would live on and
    // the check below could not hold.
    first.reset();
    // The returned pointer is dropped at once; the new object lives on because it is installed.
    installTools(m_folder.path() / "other", nullptr);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(OXMToolsGetWorkingPath(), m_folder.path() / "other");
}

TEST_F(ToolsTest, AsyncCallbackDeliversOnAnotherThreadAfterTheDelay)
{
    ResultReceiver receiver;
    installTools(m_folder.path(), &receiver);
    const OXMReceiverToken token = OXMToolsGetReceiverToken();
    // Taken before the calls, so the measured time cannot come out shorter than the delay itself.
    const auto started = std::chrono::steady_clock::now();
    // The longer delay is asked for first and must arrive second: code 3 after 0 ms, then code 7
    // after 100 ms. This shows that a waiting result does not hold up later ones.
    OXMAsyncCallback(100, 7, {}, token);
    OXMAsyncCallback(0, 3, {}, token);
    const auto results = receiver.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].code, 3);
    EXPECT_EQ(results[1].code, 7);
    EXPECT_GE(results[1].at - started, 100ms);
    EXPECT_NE(results[0].thread, std::this_thread::get_id());
}

TEST_F(ToolsTest, EveryToolsObjectAndEveryNewReceiverHasATokenOfItsOwn)
{
    // Zero is the answer when nothing is installed, so no real receiver may get it; the last check
    // makes sure of that.
    EXPECT_EQ(OXMToolsGetReceiverToken(), 0u);
    ResultReceiver receiver;
    std::set<OXMReceiverToken> tokens;
    // Each round takes three tokens: after installing, after setting the user reference and after
    // setting the callback. The values set are the same ones again, yet three rounds must give 3 *
    // 3 = 9 different tokens.
    for (int i = 0; i < 3; ++i) {
        auto tools = installTools(m_folder.path(), &receiver);
        EXPECT_EQ(OXMToolsGetReceiverToken(), tools->receiverToken());
        tokens.insert(tools->receiverToken());
        tools->setUserRef(&receiver);
        tokens.insert(tools->receiverToken());
        tools->setCallback(&ResultReceiver::callback);
        tokens.insert(tools->receiverToken());
    }
    EXPECT_EQ(tokens.size(), 9u);
    EXPECT_EQ(tokens.count(0), 0u);
}

TEST_F(ToolsTest, AsyncCallbackDropsResultsWithoutTheirReceiver)
{
    ResultReceiver receiver;
    OXMAsyncCallback(0, 1, {}, OXMToolsGetReceiverToken()); // nobody installed
    {
        // Nothing is delivered before the receivers have changed.
        DeliveryGate gate;
        installTools(m_folder.path(), &receiver);
        const OXMReceiverToken token = OXMToolsGetReceiverToken();
        OXMAsyncCallback(0, 2, {}, 0); // meant for no receiver
        // The temporary object is destroyed at the end of this statement, so its token belongs to
        // nobody by the time the result could be delivered.
        OXMAsyncCallback(0, 3, {}, std::make_shared<COXMTools>()->receiverToken()); // a receiver that has gone
        OXMAsyncCallback(50, 4, {}, token);
        COXMTools::destroyTool(); // uninstalled before the delay has passed
        OXMAsyncCallback(0, 5, {}, token);
        // The same receiver installed again with a new tools object is not the one the results were for.
        installTools(m_folder.path(), &receiver);
        // Uses the token of the first object although the same receiver is installed again. The
        // token decides, not the receiver's address.
        OXMAsyncCallback(0, 6, {}, token);
    }
    // The gate ended with the inner scope, so a result that was wrongly kept could arrive now. The
    // wait gives it time to do so before the receiver is found empty.
    EXPECT_TRUE(receiver.settle(50ms).empty());
}

} // namespace
