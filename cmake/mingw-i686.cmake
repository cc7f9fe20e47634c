# Cross-compiling for Windows (i686) with Debian's mingw-w64. The win32 thread model: the posix one
# links winpthreads, which imports GetTickCount64 (Vista and later) and so keeps the program from
# starting on XP (the top-level list sets the XP target). The program uses no threads; -static (set in the top-level list) links the
# runtime in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(stormcrest_mingw_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER ${stormcrest_mingw_prefix}-gcc-win32)
set(CMAKE_CXX_COMPILER ${stormcrest_mingw_prefix}-g++-win32)
set(CMAKE_RC_COMPILER ${stormcrest_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${stormcrest_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run on the 32-bit Wine stage (scripts/wine32-stage.sh up BUILD-DIR starts its session).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32-stage.sh;run")
