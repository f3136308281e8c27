/*
 * Adapts the shared consent dialog to the usage-research question by supplying a nib name and the
 * texts. The accessors give the inherited widgets names of their own and call window() before they
 * read the pointer.
 */
#pragma once

// The usage-research question: cooperating answers 1, not cooperating (or closing) 0.

#include "DZVConverter/DZVConverter/Controllers/ConsentWindowController.h"

class ResearchUsageSituationWindowController : public ConsentWindowController {
public:
    std::string windowNibName() const override { return "ResearchUsageSituationWindow"; }
    QLabel* usageSituation1Label() { return window(), m_firstLabel; }
    QLabel* usageSituation34Label() { return window(), m_secondLabel; }
    QPushButton* noCooperateButton() { return window(), m_disallowButton; }
    QPushButton* cooperateButton() { return window(), m_allowButton; }
    PrivacyButton* privacyButton() { return window(), m_privacyButton; }

protected:
    void localize() override;
};
