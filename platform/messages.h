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
// Deletes an edit box's selection.
inline constexpr std::uint32_t kClear = 0x0303;
}  // namespace wm

namespace em {
// An edit box's selection, from wParam to lParam in characters; the caret stands at lParam.
inline constexpr std::uint32_t kSetSel = 0x00B1;
}  // namespace em

namespace lb {
inline constexpr std::uint32_t kSetCurSel = 0x0186;
inline constexpr std::uint32_t kGetCount = 0x018B;
inline constexpr std::uint32_t kGetItemData = 0x0199;
inline constexpr std::int64_t kErr = -1;
}  // namespace lb

namespace bm {
inline constexpr std::uint32_t kGetCheck = 0x00F0;
}  // namespace bm

// Messages whose wParam or lParam the system reads or writes as a pointer in the sender's memory
// (it copies them across processes). Given bare numbers they would make the system touch
// arbitrary memory of the sender, so both desktops refuse to send them so (unless both are 0, which
// points nowhere) and refuse to post them at all, as Windows refuses to post them; the text calls
// of the Desktop send the text ones with a buffer of their own.
constexpr bool CarriesPointer(std::uint32_t message) {
  switch (message) {
    case 0x0001:  // WM_CREATE
    case 0x000C:  // WM_SETTEXT
    case 0x000D:  // WM_GETTEXT
    case 0x0024:  // WM_GETMINMAXINFO
    case 0x0046:  // WM_WINDOWPOSCHANGING
    case 0x0047:  // WM_WINDOWPOSCHANGED
    case 0x004A:  // WM_COPYDATA
    case 0x007C:  // WM_STYLECHANGING
    case 0x007D:  // WM_STYLECHANGED
    case 0x0081:  // WM_NCCREATE
    case 0x0083:  // WM_NCCALCSIZE
    case 0x00B0:  // EM_GETSEL
    case 0x00B2:  // EM_GETRECT
    case 0x00B3:  // EM_SETRECT
    case 0x00B4:  // EM_SETRECTNP
    case 0x00C2:  // EM_REPLACESEL
    case 0x00C4:  // EM_GETLINE
    case 0x00CB:  // EM_SETTABSTOPS
    case 0x0140:  // CB_GETEDITSEL
    case 0x0143:  // CB_ADDSTRING
    case 0x0145:  // CB_DIR
    case 0x0148:  // CB_GETLBTEXT
    case 0x014A:  // CB_INSERTSTRING
    case 0x014C:  // CB_FINDSTRING
    case 0x014D:  // CB_SELECTSTRING
    case 0x0152:  // CB_GETDROPPEDCONTROLRECT
    case 0x0158:  // CB_FINDSTRINGEXACT
    case 0x0180:  // LB_ADDSTRING
    case 0x0181:  // LB_INSERTSTRING
    case 0x0189:  // LB_GETTEXT
    case 0x018C:  // LB_SELECTSTRING
    case 0x018D:  // LB_DIR
    case 0x018F:  // LB_FINDSTRING
    case 0x0191:  // LB_GETSELITEMS
    case 0x0192:  // LB_SETTABSTOPS
    case 0x0198:  // LB_GETITEMRECT
    case 0x01A2:  // LB_FINDSTRINGEXACT
      return true;
    default:
      return false;
  }
}

inline constexpr std::uint64_t kVkSpace = 0x20;
inline constexpr std::uint64_t kCharReturn = 13;
inline constexpr std::uint64_t kCharBlank = 32;

// SC_MOVE + HTCAPTION as the 16-bit value 0xF012 widened with its sign.
inline constexpr std::uint64_t kSysCommandDragMove = 0xFFFFF012;

// Accessibility events (EVENT_OBJECT_...) and the objects they name (OBJID_...).
namespace win_event {
inline constexpr std::uint32_t kObjectCreate = 0x8000;
inline constexpr std::uint32_t kObjectDestroy = 0x8001;
inline constexpr std::uint32_t kObjectShow = 0x8002;
inline constexpr std::uint32_t kObjectHide = 0x8003;
inline constexpr std::uint32_t kObjectReorder = 0x8004;
inline constexpr std::uint32_t kObjectFocus = 0x8005;
inline constexpr std::uint32_t kObjectNameChange = 0x800C;
inline constexpr std::uint32_t kObjectValueChange = 0x800E;
inline constexpr std::int32_t kIdWindow = 0;
inline constexpr std::int32_t kIdClient = -4;
inline constexpr std::int32_t kIdVScroll = -5;
inline constexpr std::int32_t kIdHScroll = -6;
inline constexpr std::int32_t kIdCaret = -8;
inline constexpr std::int32_t kIdCursor = -9;
}  // namespace win_event

namespace access {
inline constexpr std::uint32_t kProcessVmRead = 0x0010;
inline constexpr std::uint32_t kStandardRightsRequired = 0x000F0000;
}  // namespace access

}  // namespace stormcrest
