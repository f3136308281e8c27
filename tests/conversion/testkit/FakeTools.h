#pragma once

// Tools object of the conversion tests: hands the converters a working folder and installs itself as the
// process-wide tools object for its lifetime (the one installed before comes back afterwards).

#include <utility>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/COXMToolsInterface.h"

namespace testkit {

class FakeTools : public COXMToolsInterface {
public:
    explicit FakeTools(boost::filesystem::path workingPath)
        : m_workingPath(std::move(workingPath)), m_previous(sharedInterface())
    {
        setSharedInterface(this);
    }
    ~FakeTools() override { setSharedInterface(m_previous); }
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    boost::filesystem::path getWorkingPath() override { return m_workingPath; }

private:
    boost::filesystem::path m_workingPath;
    COXMToolsInterface* m_previous;
};

} // namespace testkit
