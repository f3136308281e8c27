#pragma once

// The about panel: the application's icon, name, version ("short version (build)") and legal
// notice, at level 105 with the pen-operable title strip, left out of screen captures. One shared
// panel, made on first use and kept for the run; closing only orders its window out. It is placed
// on the screen of the window controller that asked for it (centred, its top at four fifths of the
// screen's height), else centred on the target screen, and placed again when a screen change
// leaves it partly off the target frame. While it is open it watches its window's closing and
// moves and the screen changes, registered once per showing. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <QLabel>

#include <map>
#include <memory>
#include <string>

class ZAMPresentationToolServices;

// The application information: "CFBundleShortVersionString" and "CFBundleVersion" from the build,
// "CFBundleIconFile" and "NSHumanReadableCopyright" from the resources.
using ZAMApplicationInformation = std::map<std::string, std::string>;
ZAMApplicationInformation mainApplicationInformation();

class ZAMInfoPanel : public ZAMAboutPanelControlling {
public:
    static constexpr int kWindowLevel = 105;
    static constexpr double kWidth = 320.0;
    static constexpr double kHeight = 210.0;

    static ZAMInfoPanel& standardAboutPanel();
    static ZAMInfoPanel* existingStandardAboutPanel();
    static void releaseStandardAboutPanel();

    // Loads the panel's contents.
    explicit ZAMInfoPanel(std::shared_ptr<ZAMPresentationToolServices> services = nullptr,
        ZAMApplicationInformation information = mainApplicationInformation());
    ~ZAMInfoPanel() override;
    ZAMInfoPanel(const ZAMInfoPanel&) = delete;
    ZAMInfoPanel& operator=(const ZAMInfoPanel&) = delete;

    ZAMWindow& infoPanel() const { return *m_infoPanel; }
    std::string appName() const { return m_appNameField->text().toStdString(); }
    std::string version() const { return m_versionField->text().toStdString(); }
    std::string legalText() const { return m_legalTextField->text().toStdString(); }
    bool hasIcon() const { return !m_appIconView->pixmap().isNull(); }
    // The panel's observations now (0 or 3).
    int observationCount() const;

    // A sender that is the tool bar's window controller places the panel on its window's screen.
    void showInfoPanel(ZAMActionSender* sender) override;
    void close() override;
    void infoPanelClose();
    void windowWillMove();
    void screenDidChange();

private:
    void awakeFromNib(const ZAMApplicationInformation& information);
    void stopObserving();

    std::shared_ptr<ZAMPresentationToolServices> m_services;
    std::unique_ptr<ZAMWindow> m_infoPanel;
    std::unique_ptr<QLabel> m_appIconView;
    std::unique_ptr<QLabel> m_appNameField;
    std::unique_ptr<QLabel> m_legalTextField;
    std::unique_ptr<QLabel> m_versionField;
    std::vector<std::unique_ptr<platform::PenAwareNode>> m_nodes;
    std::vector<std::pair<platform::NotificationCenter*, platform::NotificationCenter::Token>> m_observations;
};
