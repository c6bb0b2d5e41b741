# The Windows build (mingw-w64 cross build, see cmake/mingw-w64.cmake): the supervisor's OS
# layer, the supervisor logic that needs no browser view, the program file resources, and
# their tests, which ctest runs under Wine. The browser view needs the WebView2 SDK, so
# there is no Windows window and no Windows program here.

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

# The OS layer (solvaren_os).
add_subdirectory(src/lib/os/windows)

# The supervisor's logic that reaches neither the shell nor a window: the log file, the
# quoted path form, `ServerProcess` and the readiness watcher (with the URL parser it needs).
set(SOLVAREN_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Folder of UnicodeData.txt")
set(SOLVAREN_HOST_CXX c++ CACHE STRING "C++ compiler of the build machine")
set(solvaren_gen_unicode ${CMAKE_BINARY_DIR}/host-tools/gen_unicode)
set(solvaren_unicode_tables ${CMAKE_BINARY_DIR}/generated/unicode_tables.cpp)
add_custom_command(
  OUTPUT ${solvaren_gen_unicode}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
  COMMAND ${SOLVAREN_HOST_CXX} -std=c++20 -O1 -o ${solvaren_gen_unicode}
          ${PROJECT_SOURCE_DIR}/tools/gen_unicode/gen_unicode.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_unicode/gen_unicode.cpp
  COMMENT "Building the Unicode table generator for the build machine")
add_custom_command(
  OUTPUT ${solvaren_unicode_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${solvaren_gen_unicode} ${SOLVAREN_UNICODE_DATA_DIR}/UnicodeData.txt
          ${SOLVAREN_UNICODE_DATA_DIR}/DerivedCoreProperties.txt ${solvaren_unicode_tables}
  DEPENDS ${solvaren_gen_unicode} ${SOLVAREN_UNICODE_DATA_DIR}/UnicodeData.txt
          ${SOLVAREN_UNICODE_DATA_DIR}/DerivedCoreProperties.txt
  COMMENT "Generating the Unicode property tables")

add_library(solvaren_supervisor_core STATIC
  src/lib/server_process.cpp
  src/lib/log_file.cpp
  src/lib/quoted_path.cpp
  src/lib/unicode_properties.cpp
  ${solvaren_unicode_tables}
  src/lib/wait_for_server.cpp
  oriel/acl/url.cpp
  oriel/acl/url_host.cpp
  oriel/acl/url_parser.cpp
  oriel/acl/url_percent.cpp
)
target_include_directories(solvaren_supervisor_core PRIVATE ${PROJECT_SOURCE_DIR}/oriel/acl)
target_link_libraries(solvaren_supervisor_core PUBLIC solvaren_os solvaren_json_headers)
solvaren_warnings(solvaren_supervisor_core)

# The program file resources: version information, the icon (group 32512) and the
# application manifest, linked into every Windows executable of ours.
add_subdirectory(config/windows)

# The tests, run under Wine.
add_subdirectory(tests/windows)
