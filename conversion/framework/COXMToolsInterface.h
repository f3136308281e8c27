#pragma once

#include <cstddef>

#include <boost/filesystem/path.hpp>

// What the converter base needs of the host application's process-wide tools object: the working folder
// for its temporary files, a private folder that the application hands in. The tools object of the
// conversion engine implements this interface and installs itself here; the converters ask for the
// working folder anew at every use.
class COXMToolsInterface {
public:
    virtual ~COXMToolsInterface() = default;

    virtual boost::filesystem::path getWorkingPath() = 0;
    // How many queued file creators may make their files at once: 1 unless every drawing operation of the tools
    // object may run on several threads at once.
    virtual std::size_t concurrentFileCreations() { return 1; }

    // The installed tools object (not owned), or null.
    static void setSharedInterface(COXMToolsInterface* tools);
    static COXMToolsInterface* sharedInterface();
};

// The installed tools object's working folder; an empty path when none is installed.
boost::filesystem::path OXMToolsGetWorkingPath();
// The installed tools object's concurrentFileCreations; 1 when none is installed.
std::size_t OXMToolsConcurrentFileCreations();
