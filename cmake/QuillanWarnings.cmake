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
  # GCC 12's optimiser reports impossible memcpy bounds and overlaps inside std::string concatenation
  # (GCC bugs 105329, 105651); the false alarms appear only in Release builds (-O3); the others keep these
  # checks.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(quillan_warnings INTERFACE
      "$<$<CONFIG:Release>:-Wno-stringop-overflow;-Wno-array-bounds;-Wno-restrict>")
  endif()
endif()
