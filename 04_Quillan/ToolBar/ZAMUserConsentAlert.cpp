/*
 * Lays out and shows a one-button alert about privacy permissions. The presenter makes the alert
 * and calls alertPrivacyPermission, which sizes the window and passes on to userConsetAlert for
 * the icon, the title and the base class's showing steps. The window size has to be set first,
 * because the icon's position is worked out from the window's height. The services supply the
 * icon, the translated title and the screen that place centres on.
 */
#include "04_Quillan/ToolBar/ZAMUserConsentAlert.h"

#include "04_Quillan/ToolBar/ZAMInfoPanel.h"
#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

#include <QPixmap>

using platform::Point;
using platform::Rect;

namespace {

// In the 480 x 211 window the message ends at x = 109 + 354 = 463, and it starts 21 to the right
// of the icon, whose right edge is at 24 + 64 = 88.
const Rect kPrivacyMessageFrame(109, 30, 354, 141);
constexpr double kIconSide = 64.0;
constexpr double kIconLeft = 24.0;
constexpr double kIconTopGap = 20.0;

} // namespace

std::shared_ptr<ZAMUserConsentAlert> ZAMUserConsentAlert::ualert(std::shared_ptr<ZAMPresentationToolServices> services)
{
    return std::make_shared<ZAMUserConsentAlert>(
        services ? std::move(services) : std::make_shared<ZAMPresentationToolServices>());
}

ZAMUserConsentAlert::ZAMUserConsentAlert(std::shared_ptr<ZAMPresentationToolServices> services)
    : m_services(std::move(services))
{
    button(1).setHidden(true);
    button(2).setHidden(true);
}

void ZAMUserConsentAlert::alertPrivacyPermission(Callback target, const std::string& message)
{
    window().setFrame(Rect(0, 0, kPrivacyWidth, kPrivacyHeight));
    messageNode().setFrame(kPrivacyMessageFrame);
    userConsetAlert(message, "STR_OK", std::move(target));
}

void ZAMUserConsentAlert::userConsetAlert(const std::string& message, const char* firstButton, Callback target)
{
    const double height = window().frame().height();
    // y grows upwards, so the gap is taken off the height: with 211 the icon's lower edge is at
    // 211 - 20 - 64 = 127.
    iconNode().setFrame(Rect(kIconLeft, height - kIconTopGap - kIconSide, kIconSide, kIconSide));
    // Without an icon image the view is left as it was and the alert is still shown; an icon that
    // is not square is fitted inside the 64 x 64 area.
    if (const auto icon = m_services->imageNamed(mainApplicationInformation()["CFBundleIconFile"]))
        iconView().setPixmap(QPixmap::fromImage(icon->bitmap())
                                 .scaled(static_cast<int>(kIconSide), static_cast<int>(kIconSide), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation));
    window().window().setTitle(m_services->localizedString("STR_ZAM_APP_NAME"));
    window().setZAMTitlebar();
    // The common steps show the message's translation, or the message itself without one, and
    // title the first button; the second and third stay hidden.
    showAlert(message.empty() ? std::nullopt : std::optional<std::string>(message), firstButton, nullptr, nullptr,
        std::move(target));
}

void ZAMUserConsentAlert::place()
{
    const std::optional<Rect> screen = m_services->targetScreen();
    // The services' target frame stands in when no target screen is known. On a 1920 x 1080 screen
    // at the origin a 480 x 211 window goes to x = 960 - 240 = 720 and y = 540 - 211 = 329.
    const Rect frame = screen ? *screen : m_services->targetFrame();
    const platform::Size size = window().frame().size;
    // Horizontally centred on the target screen, its top at the screen's middle.
    window().setFrameOrigin(
        Point(frame.minX() + frame.width() / 2 - size.width / 2, frame.minY() + frame.height() / 2 - size.height));
}

void ZAMConsentAlertPresenter::alertPrivacyPermission(const std::string& message, std::function<void()> confirmed)
{
    // The pointer returned by ualert is dropped when this statement ends, so the alert depends on
    // holding itself while it is shown.
    ZAMUserConsentAlert::ualert()->alertPrivacyPermission(
        ZAMAlert::callback(
            m_consentLifetime, std::function<void(ZAMAlert&)>([confirmed = std::move(confirmed)](ZAMAlert&) {
                // Calling an empty std::function throws, so a caller that needs no notice may pass
                // none.
                if (confirmed)
                    confirmed();
            })),
        message);
}
