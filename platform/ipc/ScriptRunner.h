#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace platform {

// What a script run answered: its result (none when it gave none), the result's description text
// and the error number of the run (0 without an error; -1712 is a time-out of the request).
struct ScriptResult {
    std::optional<Value> result;
    std::string description;
    int errorNumber = 0;
};

// Runs scripts that drive another program (the presentation program's scripting interface).
// Main thread only.
class ScriptRunner {
public:
    static constexpr int kTimeOutError = -1712;

    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const std::string& source) = 0;
};

// The runner of this system: no program here takes such scripts, so every run answers no result.
class NullScriptRunner final : public ScriptRunner {
public:
    ScriptResult run(const std::string&) override { return {}; }
};

} // namespace platform
