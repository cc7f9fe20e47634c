# Cross-compiling for Windows (i686) with Debian's mingw-w64. The posix flavour of the compiler
# has the full C++ thread library; -static (set in the top-level list) links it in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(stormcrest_mingw_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER ${stormcrest_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${stormcrest_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${stormcrest_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${stormcrest_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
