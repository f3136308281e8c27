#pragma once

// The alert that tells the user which system privacy permissions the application is missing: the
// application's icon and name, the message and one OK button, 480 x 211 at level 999, placed on
// the target screen without the alerts' shield and without the "do not show again" box. OK closes
// it with result 1000 and then calls the target's selector once. The alert keeps itself alive
// from its showing to its closing. Main thread only.

#include "04_Quillan/Window/ZAMAlert.h"

#include <memory>
#include <string>

class ZAMPresentationToolServices;

class ZAMUserConsentAlert : public ZAMAlert {
public:
    static constexpr double kPrivacyWidth = 480.0;
    static constexpr double kPrivacyHeight = 211.0;

    // ualert - a new alert; init: the alert with its second and third buttons hidden.
    static std::shared_ptr<ZAMUserConsentAlert> ualert(std::shared_ptr<ZAMPresentationToolServices> services = nullptr);
    explicit ZAMUserConsentAlert(std::shared_ptr<ZAMPresentationToolServices> services);

    // The privacy layout with the message and OK.
    void alertPrivacyPermission(Callback target, const std::string& message);
    // The message key (or text) and the first
    // button's key; without a key the button is hidden.
    void userConsetAlert(const std::string& message, const char* firstButton, Callback target);

protected:
    bool showsShield() const override { return false; }
    void place() override;

private:
    std::shared_ptr<ZAMPresentationToolServices> m_services;
};

#include "04_Quillan/Window/ZAMAlertPresenter.h"

// The shell's alerts with the privacy alert as a consent alert.
class ZAMConsentAlertPresenter : public ZAMAlertPresenter {
public:
    using ZAMAlertPresenter::ZAMAlertPresenter;
    void alertPrivacyPermission(const std::string& message, std::function<void()> confirmed) override;

private:
    std::shared_ptr<int> m_consentLifetime = std::make_shared<int>(0);
};
