/*
 * Reads a property list once and answers from it whether the test server is selected. The
 * constructor keeps the parsed root only if it is a dictionary; a missing, unreadable or
 * differently shaped file leaves nothing stored, and the answer is then no.
 */
#include "04_Quillan/Utility/ZAMGASettingsReader.h"

#include "platform/foundation/Numbers.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDirectories.h"

#include <fstream>
#include <iterator>

ZAMGASettingsReader& ZAMGASettingsReader::sharedReader()
{
    static ZAMGASettingsReader reader;
    return reader;
}

ZAMGASettingsReader::ZAMGASettingsReader(std::optional<std::filesystem::path> file)
{
    const std::filesystem::path path = file ? *file : platform::documentsDirectory() / "Tavorin Setting.plist";
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened is a normal case, not an error: the reader is still usable and
    // answers no.
    if (!in)
        return;
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    if (auto value = platform::PropertyList::propertyListFromData({bytes, data.size()}, nullptr);
        value && value->isDictionary())
        m_configrations = std::move(*value);
}

bool ZAMGASettingsReader::isTestsServerSelected() const
{
    if (!m_configrations)
        return false;
    const platform::Value* http = m_configrations->find("HTTP");
    if (!http || !http->isDictionary())
        return false;
    const platform::Value* flag = http->find("TestServerFlg");
    if (!flag)
        return false;
    // The flag may be a number or a text: 1 and "1" select the test server, while 0, -1 and a text
    // that is no integer do not.
    std::optional<std::int64_t> number = flag->asInteger();
    if (!number)
        if (const std::string* text = flag->asString())
            number = platform::parseInteger(*text);
    return number.value_or(0) > 0;
}
