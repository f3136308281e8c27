# Outside libraries, all from Debian's packages.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Svg WebEngineWidgets)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem system thread chrono log log_setup date_time atomic regex)
# Boost is always linked as shared libraries without auto-linking. Every target gets the same definitions
# for it instead of each Boost component passing its own to its users, so that code using Boost through
# other libraries and code linking it directly share precompiled headers.
add_compile_definitions(BOOST_ALL_NO_LIB BOOST_ALL_DYN_LINK)
foreach(component filesystem system thread chrono log log_setup date_time atomic regex)
  if(TARGET Boost::${component})
    set_property(TARGET Boost::${component} PROPERTY INTERFACE_COMPILE_DEFINITIONS "")
  endif()
endforeach()
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(Threads REQUIRED)
if(QUILLAN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
