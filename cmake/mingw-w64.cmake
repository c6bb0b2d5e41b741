# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The posix-threads
# flavour provides std::thread and std::mutex. Everything is linked statically so that the
# executables run under Wine without looking for the compiler's run-time DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SOLVAREN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SOLVAREN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOLVAREN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SOLVAREN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SOLVAREN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The JSON library is header-only and the same for every target; take the build machine's
# package description (its headers are not put on the Windows include path).
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "nlohmann_json package")

# The Windows executables are only run by the tests: optimise lightly and leave out debug
# information, which makes the cross build several times quicker.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG" CACHE STRING "Flags for RelWithDebInfo builds")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG" CACHE STRING "Flags for RelWithDebInfo builds")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
