#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>

// The maker's pen-driver program, an outside program that serves the pen units on other systems: it answers the
// matching dictionaries of the units it serves and has a switch that makes it ignore the pens while we take them.
// There is no pen driver on Linux: the lookups find none, the unit list of our own data file stands in for its
// personalities, and the units' X input devices are switched off instead of its ignore switch.
class DriverAppProtocol {
public:
    virtual ~DriverAppProtocol() = default;
    virtual std::optional<platform::Value::Dictionary> personalities() = 0;
    virtual void set_ignore_mouse(bool ignore) = 0;
    virtual bool get_ignore_mouse() = 0;
};

class DriverAppPrivateProtocol {
public:
    virtual ~DriverAppPrivateProtocol() = default;
    virtual std::optional<platform::Value::Dictionary> personalities() = 0;
    virtual void set_ignore_mouse2(bool ignore) = 0;
    virtual bool get_ignore_mouse2() = 0;
};

// The driver's private and public services; none on Linux.
std::shared_ptr<DriverAppPrivateProtocol> lookUpDriverAppPrivateService();
std::shared_ptr<DriverAppProtocol> lookUpDriverAppService();
