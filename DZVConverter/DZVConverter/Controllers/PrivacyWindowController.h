/*
 * Adapts the shared consent dialog to the privacy statement by supplying a nib name and the texts.
 * Each widget accessor calls window() first and only then reads the inherited pointer, so the
 * order inside the comma expression matters.
 */
#pragma once

// The privacy-statement dialog: agreeing answers 1, disagreeing (or closing) 0.

#include "DZVConverter/DZVConverter/Controllers/ConsentWindowController.h"

class PrivacyWindowController : public ConsentWindowController {
public:
    std::string windowNibName() const override { return "PrivacyWindow"; }
    QLabel* privacyStatement12Label() { return window(), m_firstLabel; }
    QLabel* privacyStatement34Label() { return window(), m_secondLabel; }
    QPushButton* disAgreeButton() { return window(), m_disallowButton; }
    QPushButton* agreeButton() { return window(), m_allowButton; }
    PrivacyButton* privacyButton() { return window(), m_privacyButton; }

protected:
    void localize() override;
};
