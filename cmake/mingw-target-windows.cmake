# The oldest Windows a mingw build targets, from stormcrest_windows_version (0x0501 for XP,
# 0x0502 for XP x64 / Server 2003), set by the toolchain file that includes this one.
math(EXPR stormcrest_windows_major "${stormcrest_windows_version} >> 8")
math(EXPR stormcrest_windows_minor "${stormcrest_windows_version} & 0xFF")
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=${stormcrest_windows_version} -DWINVER=${stormcrest_windows_version}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
# The loader compares the header's OS and subsystem versions with its own.
string(CONCAT stormcrest_pe_versions
  "-Wl,--major-os-version,${stormcrest_windows_major},--minor-os-version,${stormcrest_windows_minor}"
  ",--major-subsystem-version,${stormcrest_windows_major}"
  ",--minor-subsystem-version,${stormcrest_windows_minor}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${stormcrest_pe_versions}")
