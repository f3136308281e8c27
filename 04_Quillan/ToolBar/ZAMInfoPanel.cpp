/*
 * Builds the about panel and looks after it while it is open; a static slot holds the shared one.
 * The constructor puts four labels in the window, and awakeFromNib fills them from the information
 * map and the localized strings and sets the first position. showInfoPanel registers three
 * observers, places the panel afresh and brings it to the front. The will-close notification leads
 * to infoPanelClose, which removes the observers, so that the next showing can register them
 * again.
 */
#include "04_Quillan/ToolBar/ZAMInfoPanel.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include "platform/ui/WindowSystem.h"

#include "ZAMBuildVersion.h"

#include <QPixmap>

#include <cmath>

using platform::Point;
using platform::Rect;

namespace {

// A static inside a function is made at first use, so it does not depend on the start-up order of
// source files. The slot stays empty until standardAboutPanel fills it.
std::unique_ptr<ZAMInfoPanel>& sharedInfoPanelSlot()
{
    static std::unique_ptr<ZAMInfoPanel> shared;
    return shared;
}

// The window file "ZAMInfoPanel": the icon above the name, the version and the legal notice.
const Rect kIconFrame(128, 126, 64, 64);
// With y growing upward the rows run from the top down without overlap: icon 126 to 190, name 96
// to 120, version 72 to 92, legal notice 10 to 66.
const Rect kNameFrame(10, 96, 300, 24);
const Rect kVersionFrame(10, 72, 300, 20);
const Rect kLegalFrame(10, 10, 300, 56);
// The panel's top stays this far below the top of the target frame at its first place.
constexpr double kFirstPlaceTopGap = 150.0;

std::string valueOf(const ZAMApplicationInformation& information, const std::string& key)
{
    const auto found = information.find(key);
    return found == information.end() ? std::string() : found->second;
}

} // namespace

ZAMApplicationInformation mainApplicationInformation()
{
    return {{"CFBundleShortVersionString", QUILLAN_SHORT_VERSION}, {"CFBundleVersion", QUILLAN_BUILD_NUMBER},
        {"CFBundleIconFile", "Quillan.png"},
        {"NSHumanReadableCopyright", "Copyright © 2026 The Quillan developers. All rights reserved."}};
}

ZAMInfoPanel& ZAMInfoPanel::standardAboutPanel()
{
    auto& shared = sharedInfoPanelSlot();
    if (!shared)
        shared = std::make_unique<ZAMInfoPanel>();
    return *shared;
}

ZAMInfoPanel* ZAMInfoPanel::existingStandardAboutPanel()
{
    return sharedInfoPanelSlot().get();
}

void ZAMInfoPanel::releaseStandardAboutPanel()
{
    // Destroys the panel, so references obtained from standardAboutPanel end here; the next call
    // there makes a new one.
    sharedInfoPanelSlot().reset();
}

ZAMInfoPanel::ZAMInfoPanel(std::shared_ptr<ZAMPresentationToolServices> services, ZAMApplicationInformation information)
    : m_services(services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>()),
      m_infoPanel(std::make_unique<ZAMWindow>(
          Rect(0, 0, kWidth, kHeight), ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask, kWindowLevel)),
      m_appIconView(std::make_unique<QLabel>()),
      m_appNameField(std::make_unique<QLabel>()),
      m_legalTextField(std::make_unique<QLabel>()),
      m_versionField(std::make_unique<QLabel>())
{
    const std::pair<QLabel*, Rect> fields[] = {{m_appIconView.get(), kIconFrame}, {m_appNameField.get(), kNameFrame},
        {m_versionField.get(), kVersionFrame}, {m_legalTextField.get(), kLegalFrame}};
    for (const auto& [label, frame] : fields) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The vector holds pointers, so the nodes keep their addresses as it grows and the
        // references given to the content view stay valid.
        auto& node = *m_nodes.emplace_back(std::make_unique<platform::PenAwareNode>(label));
        node.setFrame(frame);
        m_infoPanel->contentView().addSubview(node);
    }
    QFont name = m_appNameField->font();
    name.setBold(true);
    name.setPixelSize(15);
    m_appNameField->setFont(name);
    m_legalTextField->setWordWrap(true);
    awakeFromNib(information);
}

ZAMInfoPanel::~ZAMInfoPanel()
{
    // The handlers capture this and the panel's window, so they are removed before either goes.
    stopObserving();
    m_nodes.clear();
}

