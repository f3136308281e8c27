#pragma once

// The lookup of the batch converter's user-visible texts by their "STR_" keys in the string table
// "Localizable.strings" of the program's resources.

#include "platform/foundation/Locale.h"

#include <QString>

#include <string>

// The text of `key` in the program's table; "!!UNLOCALIZED!!" when the table has none (or has the
// placeholder "# INVALID KEY #").
std::string localized(const std::string& key);
// The same lookup in `table`.
std::string localized(const std::string& key, const platform::LocalizedStrings& table);
// The texts of the keys, one per line.
std::string localizedLines(std::initializer_list<std::string> keys);
// The same texts for the windows.
QString qLocalized(const std::string& key);
QString qLocalizedLines(std::initializer_list<std::string> keys);
