#pragma once

// An object archived and read back, as a document or the pasteboard carries it.

#include "platform/foundation/KeyedArchiver.h"

#include <optional>

namespace platform {

template <class T>
std::optional<T> roundTrip(const T& object, Error* error)
{
    return KeyedUnarchiver::unarchivedObjectOfClass<T>(KeyedArchiver::archivedDataWithRootObject(object), error);
}

} // namespace platform