void ZAMInfoPanel::awakeFromNib(const ZAMApplicationInformation& information)
{
    if (const std::optional<platform::Image> icon = m_services->imageNamed(valueOf(information, "CFBundleIconFile")))
        m_appIconView->setPixmap(
            QPixmap::fromImage(icon->bitmap()).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_appNameField->setText(QString::fromStdString(m_services->localizedString("STR_ZAM_APP_NAME")));
    // Task switchers show the panel by its title.
    m_infoPanel->window().setTitle(m_services->localizedString("STR_ZAM_APP_NAME"));
    // A short version "2.1" with build "340" shows as "2.1 (340)"; without a short version the
    // build stands alone, and without both the field stays blank.
    const std::string shortVersion = valueOf(information, "CFBundleShortVersionString");
    const std::string bundleVersion = valueOf(information, "CFBundleVersion");
    if (!shortVersion.empty())
        m_versionField->setText(QString::fromStdString(shortVersion + " (" + bundleVersion + ")"));
    else if (!bundleVersion.empty())
        m_versionField->setText(QString::fromStdString(bundleVersion));
    m_legalTextField->setText(QString::fromStdString(m_services->localizedStringFromTable(
        "NSHumanReadableCopyright", "InfoPlist", valueOf(information, "NSHumanReadableCopyright"))));
    const Rect target = m_services->targetFrame();
    const platform::Size size = m_infoPanel->frame().size;
    // The origin is the lower left corner, so the panel's height is subtracted as well: a 320 x
    // 220 panel on a 1920 x 1080 target goes to (800, 710), its top at 930, which is 150 below the
    // target's.
    m_infoPanel->setFrameOrigin(
        Point((target.width() - size.width) / 2, target.height() - kFirstPlaceTopGap - size.height));
    m_infoPanel->window().setLevel(kWindowLevel);
    m_infoPanel->window().setRole(platform::WindowRole::Dialog);
    m_infoPanel->setZAMTitlebar();
    m_infoPanel->setIsNoCapture(true);
}

int ZAMInfoPanel::observationCount() const
{
    return static_cast<int>(m_observations.size());
}

void ZAMInfoPanel::showInfoPanel(ZAMActionSender* sender)
{
    platform::Window& window = m_infoPanel->window();
    // Once per showing: a second show while the panel is open adds no observers.
    if (m_observations.empty()) {
        platform::NotificationCenter& windows = window.windowSystem().notificationCenter();
        // Wraps a handler so that it runs only when the notification's object is this panel's
        // window, as the centre belongs to the whole window system.
        const auto ofPanel = [&window](void (ZAMInfoPanel::*handler)(), ZAMInfoPanel* panel) {
            return [&window, handler, panel](const platform::Notification& notification) {
                if (notification.object == &window)
                    (panel->*handler)();
            };
        };
        m_observations.emplace_back(&windows,
            windows.addObserver(platform::kWindowWillCloseNotification, ofPanel(&ZAMInfoPanel::infoPanelClose, this)));
        m_observations.emplace_back(&windows,
            windows.addObserver(platform::kWindowWillMoveNotification, ofPanel(&ZAMInfoPanel::windowWillMove, this)));
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
        m_observations.emplace_back(&center,
            center.addObserver(ZAMDidChangeScreenParametersNotification,
                [this](const platform::Notification&) { screenDidChange(); }));
    }
    const auto* controller = dynamic_cast<const ZAMToolBarWindowControlling*>(sender);
    const std::shared_ptr<platform::Window> senderWindow = controller ? controller->window() : nullptr;
    if (senderWindow) {
        const Rect screen = m_services->screenFrameOfWindow(*senderWindow);
        const platform::Size size = m_infoPanel->frame().size;
        // Centred across the sender's screen with the panel's top at four fifths of its height. On
        // a 1920 x 1080 screen at the origin, a 320 x 220 panel goes to (800, 644), its top at
        // 864. Rounding down keeps the origin on whole points.
        m_infoPanel->setFrameOrigin(Point(std::floor(screen.minX() + screen.width() / 2 - size.width / 2),
            std::floor(screen.minY() + screen.height() * 4 / 5 - size.height)));
    } else {
        m_services->centerOnTargetScreen(window);
    }
    window.makeKeyAndOrderFront();
}

void ZAMInfoPanel::close()
{
    m_infoPanel->window().close();
}

void ZAMInfoPanel::stopObserving()
{
    // Two centres are in use, so each token goes back to the centre that gave it.
    for (const auto& [center, token] : m_observations)
        center->removeObserver(token);
    m_observations.clear();
}

void ZAMInfoPanel::infoPanelClose()
{
    m_services->makeActiveWindowKeyWindow(&m_infoPanel->window());
    stopObserving();
}

void ZAMInfoPanel::windowWillMove()
{
    m_services->closeGraphicMenu();
    m_services->activateZAM();
}

void ZAMInfoPanel::screenDidChange()
{
    platform::Window& window = m_infoPanel->window();
    // Even a panel partly outside is centred again: one 320 wide at x 1700 reaches 2020 on a
    // target 1920 wide. A hidden panel is left alone, since showInfoPanel places it at each
    // showing.
    if (window.isVisible() && !m_services->targetFrame().containsRect(window.frame()))
        m_services->centerOnTargetScreen(window);
}
