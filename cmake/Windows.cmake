# What the Windows build (mingw-w64 cross build, see cmake/mingw-w64.cmake) needs before the
# shell and the program: the JSON headers alone, Wine to run the tests, GoogleTest, the
# generators built for the build machine, Brotli's decoder and the program file resources.
# solvaren.exe runs on the Win32 backend of the shell, whose browser view is a stand-in (the
# WebView2 SDK is not available to this build): see oriel/win32.

# The JSON library is header-only: its headers alone are put on the include path (the build
# machine's /usr/include itself must not be, its C library headers are not Windows').
get_target_property(solvaren_json_include nlohmann_json::nlohmann_json
                    INTERFACE_INCLUDE_DIRECTORIES)
list(GET solvaren_json_include 0 solvaren_json_include)
set(SOLVAREN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SOLVAREN_HOST_HEADERS})
if(NOT EXISTS ${SOLVAREN_HOST_HEADERS}/nlohmann)
  file(CREATE_LINK ${solvaren_json_include}/nlohmann ${SOLVAREN_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()
add_library(solvaren_json_headers INTERFACE)
target_include_directories(solvaren_json_headers SYSTEM INTERFACE ${SOLVAREN_HOST_HEADERS})

# Windows executables of the build run under Wine, in the build's own Wine prefix, through
# this wrapper (ctest and the test discovery use it).
set(SOLVAREN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(SOLVAREN_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${SOLVAREN_WINE_RUN} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVAREN_WINE_RUN})

# GoogleTest, built from the sources Debian ships.
set(SOLVAREN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${SOLVAREN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The generators (config/ and the Unicode data to C++) and the icon file writer, built for the
# build machine as a project of their own and run from there.
include(ExternalProject)
set(SOLVAREN_HOST_CXX c++ CACHE STRING "C++ compiler of the build machine")
set(SOLVAREN_HOST_TOOLS_JOBS 4 CACHE STRING "Parallel jobs of the build machine's generator build")
set(solvaren_host_tools ${CMAKE_BINARY_DIR}/host-tools/build)
set(SOLVAREN_GEN_CONTEXT ${solvaren_host_tools}/tools/gen_context/gen_context)
set(SOLVAREN_GEN_ACL ${solvaren_host_tools}/tools/gen_acl/gen_acl)
set(SOLVAREN_GEN_UNICODE ${solvaren_host_tools}/tools/gen_unicode/gen_unicode)
set(SOLVAREN_PNG_TO_ICO ${solvaren_host_tools}/png_to_ico)
ExternalProject_Add(solvaren_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/host
  BINARY_DIR ${solvaren_host_tools}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${SOLVAREN_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${SOLVAREN_HOST_TOOLS_JOBS}
                --target gen_context gen_acl gen_unicode png_to_ico
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${SOLVAREN_GEN_CONTEXT} ${SOLVAREN_GEN_ACL} ${SOLVAREN_GEN_UNICODE}
                   ${SOLVAREN_PNG_TO_ICO})

# The Brotli decoder for the compiled-in pages, built from Debian's source package of the
# build machine's libbrotli (scripts/install-deps.sh unpacks it).
set(SOLVAREN_BROTLI_SOURCE /usr/src/brotli CACHE PATH "Brotli sources")
if(NOT EXISTS ${SOLVAREN_BROTLI_SOURCE}/c/dec/decode.c)
  message(FATAL_ERROR "Brotli's sources are missing in ${SOLVAREN_BROTLI_SOURCE}: run scripts/install-deps.sh")
endif()
file(GLOB solvaren_brotli_sources ${SOLVAREN_BROTLI_SOURCE}/c/common/*.c
                                  ${SOLVAREN_BROTLI_SOURCE}/c/dec/*.c)
add_library(solvaren_brotli_decoder STATIC ${solvaren_brotli_sources})
target_include_directories(solvaren_brotli_decoder SYSTEM PUBLIC ${SOLVAREN_BROTLI_SOURCE}/c/include)

# The program file resources: version information, the icon (group 32512) and the
# application manifest, linked into every Windows executable of ours.
add_subdirectory(config/windows)
