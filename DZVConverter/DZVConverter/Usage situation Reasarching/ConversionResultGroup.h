#pragma once

// The seven groups that every conversion status falls into, in their declared order (the order in
// which a run's results are counted).

#include <array>
#include <cstdint>

// The status of one conversion: 1 or more converted, below 1 failed.
using DZVConverterStatus = std::int64_t;

// The statuses the session itself gives or acts on.
inline constexpr DZVConverterStatus kConverted = 1;
inline constexpr DZVConverterStatus kOutputFolderFailed = -106;
inline constexpr DZVConverterStatus kPasswordMissing = -203;
inline constexpr DZVConverterStatus kPasswordWrong = -204;
inline constexpr DZVConverterStatus kRelocationFailed = -307;

enum class ConversionResultGroup {
    Success,
    ConvertError_Password,
    ConvertError_Process,
    FileError_Format,
    FileError_Access,
    FileError_Permission,
    UnknownError,
};

inline constexpr std::array<ConversionResultGroup, 7> kConversionResultGroups {ConversionResultGroup::Success,
    ConversionResultGroup::ConvertError_Password, ConversionResultGroup::ConvertError_Process,
    ConversionResultGroup::FileError_Format, ConversionResultGroup::FileError_Access,
    ConversionResultGroup::FileError_Permission, ConversionResultGroup::UnknownError};

// The group of a status; UnknownError for any number outside the table.
ConversionResultGroup conversionResultGroup(DZVConverterStatus status);
