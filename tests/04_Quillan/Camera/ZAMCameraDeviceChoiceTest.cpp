/*
 * Checks how the camera window reacts to a choice in its camera pop-up and to cameras coming and
 * going. The fixture adds two cameras before the window opens, so the tests can pick them by item
 * index. The outcome is read from the controller's input and chosen ID, from the calls the
 * recorder noted and from the posted notifications. Plug, unplug and in-use changes are queued for
 * the main thread, so a test has to drain mainThread before it looks at their effect. Questions to
 * the user are answered by calling the callback that the recorder kept.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

#include <future>

namespace {

class CameraDeviceChoiceTest : public CameraWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first. The manager then has to observe, because without that a
        // connect queues no work for the main thread. Both cameras exist before openWindow, so the
        // first pop-up already lists them.
        CameraWindowFixture::SetUp();
        manager.startObserving();
        visualiser = provider.addDevice(cameraSpec("Visualiser", 0x01100000, "QRT4-1"));
        // Has no serial number and another vendor, so it sorts behind the Visualiser and becomes
        // item 2.
        webcam = provider.addDevice(cameraSpec("Webcam", 0x01200000, std::nullopt, false));
        openWindow();
    }

    // Counts over all the notifications posted so far, so the tests compare running totals: 1
    // after the first choice, 2 after the input is removed.
    int deviceChangeNotifications() const
    {
        auto posted = notificationsPosted();
        return static_cast<int>(
            std::count(posted.begin(), posted.end(), std::string(ZAMCameraViewDeviceDidChangeNotification)));
    }

    std::shared_ptr<platform::CaptureDevice> visualiser;
    std::shared_ptr<platform::CaptureDevice> webcam;
};

TEST_F(CameraDeviceChoiceTest, ThePopUpListsNoCameraThenTheCamerasInListOrder)
{
    ASSERT_EQ(popUp.numberOfItems(), 3);
    EXPECT_EQ(popUp.itemAtIndex(0).title, "");
    // A tag is the camera's index in the list, one less than its item index. The item for no
    // camera has -1 and carries no object.
    EXPECT_EQ(popUp.itemAtIndex(0).tag, -1);
    EXPECT_EQ(popUp.itemAtIndex(0).representedObject, nullptr);
    EXPECT_EQ(popUp.itemAtIndex(1).title, "Visualiser");
    EXPECT_EQ(popUp.itemAtIndex(1).tag, 0);
    EXPECT_EQ(popUp.itemAtIndex(1).representedObject, visualiser);
    EXPECT_EQ(popUp.itemAtIndex(2).representedObject, webcam);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    // Serves only as a distinct address; the test compares the pointer and does not read the
    // number.
    int hand = 0;
    controller().showCameraDevice(&hand);
    EXPECT_EQ(popUp.menuMouse(), &hand);
    EXPECT_TRUE(recorder.has("closeQuickToolBarControl"));
}

TEST_F(CameraDeviceChoiceTest, ChoosingACameraSetsItUpAndChoosingItemZeroRemovesTheInput)
{
    popUp.pick(1);
    ASSERT_TRUE(controller().videoDeviceInput());
    EXPECT_EQ(controller().videoDeviceInput()->device(), visualiser);
    EXPECT_EQ(controller().selectedVideoDeviceUniqueID(), visualiser->uniqueID());
    EXPECT_TRUE(controller().sessionManager()->videoSession()->isRunning());
    // Kind 4 follows from the maker's vendor ID together with the serial number QRT4-1.
    EXPECT_EQ(controller().sessionManager()->cameraDeviceKind(), 4);
    EXPECT_EQ(recorder.previewSession, controller().sessionManager()->videoSession());
    EXPECT_TRUE(recorder.has("usage 7 Visualiser"));
    EXPECT_EQ(recorder.viewUVC, controller().UVCController());
    // The whole list is compared, so the choice must schedule exactly one delayed call, of one
    // second.
    EXPECT_EQ(mainThread.delays(), std::vector<double> {1.0});
    EXPECT_EQ(deviceChangeNotifications(), 1);
    const auto& writerCalls = lastWriter->calls();
    // Searches the writer's calls instead of comparing the list, so neither their order nor
    // further calls matter here.
    EXPECT_NE(std::find(writerCalls.begin(), writerCalls.end(), "setKyrnoCamera YES"), writerCalls.end());
    EXPECT_NE(std::find(writerCalls.begin(), writerCalls.end(), "setVideoDeviceInput " + visualiser->uniqueID()),
        writerCalls.end());

    // The same camera again: nothing changes.
    recorder.calls.clear();
    popUp.pick(1);
    EXPECT_EQ(deviceChangeNotifications(), 1);
    EXPECT_FALSE(recorder.has("documentStatus 1"));
    // Still 1: the second pick did not add another input for the same camera.
    EXPECT_EQ(provider.inputCount(visualiser->uniqueID()), 1);

    // Frames arrive: the capabilities follow the recorder's report.
    controller().fileWriterCanRecording();
    EXPECT_TRUE(controller().canRecording());
    EXPECT_TRUE(controller().canCapture());

    popUp.pick(0);
    EXPECT_FALSE(controller().videoDeviceInput());
    EXPECT_FALSE(controller().selectedVideoDeviceUniqueID());
    EXPECT_TRUE(controller().sessionManager()->videoSession()->inputs().empty());
    // Removing the input counts as a device change too, so the total goes from 1 to 2.
    EXPECT_EQ(deviceChangeNotifications(), 2);
    // Recording and capture were true just before, so for these two the loop proves a reset and
    // not merely an initial false.
    for (bool capability : {controller().canRecording(), controller().canCapture(), controller().canUVC(),
             controller().canRoll(), controller().canZoomIn(), controller().canZoomOut(), controller().canAutoFocus(),
             controller().canFreeze(), controller().isRecording()})
        EXPECT_FALSE(capability);
}

TEST_F(CameraDeviceChoiceTest, ACameraThatCannotBeOpenedKeepsItsChoiceWithoutInputOrNotification)
{
    auto spec = cameraSpec("Broken", 0x01300000, std::nullopt, false);
    spec.inputFails = true;
    provider.addDevice(spec);
    // A camera added with addDevice after the window opened needs this refresh to be listed; with
    // connectDevice the tests just drain the main thread.
    controller().refreshDevices();
    popUp.pick(popUpIndexOf("Broken"));
    EXPECT_FALSE(controller().videoDeviceInput());
    // The chosen ID and the input are separate state: the ID is kept although no input could be
    // made.
    EXPECT_TRUE(controller().selectedVideoDeviceUniqueID());
    EXPECT_FALSE(controller().UVCController());
    EXPECT_EQ(deviceChangeNotifications(), 0);
}

TEST_F(CameraDeviceChoiceTest, AnEditedAnnotationIsAskedAboutBeforeTheCameraChangesWhateverTheAnswer)
{
    popUp.pick(1);
    recorder.documentEdited = true;
    recorder.calls.clear();
    popUp.pick(2);
    EXPECT_TRUE(recorder.has("canCloseAnnotationDocument"));
    EXPECT_EQ(controller().videoDeviceInput()->device(), visualiser) << "waits for the answer";
    // Even false lets the change go on. The answer ends the wait but cannot veto the new camera.
    recorder.closeDocumentAnswer(false);
    EXPECT_EQ(controller().videoDeviceInput()->device(), webcam);
    EXPECT_TRUE(recorder.has("makeKeyAndOrderFront"));
}

TEST_F(CameraDeviceChoiceTest, UnpluggingTheShownCameraOffersAnotherOnlyWhenOneIsListed)
{
    popUp.pick(1);
    provider.disconnectDevice(visualiser->uniqueID());
    mainThread.drain();
    EXPECT_FALSE(controller().videoDeviceInput());
    // The item for no camera and the Webcam remain.
    EXPECT_EQ(popUp.numberOfItems(), 2);
    ASSERT_TRUE(recorder.has("alertConfirmSwitchCamera"));
    // 1000 accepts the offer and the Webcam gets the input; 1001, used in the next test, declines
    // it.
    recorder.switchCameraAnswer(1000);
    ASSERT_TRUE(controller().videoDeviceInput());
    EXPECT_EQ(controller().videoDeviceInput()->device(), webcam);

    // The last camera goes: no camera is left to offer.
    recorder.calls.clear();
    provider.disconnectDevice(webcam->uniqueID());
    mainThread.drain();
    EXPECT_FALSE(controller().videoDeviceInput());
    EXPECT_EQ(popUp.numberOfItems(), 1);
    EXPECT_FALSE(recorder.has("alertConfirmSwitchCamera"));
}

TEST_F(CameraDeviceChoiceTest, NoAlertWhileTheWindowIsNotOnScreenAndNoAnswersNoCamera)
{
    popUp.pick(2);
    recorder.visible = false;
    provider.disconnectDevice(webcam->uniqueID());
    mainThread.drain();
    EXPECT_FALSE(recorder.has("alertConfirmSwitchCamera"));

    recorder.visible = true;
    provider.addDevice(cameraSpec("Webcam", 0x01200000, std::nullopt, false));
    controller().refreshDevices();
    // The maker's cameras are listed first, so the Visualiser is item 1 again after the Webcam has
    // returned.
    popUp.pick(1);
    provider.disconnectDevice(visualiser->uniqueID());
    mainThread.drain();
    ASSERT_TRUE(recorder.has("alertConfirmSwitchCamera"));
    recorder.switchCameraAnswer(1001);
    // Declining selects the item for no camera, although the Webcam is still listed and could be
    // used.
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    EXPECT_FALSE(controller().videoDeviceInput());
}

TEST_F(CameraDeviceChoiceTest, ACameraInUseGetsItsInputOnceFreeOnTheMainThread)
{
    visualiser->setInUseByAnotherApplication(true);
    mainThread.drain();
    popUp.pick(1);
    EXPECT_FALSE(controller().videoDeviceInput()) << "a camera in use gets no input";
    EXPECT_EQ(controller().selectedVideoDeviceUniqueID(), visualiser->uniqueID());

    std::thread deviceThread([&] { visualiser->setInUseByAnotherApplication(false); });
    // Has to be read before join, since a joined thread no longer has its ID.
    auto deviceThreadID = deviceThread.get_id();
    deviceThread.join();
    EXPECT_FALSE(controller().videoDeviceInput()) << "nothing happens on the device thread";
    // The device thread did no more than post one piece of work; the input is made when this
    // thread drains the queue.
    EXPECT_EQ(mainThread.posters(), std::vector<std::thread::id> {deviceThreadID});
    mainThread.drain();
    ASSERT_TRUE(controller().videoDeviceInput());
    EXPECT_EQ(controller().videoDeviceInput()->device(), visualiser);

    // The shown camera taken by another program keeps its input.
    visualiser->setInUseByAnotherApplication(true);
    mainThread.drain();
    EXPECT_TRUE(controller().videoDeviceInput());
}

TEST_F(CameraDeviceChoiceTest, AConnectedCameraIsListedAndTheShownOneStays)
{
    popUp.pick(1);
    // Location 0x01050000 lies below 0x01100000, so the new camera sorts first and takes the plain
    // name. The shown one moves from item 1 to item 2 and becomes Visualiser #2, while the
    // selection stays with the device object and not with the index.
    provider.connectDevice(cameraSpec("Visualiser", 0x01050000, "QRT2-7"));
    mainThread.drain();
    ASSERT_EQ(popUp.numberOfItems(), 4);
    EXPECT_EQ(popUp.itemAtIndex(1).title, "Visualiser");
    EXPECT_EQ(popUp.itemAtIndex(2).title, "Visualiser #2");
    EXPECT_EQ(popUp.itemAtIndex(popUp.indexOfSelectedItem()).representedObject, visualiser);
    EXPECT_EQ(controller().videoDeviceInput()->device(), visualiser);
    EXPECT_EQ(provider.inputCount(visualiser->uniqueID()), 1);
}

TEST_F(CameraDeviceChoiceTest, TheSessionCarriesSyntheticFramesToTheWritersOutput)
{
    popUp.pick(1);
    std::promise<platform::VideoFrame> frame;
    // More than one frame may arrive, and setting the promise a second time would throw.
    std::once_flag once;
    lastWriter->videoDataOutput()->setSampleBufferHandler(
        [&](const platform::VideoFrame& f) { std::call_once(once, [&] { frame.set_value(f); }); });
    auto first = frame.get_future().get();
    // The handler refers to locals of this test, so it is taken off before they go out of scope.
    lastWriter->videoDataOutput()->setSampleBufferHandler(nullptr);
    auto format = visualiser->activeFormat();
    EXPECT_EQ(first.width, format.width);
    EXPECT_EQ(first.height, format.height);
}

} // namespace
