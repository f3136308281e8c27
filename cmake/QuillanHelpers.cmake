# Headers precompiled for the libraries that use an outside library, by the library they come from.
set(QUILLAN_PCH_Boost
  <boost/property_tree/ptree.hpp> <boost/property_tree/xml_parser.hpp> <boost/filesystem.hpp>
  <boost/format.hpp> <boost/log/trivial.hpp> <string> <vector> <memory> <map>)
set(QUILLAN_PCH_Qt6Gui <QString> <QImage> <QPainter>)
set(QUILLAN_PCH_Qt6Widgets <QWidget>)
# Libraries with fewer sources than this build no precompiled header: making it costs more than it saves.
set(QUILLAN_PCH_MIN_SOURCES 4)

include(QuillanWarnings)

# Unity builds: the sources of a library or test program are compiled in batches, one translation unit per
# batch, so the headers, templates and inline functions they share are compiled once per batch instead of once
# per source (a test program builds in about a third of the processor time). Sources that include the X11 or
# xcb headers stay out of the batches: those headers define macros (Status, Bool, None) that break every Qt
# header included after them.
option(QUILLAN_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(QUILLAN_UNITY_BATCH_LIBRARY 8)
set(QUILLAN_UNITY_BATCH_TEST 16)

# Turns batches on for <target> with <batch> sources each; the sources are scanned for X11 and xcb headers.
function(_quillan_unity target batch)
  if(NOT QUILLAN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # A batch includes its sources as headers, so GCC takes a class in a source's anonymous namespace used by
  # another class of that source (a test fixture and its tests) for a header defect.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.cpp$")
      get_filename_component(_path ${source} ABSOLUTE)
      file(STRINGS ${_path} _x11 REGEX "^#include <(X11|xcb)/" LIMIT_COUNT 1)
      if(_x11)
        set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# The environment every test runs in, whatever the caller's: the offscreen Qt platform and the C.UTF-8
# locale (LC_ALL overrides LANG and every LC_* of the caller; LANGUAGE is dropped). It is the command
# that starts the test program, for the listing of its tests as for every test, because a property
# list of gtest_discover_tests cannot carry an ENVIRONMENT of more than one entry.
set(QUILLAN_TEST_ENVIRONMENT
  ${CMAKE_COMMAND} -E env --unset=LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
# Test programs of the X server (quillan_add_test ... XVFB) run on Qt's X11 platform instead.
set(QUILLAN_XVFB_TEST_ENVIRONMENT
  ${CMAKE_COMMAND} -E env --unset=LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb)

# quillan_add_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [QT] [PCH <header>... | NO_PCH])
#   One library target per code folder. The folder itself is the include root of its headers,
#   and the project root is on the include path so that headers are included as
#   "platform/foundation/Value.h", "conversion/framework/CBaseConverter.h" and so on.
#   QT turns on moc/uic/rcc for the target.
#   PCH names the headers to precompile; without it a library precompiles the heavy headers of the outside
#   libraries it builds on (Boost, Qt Gui and Widgets, directly or through the libraries it links). A library
#   that only adds its own code on top of one library with the same precompiled headers reuses that one's
#   instead of building its own. NO_PCH turns it off.
function(quillan_add_library target)
  cmake_parse_arguments(ARG "QT;NO_PCH" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;PCH" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS} quillan_warnings)
  _quillan_unity(${target} ${QUILLAN_UNITY_BATCH_LIBRARY} ${ARG_SOURCES})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
  if(NOT ARG_NO_PCH)
    _quillan_library_pch(${target})
  endif()
endfunction()

# Chooses, builds or reuses the precompiled header of a library (arguments of quillan_add_library in scope).
macro(_quillan_library_pch target)
  if(ARG_PCH)
    set(_headers ${ARG_PCH})
  else()
    _quillan_pch_headers(_headers ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
  endif()
  set(_project_libs)
  set(_outside_libs)
  foreach(lib IN LISTS ARG_PUBLIC_LIBS ARG_PRIVATE_LIBS)
    _quillan_is_outside(_outside ${lib})
    if(_outside)
      list(APPEND _outside_libs ${lib})
    else()
      list(APPEND _project_libs ${lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _headers)
  _quillan_uses_qt(_uses_qt ${ARG_PUBLIC_LIBS})
  set_target_properties(${target} PROPERTIES QUILLAN_PCH_HEADERS "${_headers}" QUILLAN_USES_QT ${_uses_qt})

  set(_sources ${ARG_SOURCES})
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH _sources _source_count)
  if(_headers AND _source_count GREATER_EQUAL QUILLAN_PCH_MIN_SOURCES)
    # Reuse needs the same compile flags: only a library that adds no outside library and no moc of its own
    # on top of the library owning the same headers gets them.
    set(_owner)
    if(NOT _outside_libs AND NOT ARG_QT AND NOT ARG_PCH)
      foreach(lib IN LISTS _project_libs)
        get_target_property(_lib_headers ${lib} QUILLAN_PCH_HEADERS)
        get_target_property(_lib_owner ${lib} QUILLAN_PCH_OWNER)
        if(_lib_owner AND "${_lib_headers}" STREQUAL "${_headers}")
          set(_owner ${_lib_owner})
        endif()
      endforeach()
    endif()
    if(_owner)
      target_precompile_headers(${target} REUSE_FROM ${_owner})
    else()
      target_precompile_headers(${target} PRIVATE ${_headers})
      set(_owner ${target})
    endif()
    set_target_properties(${target} PROPERTIES QUILLAN_PCH_OWNER ${_owner})
  endif()
endmacro()

# quillan_add_test(<target> SOURCES ... LIBS ... [QT] [XVFB])
#   One GoogleTest program per tested folder; every test runs headless under CTest.
#   XVFB: the program needs an X server. Its tests run on the private Xvfb of the "xvfb" fixture
#   (tests/CMakeLists.txt), one such program at a time, with the label "x11".
#   The program precompiles GoogleTest with the headers its libraries precompile; programs with the same
#   headers share one precompiled header. The flags they differ in (definitions of this project, include
#   folders) are not used by those headers, so GCC accepts the shared one.
function(quillan_add_test target)
  cmake_parse_arguments(ARG "QT;XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main quillan_warnings)
  _quillan_unity(${target} ${QUILLAN_UNITY_BATCH_TEST} ${ARG_SOURCES})
  # Check builds compile the test sources with light optimisation and no debug information
  # (failures name their file and line by themselves; the libraries keep their line tables).
  target_compile_options(${target} PRIVATE "$<$<CONFIG:Check>:-O1;-g0>")
  target_compile_definitions(${target} PRIVATE
    QUILLAN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    QUILLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  _quillan_test_pch(${target})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  set(_environment "${QUILLAN_TEST_ENVIRONMENT}")
  set(_x_server)
  if(ARG_XVFB)
    # The program reads the fixture's display number from this file (see tests/platform/ApplicationEnvironment.h).
    target_compile_definitions(${target} PRIVATE QUILLAN_XVFB_DISPLAY_FILE="${QUILLAN_XVFB_DISPLAY_FILE}")
    set(_environment "${QUILLAN_XVFB_TEST_ENVIRONMENT}")
    set(_x_server PROPERTIES FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb LABELS x11)
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${_environment}")
  # Parameterised tests are named by their suite's name generator, never by the bytes of their value.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES ${_x_server})
endfunction()

# Builds or reuses the precompiled header of a test program (arguments of quillan_add_test in scope).
macro(_quillan_test_pch target)
  # Qt's targets compile their users position-independent (-fPIC instead of -fPIE), which GCC's
  # precompiled headers must match.
  _quillan_uses_qt(_uses_qt ${ARG_LIBS})
  _quillan_pch_headers(_headers ${ARG_LIBS})
  if(_uses_qt AND "<QWidget>" IN_LIST _headers)
    # Every program on Qt Widgets shares one set: the heavy headers of Qt and Boost any of them precompiles.
    # One large header loaded per source costs far less than a header of a few hundred megabytes per program.
    set(_headers ${QUILLAN_PCH_Qt6Gui} ${QUILLAN_PCH_Qt6Widgets} ${QUILLAN_PCH_Boost})
  else()
    list(SORT _headers)
  endif()
  list(PREPEND _headers <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory>)
  list(REMOVE_DUPLICATES _headers)
  # GCC refuses a precompiled header made with a definition the program lacks when the headers use it; the
  # programs differ only in definitions no precompiled header uses (Boost's are the same everywhere).
  set(_definitions)
  string(SHA1 _key "${_headers};${_uses_qt};${_definitions}")
  get_property(_owner GLOBAL PROPERTY QUILLAN_TEST_PCH_${_key})
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${_headers})
    set_property(GLOBAL PROPERTY QUILLAN_TEST_PCH_${_key} ${target})
  endif()
endmacro()

# Sets <out> to whether any of the libraries is Qt or a library of this project that passes Qt on to its users.
function(_quillan_uses_qt out)
  set(_result FALSE)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^Qt6::")
      set(_result TRUE)
    elseif(TARGET ${lib})
      get_target_property(_lib_uses_qt ${lib} QUILLAN_USES_QT)
      if(_lib_uses_qt)
        set(_result TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

# Sets <out> to whether the library comes from outside the project (imported, or a plain library name).
function(_quillan_is_outside out lib)
  set(_result TRUE)
  if(TARGET ${lib})
    get_target_property(_imported ${lib} IMPORTED)
    if(NOT _imported)
      set(_result FALSE)
    endif()
  endif()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

# Sets <out> to the headers worth precompiling for code that builds on the libraries: those of the outside
# libraries (QUILLAN_PCH_<family> and QUILLAN_PCH_<family><component>) and those the project's libraries
# precompile.
function(_quillan_pch_headers out)
  set(_result)
  foreach(lib IN LISTS ARGN)
    _quillan_is_outside(_outside ${lib})
    if(_outside)
      string(REGEX REPLACE "::.*" "" _family ${lib})
      string(REPLACE "::" "" _name ${lib})
      list(APPEND _result ${QUILLAN_PCH_${_family}} ${QUILLAN_PCH_${_name}})
    else()
      get_target_property(_inherited ${lib} QUILLAN_PCH_HEADERS)
      if(_inherited)
        list(APPEND _result ${_inherited})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _result)
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

# A program's icon for the install step: its picture at the hicolor theme's sizes (16 to 256 pixels),
# made by the build tool quillan-icon-sizes into the build folder, installed with the desktop component
# as <data>/icons/hicolor/<side>x<side>/apps/<name>.png.
function(quillan_install_program_icon name picture)
  set(folder ${CMAKE_BINARY_DIR}/icons/${name}/hicolor)
  set(outputs)
  foreach(side 16 32 48 64 128 256)
    list(APPEND outputs ${folder}/${side}x${side}/apps/${name}.png)
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND quillan-icon-sizes ${picture} ${folder} ${name}
    DEPENDS quillan-icon-sizes ${picture}
    COMMENT "Icons of ${name}"
    VERBATIM)
  add_custom_target(${name}.icons ALL DEPENDS ${outputs})
  install(DIRECTORY ${folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT desktop)
endfunction()

# quillan_install_link(<file> <link>)
#   Installs a symbolic link <link> that leads to <file>, both paths below the install prefix (or absolute).
#   The link is relative, worked out when installing (so that "cmake --install --prefix" holds), so that a
#   prefix that is moved or copied, or staged under DESTDIR, still leads to its own file.
function(quillan_install_link file link)
  install(CODE "
    set(_quillan_file \"${file}\")
    set(_quillan_link \"${link}\")
    cmake_path(ABSOLUTE_PATH _quillan_file BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
    cmake_path(ABSOLUTE_PATH _quillan_link BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
    cmake_path(GET _quillan_link PARENT_PATH _quillan_folder)
    file(RELATIVE_PATH _quillan_leads_to \"\${_quillan_folder}\" \"\${_quillan_file}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${_quillan_folder}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${_quillan_link} -> \${_quillan_leads_to}\")
    file(CREATE_LINK \"\${_quillan_leads_to}\" \"\$ENV{DESTDIR}\${_quillan_link}\" SYMBOLIC)"
    COMPONENT program)
endfunction()
