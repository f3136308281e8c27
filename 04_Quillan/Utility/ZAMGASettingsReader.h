#pragma once

// The test switch of the usage reports: "Tavorin Setting.plist" in the user's Documents folder,
// whose "HTTP" dictionary may hold "TestServerFlg". Read once, when the reader is made.

#include "platform/foundation/Value.h"

#include <filesystem>
#include <optional>

class ZAMGASettingsReader {
public:
    static ZAMGASettingsReader& sharedReader();
    // Reads `file`; the standard file in the Documents folder without one.
    explicit ZAMGASettingsReader(std::optional<std::filesystem::path> file = std::nullopt);

    // YES when "HTTP" → "TestServerFlg" is an integer (or a text holding one) greater than 0.
    bool isTestsServerSelected() const;

private:
    std::optional<platform::Value> m_configrations;
};
