#pragma once

// The shell's alerts as alerts of the catalogue: the screen manager's and the facade's, the debug
// display, and the document roads' error, save-question and cannot-open alerts.

#include "04_Quillan/App/QuillanServiceInterfaces.h"

#include <functional>
#include <memory>

class ZAMAlertPresenter : public ZAMAlertPresenting, public std::enable_shared_from_this<ZAMAlertPresenter> {
public:
    // The debug display's termination; the application's terminate by default.
    explicit ZAMAlertPresenter(std::function<void()> terminate = nullptr);

    void alertScreenResolutionDidChange(std::function<void()> didEnd) override;
    void alertInvalidDisplayArrangement(std::function<void(int checkBoxState)> didEnd) override;
    void alertMultiUserDisable(std::function<void(int checkBoxState)> didEnd) override;
    void alertDebugMessage(int number) override;
    void alertOpenFileError(const std::string& messageID) override;
    void alertConfirmSave(std::int32_t docType, std::function<void(int)> answer) override;
    void alertCannotOpenFile() override;
    void makeActiveAlertIfNeed() override;
    void alertPrivacyPermission(const std::string& message, std::function<void()> confirmed) override;
    void alertEnterFolderName(std::function<void()> didEnd) override;
    void alertLocationErrorAndEnterLocation(std::function<void()> didEnd) override;

private:
    // A kind with the check box; the completion gets its state.
    void showWithCheckBox(int kind, std::function<void(int)> didEnd);
    void showKindThen(int kind, std::function<void()> didEnd);

    std::function<void()> m_terminate;
    // The sender of the alerts' callbacks: they run only while the presenter lives.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
