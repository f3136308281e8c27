#pragma once

// Helpers of the document controller tests: a widget application made before any test (the
// password prompt and the open panel are widgets), recording fakes of the controller's services
// and of the open road, and typing into the password prompt.

#include "04_Quillan/Document/ZAMControllerServices.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPasswordInputWindowController.h"

#include "platform/foundation/RecentDocuments.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace controller_test {

// Makes the widget application before the first test of the program, so that helpers that only
// need a GUI application find it, and ends it after the last test. The user's data folder points
// at a scratch folder meanwhile, so no controller reaches the real user's recent list.
class WidgetApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_dataVariable.emplace("XDG_DATA_HOME", (m_data.path() / "data").string());
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "quillan_document_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_application.reset();
        m_dataVariable.reset();
    }

private:
    std::unique_ptr<QApplication> m_application;
    ScratchFolder m_data {"quillan-controller-data"};
    std::optional<ScopedEnvironment> m_dataVariable;
};

// A recent list of its own for one controller, in a scratch folder that goes with the store.
inline std::shared_ptr<platform::RecentDocuments> scratchRecentDocuments()
{
    struct Holder {
        ScratchFolder folder {"quillan-recent"};
        platform::RecentDocuments store {folder.path() / platform::RecentDocuments::kFileName};
    };
    auto holder = std::make_shared<Holder>();
    return std::shared_ptr<platform::RecentDocuments>(holder, &holder->store);
}

inline const bool kWidgetApplicationInstalled =
    (testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment), true);

class FakeShield : public ZAMShield {
public:
    FakeShield(int level, std::vector<int>& released) : m_level(level), m_released(released) {}
    ~FakeShield() override { m_released.push_back(m_level); }

private:
    int m_level;
    std::vector<int>& m_released;
};

// Records what the controller asks of the application, tool bar, camera and usage reports;
// delayed work waits in a queue until the test runs it.
class FakeServices : public ZAMControllerServices {
public:
    std::int32_t currentZAMMode() const override { return mode; }
    void captureDesktopBG() override { calls.push_back("captureDesktopBG"); }
    void hideAllWindows() override { calls.push_back("hideAllWindows"); }
    void showAllWindows() override { calls.push_back("showAllWindows"); }
    void deleteAllHiddenWindows() override { calls.push_back("deleteAllHiddenWindows"); }
    void deleteCameraWindowsFromHiddenWindows() override { calls.push_back("deleteCameraWindowsFromHiddenWindows"); }
    void showMenuBarAndDock(bool show) override { calls.push_back(show ? "showMenuBarAndDock" : "hideMenuBarAndDock"); }
    void setMouseMode() override { calls.push_back("setMouseMode"); }
    void setMouseMode(int value) override { calls.push_back("setMouseMode:" + std::to_string(value)); }
    void showMultiUserDisableAlert() override { calls.push_back("showMultiUserDisableAlert"); }
    void showKeyboardWindowForSave(QScreen*) override { calls.push_back("showKeyboardWindowForSave"); }
    void closeKeyboardWindow() override { calls.push_back("closeKeyboardWindow"); }
    std::unique_ptr<ZAMShield> showShieldWindowWithLevel(int level) override
    {
        shieldsShown.push_back(level);
        return std::make_unique<FakeShield>(level, shieldsReleased);
    }
    std::unique_ptr<ZAMShield> showShieldWindowForPanel() override
    {
        shieldsShown.push_back(0);
        return std::make_unique<FakeShield>(0, shieldsReleased);
    }
    platform::Rect screenFrame() const override { return frame; }
    int displayArrangement() const override { return arrangement; }
    void switchWhiteboardMode() override { calls.push_back("switchWhiteboardMode"); }
    void mouseModeButton() override { calls.push_back("mouseModeButton"); }
    bool isCameraWindowShown() const override { return cameraShown; }
    bool hasSelectedVideoDevice() const override { return videoDevice; }
    std::int32_t cameraMode() const override { return cameraWindowMode; }
    void closeCameraWindowDiscardingAnnotation() override { calls.push_back("closeCameraWindow"); }
    void setCameraDocumentStatus(ZAMDocument&, int status) override
    {
        calls.push_back("setCameraDocumentStatus:" + std::to_string(status));
    }
    void closeCameraWindowShouldClose(ZAMDocument&, bool) override { calls.push_back("closeCameraWindowShouldClose"); }
    void bringCameraWindowFront() override { calls.push_back("bringCameraWindowFront"); }
    void measureAndSendUsageEvent(int eventType, const std::string& action) override
    {
        usageEvents.emplace_back(eventType, action);
    }
    bool openURLWithDefaultApplication(const std::filesystem::path& url) override
    {
        handedToSystem.push_back(url);
        return systemOpens;
    }
    std::string localizedString(const std::string& key) override { return key; }
    void performAfterDelay(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        delays.push_back(delay);
        delayed.push_back(std::move(work));
    }

