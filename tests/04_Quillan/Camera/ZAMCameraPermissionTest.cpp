/*
 * Checks how the camera controller settles the camera and microphone permissions before it lets
 * the camera window open. The tests set a status on the synthetic authorization, start the
 * questions and drain the main-thread queue, through which answers and follow-up questions pass.
 * The outcome is read from `answers`, filled by the controller's handler, and from the recorder's
 * ordered list of calls. An empty `answers` means that a question is still open or that the window
 * stays closed.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

namespace {

using platform::MediaAuthorization;
using platform::MediaType;

class CameraPermissionTest : public CameraWindowFixture {
protected:
    platform::SyntheticMediaAuthorization& authorization() { return provider.syntheticAuthorization(); }

    // Starts the questions; the handler's answer lands in `answer`.
    void request()
    {
        controller().requestMediaAuthorizationStatusWithHandler([this](bool allowed) { answers.push_back(allowed); });
    }

    // One entry for each run of the handler, so comparing with a one-element vector also shows
    // that it ran exactly once.
    std::vector<bool> answers;
};

TEST_F(CameraPermissionTest, BothAllowedOrRestrictedOpenTheWindowWithoutQuestionOrShield)
{
    authorization().setStatus(MediaType::Video, MediaAuthorization::Restricted);
    request();
    mainThread.drain();
    EXPECT_EQ(answers, std::vector<bool> {true});
    EXPECT_TRUE(authorization().requests().empty());
    EXPECT_FALSE(recorder.hasPrefix("showShield"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"setMouseMode", "setPenMode 3"}));
    // Consent status 1 stands for allowed; Restricted is reported the same way.
    EXPECT_EQ(controller().cameraConsentStatus(), 1);
    EXPECT_EQ(controller().microphoneConsentStatus(), 1);
}

TEST_F(CameraPermissionTest, AnUndecidedMicrophoneIsAskedBehindAShieldAndItsAnswerComesFromAnotherThread)
{
    authorization().setStatus(MediaType::Audio, MediaAuthorization::NotDetermined);
    request();
    mainThread.drain();
    EXPECT_EQ(authorization().requests(), std::vector<MediaType> {MediaType::Audio});
    EXPECT_TRUE(recorder.has("showShield 21"));
    EXPECT_TRUE(answers.empty());

    // The thread is joined before the check, so an empty `answers` means that the answer waits in
    // the queue, not that the thread was late.
    std::thread system([&] { authorization().answerRequest(MediaType::Audio, true); });
    system.join();
    EXPECT_TRUE(answers.empty()) << "the answer moves to the main thread";
    mainThread.drain();
    EXPECT_EQ(answers, std::vector<bool> {true});
    EXPECT_EQ(recorder.calls.back(), "setPenMode 3");
}

TEST_F(CameraPermissionTest, ACameraRefusedInTheQuestionStillAsksTheMicrophoneAndAnswersNo)
{
    authorization().setStatus(MediaType::Video, MediaAuthorization::NotDetermined);
    authorization().setStatus(MediaType::Audio, MediaAuthorization::NotDetermined);
    request();
    // 0 is undecided; the refusal below makes it 2, where an allowed device reads 1.
    EXPECT_EQ(controller().cameraConsentStatus(), 0);
    authorization().answerRequest(MediaType::Video, false);
    mainThread.drain();
    EXPECT_EQ(controller().cameraConsentStatus(), 2);
    EXPECT_TRUE(authorization().hasPendingRequest(MediaType::Audio));
    // One refusal outweighs this yes: no for the camera and yes for the microphone give a single
    // false.
    authorization().answerRequest(MediaType::Audio, true);
    mainThread.drain();
    EXPECT_EQ(answers, std::vector<bool> {false});
    // A refusal given just now in the system's question brings no alert; the next test shows that
    // an earlier one does.
    EXPECT_FALSE(recorder.has("alertMediaPermissionError"));
}

TEST_F(CameraPermissionTest, ACameraRefusedEarlierShowsTheAlertAndItsOKLeavesFullScreenAndRestoresThePenMode)
{
    authorization().setStatus(MediaType::Video, MediaAuthorization::Denied);
    recorder.zamMode = 1;
    request();
    mainThread.drain();
    EXPECT_TRUE(recorder.has("alertMediaPermissionError"));
    EXPECT_FALSE(recorder.hasPrefix("showShield"));
    EXPECT_TRUE(authorization().requests().empty()) << "the microphone is not asked";
    EXPECT_EQ(recorder.penModeValue, 0);

    // Cleared so that the comparison holds just the calls made by the alert's answer, in their
    // order.
    recorder.calls.clear();
    recorder.permissionAnswer(1000);
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string> {
            "setPenMode 3", "releaseShield 0", "resetProcessingButton", "whiteboardWindowButton"}));
    EXPECT_TRUE(answers.empty()) << "the window is not shown";
}

TEST_F(CameraPermissionTest, AMicrophoneRefusedEarlierKeepsTheWindowClosed)
{
    authorization().setStatus(MediaType::Audio, MediaAuthorization::Denied);
    request();
    mainThread.drain();
    EXPECT_TRUE(recorder.has("alertMediaPermissionError"));
    EXPECT_EQ(controller().cameraConsentStatus(), 1);
    EXPECT_EQ(controller().microphoneConsentStatus(), 2);
    // The handler is not called with false here; it is not called at all.
    EXPECT_TRUE(answers.empty());
}

TEST_F(CameraPermissionTest, ForTheBackgroundChooserTheShieldSitsAtLevel104AndARefusalClosesTheChooser)
{
    controller().setCameraMode(2);
    authorization().setStatus(MediaType::Video, MediaAuthorization::NotDetermined);
    request();
    EXPECT_TRUE(recorder.has("showShield 104"));

    // The first question is still unanswered; the second request meets the stored refusal and
    // takes the alert's road instead.
    authorization().setStatus(MediaType::Video, MediaAuthorization::Denied);
    recorder.calls.clear();
    request();
    mainThread.drain();
    recorder.permissionAnswer(1000);
    EXPECT_TRUE(recorder.has("closeBGSelectWindow"));
    EXPECT_TRUE(recorder.has("releaseShield 1"));
}

TEST_F(CameraPermissionTest, WithoutTheStatusEverythingCountsAsAllowedAndWithoutTheRequestNothingIsAsked)
{
    authorization().setOffersAuthorizationStatus(false);
    EXPECT_EQ(
        controller().requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(MediaType::Video, [](bool) {}), 1);
    authorization().setOffersAuthorizationStatus(true);
    authorization().setOffersAccessRequest(false);
    authorization().setStatus(MediaType::Video, MediaAuthorization::NotDetermined);
    bool called = false;
    // 0 comes back for undecided and the handler stays uncalled, so a caller must not wait for an
    // answer here.
    EXPECT_EQ(controller().requestMediaAuthorizationStatusWithMediaTypeCompletionHandler(
                  MediaType::Video, [&](bool) { called = true; }),
        0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(recorder.hasPrefix("showShield"));
}

} // namespace
