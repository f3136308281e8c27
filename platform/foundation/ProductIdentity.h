#pragma once

#include <string>
#include <string_view>

namespace platform {

// The maker's reverse-DNS prefix. Bundle identifiers, the settings file name and the names of the
// inter-process services all begin with it; this is the only place that spells it.
inline constexpr std::string_view kMakerPrefix = "net.quillanboard.";

// `name` after the maker's prefix: makerIdentifier("zamv4.quillan") is "<prefix>zamv4.quillan".
inline std::string makerIdentifier(std::string_view name)
{
    std::string identifier(kMakerPrefix);
    identifier += name;
    return identifier;
}

// The main application's bundle identifier; it also names the shared settings file.
inline std::string productBundleIdentifier()
{
    return makerIdentifier("Tavorin");
}

// The batch converter's bundle identifier, by which the main application starts it.
inline std::string batchConverterBundleIdentifier()
{
    return makerIdentifier("Projector.Varnel");
}

} // namespace platform