    // Runs the delayed work queued so far (and what it queues in turn).
    void runDelayedWork()
    {
        while (!delayed.empty()) {
            auto work = std::move(delayed.front());
            delayed.pop_front();
            work();
        }
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::int32_t mode = 1;
    platform::Rect frame {0, 0, 1920, 1080};
    int arrangement = 0;
    bool cameraShown = false;
    bool videoDevice = false;
    std::int32_t cameraWindowMode = -1;
    bool systemOpens = true;
    std::vector<std::string> calls;
    std::vector<int> shieldsShown;
    std::vector<int> shieldsReleased;
    std::vector<std::pair<int, std::string>> usageEvents;
    std::vector<std::filesystem::path> handedToSystem;
    std::vector<std::chrono::milliseconds> delays;
    std::deque<std::function<void()>> delayed;
};

// The open road as a fake: protected files open only with their password (a wrong or missing
// one gives 3012); files listed in `failures` fail with that error code (3010 opens one page, a
// partial read); other files open with two pages. Close questions are recorded and answered by
// `closeAnswer`, or kept for the test to answer when it is none.
class FakeRoads : public ZAMDocumentRoads {
public:
    struct Attempt {
        std::filesystem::path url;
        std::string typeName;
        std::optional<std::string> password;
    };

    std::shared_ptr<ZAMDocument> makeDocumentWithContentsOfURL(const std::filesystem::path& url,
        const std::string& typeName, const std::optional<std::string>& password, platform::Error* error) override
    {
        attempts.push_back({url, typeName, password});
        auto document = std::make_shared<ZAMDocument>();
        if (auto found = passwords.find(url); found != passwords.end() && password != found->second) {
            platform::setError(error, platform::makeError("ConvertFromZAMFormat", 3012, ""));
            // The real read asks for the prompt itself, as long as the count allows one.
            if (askingController && askingController->getPasswordInputCount() <= 2)
                askingController->showPasswordWindow();
            return document;
        }
        if (auto failure = failures.find(url); failure != failures.end()) {
            platform::setError(error, platform::makeError("ConvertFromZAMFormat", failure->second, ""));
            if (failure->second == 3010)
                document->addPage(std::make_shared<ZAMPage>(document.get()));
            return document;
        }
        document->addPage(std::make_shared<ZAMPage>(document.get()));
        document->addPage(std::make_shared<ZAMPage>(document.get()));
        document->setReadWriteResult(true, std::nullopt);
        document->setSavedFileTypeIndex(ZAMDocument::fileTypeIndexFromTypeName(typeName));
        return document;
    }
    void canCloseDocument(ZAMDocument& document, std::function<void(bool)> answer) override
    {
        asked.push_back(&document);
        if (closeAnswer)
            answer(*closeAnswer);
        else
            pendingAnswer = std::move(answer);
    }

    std::map<std::filesystem::path, std::string> passwords;
    std::map<std::filesystem::path, long> failures;
    ZAMDocumentController* askingController = nullptr;
    std::vector<Attempt> attempts;
    std::vector<ZAMDocument*> asked;
    std::optional<bool> closeAnswer = true;
    std::function<void(bool)> pendingAnswer;
};

// Types the text into the prompt and presses OK.
inline void typePassword(ZAMPasswordInputWindowController& prompt, const std::string& password)
{
    prompt.textField()->setText(QString::fromStdString(password));
    prompt.okButtonControl()->click();
}

} // namespace controller_test
