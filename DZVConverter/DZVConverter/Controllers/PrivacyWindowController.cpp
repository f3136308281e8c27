/*
 * Fills the consent dialog's widgets with the privacy wording, two statement strings to each
 * label; it reaches straight through the widget pointers, so they must be set before localize()
 * runs.
 */
#include "DZVConverter/DZVConverter/Controllers/PrivacyWindowController.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

void PrivacyWindowController::localize()
{
    m_firstLabel->setText(qLocalizedLines({"STR_MSG_PRIVACY_STATEMENT1", "STR_MSG_PRIVACY_STATEMENT2"}));
    m_secondLabel->setText(qLocalizedLines({"STR_MSG_PRIVACY_STATEMENT3", "STR_MSG_PRIVACY_STATEMENT4"}));
    m_allowButton->setText(qLocalized("STR_PRIVACY_STATEMENT_AGREE"));
    m_disallowButton->setText(qLocalized("STR_PRIVACY_STATEMENT_DISAGREE"));
    window().setWindowTitle(qLocalized("STR_LINK_PRIVACY_STATEMENT"));
}
