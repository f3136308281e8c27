/*
 * Sorts numeric conversion statuses into result groups by searching a fixed table, which is built
 * on the first call.
 */
#include "DZVConverter/DZVConverter/Usage situation Reasarching/ConversionResultGroup.h"

#include <algorithm>
#include <utility>
#include <vector>

ConversionResultGroup conversionResultGroup(DZVConverterStatus status)
{
    using Group = ConversionResultGroup;
    static const std::vector<std::pair<Group, std::vector<DZVConverterStatus>>> rows {
        {Group::Success, {1}},
        {Group::FileError_Permission, {-102, -108, -302}},
        {Group::FileError_Access, {-103, -104, -301, -303, -207, -208, -306, -106, -304, -307}},
        {Group::FileError_Format, {-105, -201}},
        {Group::ConvertError_Process, {-107, -202, -209, -206, -305}},
        {Group::ConvertError_Password, {-203, -204, -205}},
    };
    // Matching is by exact number, not by range: -204 is found in the password row, while 0 is in
    // no row and falls through to UnknownError.
    for (const auto& [group, numbers] : rows)
        if (std::find(numbers.begin(), numbers.end(), status) != numbers.end())
            return group;
    return Group::UnknownError;
}
