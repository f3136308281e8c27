/*
 * Turns the shell's alert requests into ZAMAlert objects. A method picks a kind number, wraps the
 * caller's completion in a callback and shows a fresh alert; showWithCheckBox and showKindThen
 * share that work for completions that want the check box state or no value. The callbacks name
 * m_lifetime as their sender, and since an alert holds its sender only weakly, destroying the
 * presenter drops the completions still pending. Answers come back through the completion, not as
 * return values.
 */
#include "04_Quillan/Window/ZAMAlertPresenter.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Window/ZAMAlert.h"

namespace {

// Kinds of the catalogue the shell shows.
constexpr int kConfirmSaveAnnotation = 2;
constexpr int kConfirmSaveWhiteboard = 3;
constexpr int kMultiUserDisable = 22;
constexpr int kEnterFolderName = 12;
constexpr int kLocationErrorAndEnterLocation = 21;
constexpr int kCannotOpenFile = 31;
constexpr int kOpenFileErrorMessageID = 33;
constexpr int kScreenResolutionDidChange = 36;
constexpr int kInvalidDisplayArrangement = 43;
// The whiteboard document kind of the save question.
constexpr std::int32_t kWhiteboardDocument = 2;

} // namespace

ZAMAlertPresenter::ZAMAlertPresenter(std::function<void()> terminate) : m_terminate(std::move(terminate))
{
    if (!m_terminate)
        m_terminate = [] {
            // The application is looked up when termination is asked for, not when the presenter
            // is built; without one the call does nothing.
            if (QuillanApplication* application = QuillanApplication::sharedApplication())
                application->terminate(nullptr);
        };
}

void ZAMAlertPresenter::alertScreenResolutionDidChange(std::function<void()> didEnd)
{
    ZAMAlert::alert()->showKind(kScreenResolutionDidChange,
        ZAMAlert::callback(m_lifetime, std::function<void(ZAMAlert&)>([didEnd = std::move(didEnd)](ZAMAlert&) {
            if (didEnd)
                didEnd();
        })));
}

void ZAMAlertPresenter::alertInvalidDisplayArrangement(std::function<void(int)> didEnd)
{
    showWithCheckBox(kInvalidDisplayArrangement, std::move(didEnd));
}

void ZAMAlertPresenter::alertMultiUserDisable(std::function<void(int)> didEnd)
{
    showWithCheckBox(kMultiUserDisable, std::move(didEnd));
}

void ZAMAlertPresenter::showWithCheckBox(int kind, std::function<void(int)> didEnd)
{
    // The check box is read inside the callback, once the alert has closed, because the user can
    // change it until then.
    ZAMAlert::alert()->showKind(kind,
        ZAMAlert::callback(m_lifetime, std::function<void(ZAMAlert&)>([didEnd = std::move(didEnd)](ZAMAlert& alert) {
            if (didEnd)
                didEnd(alert.checkBoxState());
        })));
}

void ZAMAlertPresenter::alertDebugMessage(int number)
{
    // m_terminate is copied into the call, so the presenter keeps its own for a later debug
    // message.
    ZAMAlert::alertDebugMessage(number, m_terminate);
}

void ZAMAlertPresenter::alertOpenFileError(const std::string& messageID)
{
    ZAMAlert::alert()->showKind(kOpenFileErrorMessageID, {}, {}, messageID);
}

void ZAMAlertPresenter::alertConfirmSave(std::int32_t docType, std::function<void(int)> answer)
{
    // Only document kind 2 asks the whiteboard question; other values, unknown ones included, get
    // the annotation question.
    const int kind = docType == kWhiteboardDocument ? kConfirmSaveWhiteboard : kConfirmSaveAnnotation;
    ZAMAlert::alert()->showKind(kind,
        ZAMAlert::callback(m_lifetime, std::function<void(ZAMAlert&)>([answer = std::move(answer)](ZAMAlert& alert) {
            // The answer is the alert's raw result, not a button index: the first button gives
            // 1000, the second 1001.
            if (answer)
                answer(alert.result());
        })),
        ZAMAlert::centerPointWithTargetScreen(QuillanApplicationClass::targetScreen()));
}

void ZAMAlertPresenter::alertCannotOpenFile()
{
    ZAMAlert::alert()->showKind(kCannotOpenFile, {});
}

void ZAMAlertPresenter::makeActiveAlertIfNeed()
{
    ZAMAlert::makeActiveAlertIfNeed();
}

void ZAMAlertPresenter::alertPrivacyPermission(const std::string& message, std::function<void()> confirmed)
{
    // The text comes ready from the caller, so this goes through showAlert and needs no kind
    // number.
    ZAMAlert::alert()->showAlert(message, "STR_OK", nullptr, nullptr,
        ZAMAlert::callback(m_lifetime,
            std::function<void(ZAMAlert&)>([confirmed = std::move(confirmed)](ZAMAlert&) { confirmed(); })));
}

void ZAMAlertPresenter::alertEnterFolderName(std::function<void()> didEnd)
{
    showKindThen(kEnterFolderName, std::move(didEnd));
}

void ZAMAlertPresenter::alertLocationErrorAndEnterLocation(std::function<void()> didEnd)
{
    showKindThen(kLocationErrorAndEnterLocation, std::move(didEnd));
}

void ZAMAlertPresenter::showKindThen(int kind, std::function<void()> didEnd)
{
    ZAMAlert::alert()->showKind(
        kind, ZAMAlert::callback(m_lifetime, std::function<void(ZAMAlert&)>([didEnd = std::move(didEnd)](ZAMAlert&) {
            if (didEnd)
                didEnd();
        })));
}
