#pragma once

// A scratch home of a user who has launched the converter before: a temporary folder of its own (where
// the converter's instance lock and socket lie) and the consent questions answered, not cooperating, so
// that a launch asks nothing and sends nothing.

#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include <filesystem>
#include <optional>

class ReturningUserHome : public ScratchHome {
protected:
    void SetUp() override
    {
        ScratchHome::SetUp();
        std::filesystem::create_directories(home() / "tmp");
        m_temporaryFolder.emplace("TMPDIR", (home() / "tmp").string());
        ZAMPreference& settings = ZAMPreference::shared();
        settings.set(1, "LastCheckedPrivacyStatementVersion");
        settings.set(0, "ResearchUsageSituation");
        settings.set(1, "LastResearchUsageSituationVersion");
        // The sender asks the settings model, which an earlier test of the program may have left answered.
        ZAMPreferenceManager::sharedManager().initializeSetting();
        ZAMPreferenceManager::sharedManager().loadFromPreference();
    }
    void TearDown() override
    {
        m_temporaryFolder.reset();
        ScratchHome::TearDown();
    }

private:
    std::optional<ScopedEnvironment> m_temporaryFolder;
};
