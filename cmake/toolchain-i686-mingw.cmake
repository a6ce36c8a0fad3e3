# Cross build for 32-bit Windows with the posix-thread variant of mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_AR i686-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB i686-w64-mingw32-ranlib CACHE FILEPATH "")

# printf-style formatting behaves the same under Wine and on Windows.
#
# The game's code keeps its stack at 4-byte alignment, not 16: whatever it enters (a hook, a cave, an
# override, an exported function, a callback) may find the stack pointer at any multiple of 4. Code built
# with this file assumes no more than that of its caller and keeps no more for its own calls, as the game
# does; the compiler realigns the stack only in the functions that need more (those that keep SSE values
# on the stack), so that a call costs what it costs in the game. So are built the framework, the
# dependencies that scripts/bootstrap builds with it (Lua, libogg, libvorbis, ...), the tests and the
# plugins of the kit.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -mincoming-stack-boundary=2 -mpreferred-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -mincoming-stack-boundary=2 -mpreferred-stack-boundary=2")

# Only the cross sysroot and our dependency prefix are searched; the host's /usr/include never is.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
if(DEFINED CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
