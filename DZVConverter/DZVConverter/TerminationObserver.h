#pragma once

// Decides whether a quit request is granted at once: it confirms it now, or later, once the file in
// hand is converted.
class TerminationObserver {
public:
    virtual ~TerminationObserver() = default;
    virtual void requestTermination() = 0;
};
