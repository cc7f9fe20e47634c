#pragma once
// The stand-in client's window classes and captions, written out here on their own so that the
// stand-in does not share a misspelling with the program that drives it.
#include <string_view>

namespace stormcrest::practice {

namespace client_class {
inline constexpr std::string_view kFrame = "AOL Frame25";
inline constexpr std::string_view kMdiClient = "MDIClient";
inline constexpr std::string_view kChild = "AOL Child";
inline constexpr std::string_view kRichText = "RICHCNTL";
inline constexpr std::string_view kListbox = "_AOL_Listbox";
inline constexpr std::string_view kIcon = "_AOL_Icon";
inline constexpr std::string_view kStatic = "_AOL_Static";
inline constexpr std::string_view kCheckbox = "_AOL_Checkbox";
inline constexpr std::string_view kGlyph = "_AOL_Glyph";
inline constexpr std::string_view kEditField = "_AOL_Edit";
inline constexpr std::string_view kToolbarHost = "AOL Toolbar";
inline constexpr std::string_view kToolbar = "_AOL_Toolbar";
inline constexpr std::string_view kCombobox = "_AOL_Combobox";
inline constexpr std::string_view kEdit = "Edit";
inline constexpr std::string_view kDialog = "#32770";
inline constexpr std::string_view kButton = "Button";
inline constexpr std::string_view kDialogText = "Static";
}  // namespace client_class

inline constexpr std::string_view kFrameCaption = "America Online";
inline constexpr std::string_view kImWindowCaption = "Send Instant Message";
inline constexpr std::string_view kErrorBoxCaption = "America Online";
inline constexpr std::string_view kImAddressPrefix = "aol://9293:";
// The send icon of the IM window is its ninth "_AOL_Icon"; the window has one more after it.
inline constexpr int kImSendIconNumber = 9;
inline constexpr int kImIconCount = 10;

}  // namespace stormcrest::practice
