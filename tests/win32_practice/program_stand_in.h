#pragma once
// program-stand-in.exe, which the practice client's tests give it as the program to start: a
// window captioned as the program's, held until the test signals the event (or for a minute).
#include <chrono>

namespace stormcrest::win32 {

inline constexpr char kProgramCaptionAnsi[] = "Stormcrest\xB2";
inline constexpr wchar_t kStandInMayEnd[] = L"StormcrestProgramStandInMayEnd";
inline constexpr std::chrono::seconds kStandInLongest{60};

}  // namespace stormcrest::win32
