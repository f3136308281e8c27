/*
 * Fills the consent dialog's widgets with the research question: one string in the first label,
 * two in the second. The inherited widget pointers are used unchecked, so they must be set before
 * localize() runs.
 */
#include "DZVConverter/DZVConverter/Controllers/ResearchUsageSituationWindowController.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

void ResearchUsageSituationWindowController::localize()
{
    m_firstLabel->setText(qLocalized("STR_MSG_RESEARCH_USAGE_SITUATION1"));
    m_secondLabel->setText(qLocalizedLines({"STR_MSG_RESEARCH_USAGE_SITUATION2", "STR_MSG_RESEARCH_USAGE_SITUATION3"}));
    m_allowButton->setText(qLocalized("STR_RESEARCH_USAGE_SITUATION_COOPERATE"));
    m_disallowButton->setText(qLocalized("STR_RESEARCH_USAGE_SITUATION_DO_NOT_COOPERATE"));
    window().setWindowTitle(qLocalized("STR_SETTINGS_RESEARCH_USAGE_SITUATION"));
}
