#pragma once
// The program's four windows as data (every control with its name, kind, place and size in
// twips, caption, font, colours, cursor and visibility), and beside each design the names of the
// controls its handlers touch. The toolkits refuse any other name, so a misspelt one fails at once
// instead of leaving a dead button.
#include <string_view>

#include "platform/toolkit.h"

namespace stormcrest::app {

// Every window's caption (the forms are borderless: it shows in the taskbar).
inline constexpr std::string_view kWindowCaption = "Stormcrest²";

// The link sender window.
FormDesign Form1Design();
namespace form1 {
inline constexpr std::string_view kName = "Form1";
inline constexpr std::string_view kPicture1 = "Picture1";  // the bar it is dragged by
inline constexpr std::string_view kLabel7 = "Label7";      // "X"
inline constexpr std::string_view kLabel6 = "Label6";      // "-"
inline constexpr std::string_view kText1 = "Text1";        // the link's title
inline constexpr std::string_view kText2 = "Text2";        // the link's address
inline constexpr std::string_view kCommand2 = "Command2";  // "Auto send"
inline constexpr std::string_view kCommand3 = "Command3";  // "Stop", in Command2's place
inline constexpr std::string_view kCommand4 = "Command4";  // "Send link"
inline constexpr std::string_view kTimer1 = "Timer1";      // the automatic sending's minute
}  // namespace form1

// The idle announcer window.
FormDesign Form2Design();
namespace form2 {
inline constexpr std::string_view kName = "Form2";
inline constexpr std::string_view kPicture1 = "Picture1";  // the bar it is dragged by
inline constexpr std::string_view kLabel3 = "Label3";      // "X"
inline constexpr std::string_view kLabel2 = "Label2";      // "-"
inline constexpr std::string_view kText1 = "Text1";        // the reason, as the user types it
inline constexpr std::string_view kCommand1 = "Command1";  // "Start"
inline constexpr std::string_view kCommand2 = "Command2";  // "Stop"
inline constexpr std::string_view kText9 = "Text9";        // hidden: the minute counter
inline constexpr std::string_view kText10 = "Text10";      // hidden: the stop flag
inline constexpr std::string_view kText11 = "Text11";      // hidden: the reason kept
}  // namespace form2

// The main window.
FormDesign Form3Design();
namespace form3 {
inline constexpr std::string_view kName = "Form3";
inline constexpr std::string_view kLabel3 = "Label3";  // "X"
inline constexpr std::string_view kLabel2 = "Label2";  // "-"
inline constexpr std::string_view kLabel1 = "Label1";  // "Options"
inline constexpr std::string_view kText13 = "Text13";  // hidden: hands a name between commands
inline constexpr std::string_view kList1 = "List1";    // hidden: the room's members
inline constexpr std::string_view kList2 = "List2";    // hidden: the members a command matched
}  // namespace form3

// Never shown: it only carries the menu that Options pops up.
FormDesign Form4Design();
namespace form4 {
inline constexpr std::string_view kName = "Form4";
inline constexpr std::string_view kFileMenu = "file";
inline constexpr std::string_view kIdlerItem = "Ider";  // "Idler"
inline constexpr std::string_view kLinkItem = "link";   // "Link sender"
}  // namespace form4

}  // namespace stormcrest::app
