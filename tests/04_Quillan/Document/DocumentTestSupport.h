#pragma once

// Helpers shared by the document tests: the GUI application that fonts and pictures need,
// recording fakes of the edit-window controller and the camera window, scratch settings, and
// a comparison of objects through their property dictionaries.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/TestEnvironment.h"

#include <QGuiApplication>
#ifdef QUILLAN_WIDGET_TESTS
#include <QApplication>
#endif

#include <clocale>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace document_test {

inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quillan_document_tests";
    static char* argv[] = {name, nullptr};
#ifdef QUILLAN_WIDGET_TESTS
    // Widgets for the windows of the document and its controller.
    static QApplication app(argc, argv);
#else
    static QGuiApplication app(argc, argv);
#endif
}

// The edit-window controller as a recording fake.
class FakeEditWindowController : public ZAMEditWindowControlling {
public:
    ZAMDocument* document() const override { return m_document; }
    void setDocument(ZAMDocument* document) override { m_document = document; }
    bool canChangePage() const override { return allowPageChange; }
    void setZAMPage(const std::shared_ptr<ZAMPage>& page) override { shownPage = page; }
    void noteDocumentDidChange() override { ++changeNotes; }
    void documentDidChangePageSize(ZAMDocument&, platform::Size size) override { pageSizes.push_back(size); }
    void setTitleString(const std::string& title) override { titleString = title; }
    void setWindowTitle(const std::string& title) override { windowTitle = title; }
    void setDocumentEdited(bool edited) override { editedMark = edited; }
    void breakUserOperation(bool breakOperation) override { breaks.push_back(breakOperation); }

    bool allowPageChange = true;
    std::shared_ptr<ZAMPage> shownPage;
    int changeNotes = 0;
    std::vector<platform::Size> pageSizes;
    std::string titleString;
    std::string windowTitle;
    std::optional<bool> editedMark;
    std::vector<bool> breaks;

private:
    ZAMDocument* m_document = nullptr;
};

class FakeCameraWindow : public ZAMCameraWindowControlling {
public:
    bool isShowWindow() const override { return shown; }
    bool isShowFullScreenWindow() const override { return fullScreen; }
    ZAMEditWindowControlling* annotationWindowController() const override { return annotation; }

    bool shown = false;
    bool fullScreen = false;
    ZAMEditWindowControlling* annotation = nullptr;
};

// Installs a fresh fake as the shared edit-window controller for one test.
class InstalledController {
public:
    InstalledController() : fake(std::make_shared<FakeEditWindowController>())
    {
        ZAMDocument::setSharedDocumentWindowController(fake);
    }
    ~InstalledController() { ZAMDocument::setSharedDocumentWindowController(nullptr); }
    std::shared_ptr<FakeEditWindowController> fake;
};

// A settings model over a file in a scratch folder.
class ScratchSettings {
public:
    ScratchSettings() : m_store(m_folder.path() / "Settings.plist"), manager(m_store) {}

private:
    ScratchFolder m_folder {"quillan-settings"};
    ZAMUserDefaults m_store;

public:
    ZAMPreferenceManager manager;
};

// Switches the C and C++ locales to a comma-decimal locale for its lifetime; `active` is false
// when that locale is not installed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        m_previousC = std::setlocale(LC_ALL, nullptr);
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (active)
            m_previousGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~CommaDecimalLocale()
    {
        if (active)
            std::locale::global(m_previousGlobal);
        std::setlocale(LC_ALL, m_previousC.c_str());
    }
    bool active = false;

private:
    std::string m_previousC;
    std::locale m_previousGlobal;
};

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The road services of a test: the open alerts shown, by message ID.
class RecordingAlerts : public ZAMDocumentRoadServices {
public:
    void alertOpenFileError(const std::string& messageID) override { shown.push_back(messageID); }
    std::vector<std::string> shown;
};

// A rectangle object filled and outlined in red.
inline std::shared_ptr<ZAMRectanglePath> filledRectangle(const platform::Rect& bounds)
{
    auto rectangle = std::make_shared<ZAMRectanglePath>();
    rectangle->setBounds(bounds);
    rectangle->setStrokeWidth(1);
    rectangle->setStrokeColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
    rectangle->setFillColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
    return rectangle;
}

} // namespace document_test
