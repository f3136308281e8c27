# The warning flags of every target of the project: libraries, test programs, the programs, the plug-in,
# the benchmarks and the fuzz targets link quillan_warnings instead of repeating flags. The build is kept
# free of warnings with them.
if(NOT TARGET quillan_warnings)
  add_library(quillan_warnings INTERFACE)
  target_compile_options(quillan_warnings INTERFACE
    -Wall
    -Wextra
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wvla)
endif()
