#pragma once
// Window-message and access-right numbers of the Win32 API, under names of our own so that code
// outside platform/win32 never needs <windows.h>.
#include <cstdint>

namespace stormcrest {

namespace wm {
inline constexpr std::uint32_t kSetText = 0x000C;
inline constexpr std::uint32_t kGetText = 0x000D;
inline constexpr std::uint32_t kGetTextLength = 0x000E;
inline constexpr std::uint32_t kClose = 0x0010;
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kChar = 0x0102;
inline constexpr std::uint32_t kSysCommand = 0x0112;
inline constexpr std::uint32_t kLButtonDown = 0x0201;
inline constexpr std::uint32_t kLButtonUp = 0x0202;
inline constexpr std::uint32_t kLButtonDblClk = 0x0203;
}  // namespace wm

namespace lb {
inline constexpr std::uint32_t kSetCurSel = 0x0186;
inline constexpr std::uint32_t kGetCount = 0x018B;
inline constexpr std::uint32_t kGetItemData = 0x0199;
inline constexpr std::int64_t kErr = -1;
}  // namespace lb

namespace bm {
inline constexpr std::uint32_t kGetCheck = 0x00F0;
}  // namespace bm

inline constexpr std::uint64_t kVkSpace = 0x20;
inline constexpr std::uint64_t kCharReturn = 13;
inline constexpr std::uint64_t kCharBlank = 32;

// SC_MOVE + HTCAPTION as the 16-bit value 0xF012 widened with its sign.
inline constexpr std::uint64_t kSysCommandDragMove = 0xFFFFF012;

namespace access {
inline constexpr std::uint32_t kProcessVmRead = 0x0010;
inline constexpr std::uint32_t kStandardRightsRequired = 0x000F0000;
}  // namespace access

}  // namespace stormcrest
