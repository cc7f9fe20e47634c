// The stand-in client read and driven through the Desktop calls alone, the way the program does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "practice/sim_client.h"

namespace stormcrest::practice {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the client only through desktop calls, finding each window by class as the program does,
// and reads member names out of the client's process memory. The model is used directly only for
// the room's side: people joining, saying lines and switching faults.
class SimClientTest : public ::testing::Test {
 protected:
  // Replaces any client made before, so a test may call this again with its own options; the model
  // pointer is reset to the new client. Bob22 signs on before the room opens and is listed first,
  // ahead of the three members who join.
  void Start(ClientOptions options = {}) {
    client = std::make_unique<SimClient>(desktop, clock, options);
    model = &client->model();
    model->SignOn("Bob22");
    room = model->OpenRoom("Lobby 12");
    for (const char* name : {"Bobby", "jimbob", "Rob"})
      model->Join(room, name);
  }
  void SetUp() override { Start(); }

  // Runs the client's posted messages that fall due within `duration`.
  void Wait(std::chrono::nanoseconds duration) {
    // Steps the clock to each due instant in turn rather than jumping to the end. A message posted
    // while another is handled, if it falls due inside the span, therefore also runs at its own
    // time. Wait(0s) runs only what is due right now.
    const Instant end = clock.Now() + duration;
    while (const std::optional<Instant> next = clock.NextDue()) {
      if (*next > end)
        break;
      clock.AdvanceTo(*next);
      clock.RunDue();
    }
    clock.AdvanceTo(end);
  }

  // --- The client's windows, found as the program finds them ---
  WindowHandle Frame() { return desktop.FindWindow("AOL Frame25", std::nullopt); }
  WindowHandle Mdi() { return desktop.FindWindowEx(Frame(), 0, "MDIClient", std::nullopt); }
  // The `number`th direct child of a class (1: the first).
  WindowHandle Nth(WindowHandle parent, std::string_view className, int number) {
    // Each call searches after the handle found before it; a number of 0 gives 0.
    WindowHandle found = 0;
    for (int i = 0; i < number; ++i)
      found = desktop.FindWindowEx(parent, found, className, {});
    return found;
  }
  // The first document window that has a direct child of each class.
  WindowHandle DocumentWith(std::initializer_list<std::string_view> classes) {
    // Children are listed front to back, so the document nearest the top wins. An empty class list
    // would match the first child.
    for (WindowHandle child = desktop.FindWindowEx(Mdi(), 0, "AOL Child", std::nullopt); child != 0;
         child = desktop.FindWindowEx(Mdi(), child, "AOL Child", std::nullopt)) {
      bool all = true;
      for (std::string_view className : classes)
        all = all && Nth(child, className, 1) != 0;
      if (all)
        return child;
    }
    return 0;
  }
  WindowHandle ChatRoom() {
    // A room window is told from other documents by holding all four classes at once.
    return DocumentWith({"RICHCNTL", "_AOL_Listbox", "_AOL_Icon", "_AOL_Static"});
  }
  WindowHandle MemberWindow() {
    const WindowHandle window = DocumentWith({"_AOL_Checkbox", "_AOL_Static", "_AOL_Glyph"});
    // A document with these three classes counts only if it also has a second _AOL_Icon; otherwise
    // the result is 0.
    return Nth(window, "_AOL_Icon", 2) != 0 ? window : 0;
  }
  WindowHandle MemberList() { return Nth(ChatRoom(), "_AOL_Listbox", 1); }
  // The room holds two RICHCNTL boxes: the first is the conversation and the second is the input
  // box.
  WindowHandle Conversation() { return Nth(ChatRoom(), "RICHCNTL", 1); }
  WindowHandle InputBox() { return Nth(ChatRoom(), "RICHCNTL", 2); }
  WindowHandle KeywordBox() {
    WindowHandle window = desktop.FindWindowEx(Frame(), 0, "AOL Toolbar", std::nullopt);
    window = desktop.FindWindowEx(window, 0, "_AOL_Toolbar", std::nullopt);
    window = desktop.FindWindowEx(window, 0, "_AOL_Combobox", std::nullopt);
    return desktop.FindWindowEx(window, 0, "Edit", std::nullopt);
  }
  WindowHandle ImWindow() {
    return desktop.FindWindowEx(Mdi(), 0, "AOL Child", "Send Instant Message");
  }
  WindowHandle ErrorBox() { return desktop.FindWindow("#32770", "America Online"); }

  std::string Caption(WindowHandle window) {
    // Asks for the length first, then passes one more, to leave room for the terminating NUL that
    // the buffer size includes.
    return desktop.GetWindowText(window, desktop.GetWindowTextLength(window) + 1);
  }

  // --- The records ---
  ProcessHandle OpenClient() {
    ProcessId process = 0;
    // Finds the process that owns the member list and opens it with read rights, so the list's
    // item data can be followed into its memory.
    desktop.GetWindowThreadProcessId(MemberList(), &process);
    return desktop.OpenProcess(access::kProcessVmRead | access::kStandardRightsRequired, false,
                               process);
  }
  // Reads four bytes and builds the value little-endian, last byte first: the bytes 78 56 34 12
  // give 0x12345678. A failed read gives nullopt.
  std::optional<std::uint32_t> ReadAddress(const ProcessHandle& process, RemoteAddress at) {
    std::array<std::byte, 4> bytes{};
    if (!desktop.ReadProcessMemory(process, at, bytes, nullptr))
      return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i]);
    return value;
  }
  // The name starts 6 bytes into its record and is read as 16 bytes, then cut at the first NUL. A
  // 16-character name fills all 16 bytes with no NUL, so find gives npos and the whole name stays,
  // as "SixteenCharsName" shows below.
  std::optional<std::string> ReadName(const ProcessHandle& process, RemoteAddress nameRecord) {
    std::array<std::byte, 16> bytes{};
    if (!desktop.ReadProcessMemory(process, nameRecord + 6, bytes, nullptr))
      return std::nullopt;
    std::string name = desktop.DecodeAnsi(bytes);
    return name.substr(0, name.find('\0'));
  }
  // Each entry's item data is an address, and the word 24 bytes past it points to the name record.
  // Any failed read becomes "<unreadable>" instead of cutting the list short.
  std::vector<std::string> ReadMembers() {
    const ProcessHandle process = OpenClient();
    std::vector<std::string> names;
    const LResult count = desktop.SendMessage(MemberList(), lb::kGetCount, 0, 0);
    for (LResult i = 0; i < count; ++i) {
      const LResult entry =
          desktop.SendMessage(MemberList(), lb::kGetItemData, static_cast<WParam>(i), 0);
      const auto nameRecord = ReadAddress(process, static_cast<RemoteAddress>(entry) + 24);
      const auto name = nameRecord ? ReadName(process, *nameRecord) : std::nullopt;
      names.push_back(name.value_or("<unreadable>"));
    }
    return names;
  }

  // A press then a release. Posted, they wait for the clock and the client's post delay; sent,
  // they are handled before this returns.
  void Click(WindowHandle window, bool posted) {
    for (std::uint32_t message : {wm::kLButtonDown, wm::kLButtonUp}) {
      if (posted) {
        desktop.PostMessage(window, message, 0, 0);
      } else {
        desktop.SendMessage(window, message, 0, 0);
      }
    }
  }
  // Fills the keyword box, then types a blank and a Return as character messages to submit it.
  void Keyword(std::string_view keyword) {
    desktop.SendSetText(KeywordBox(), keyword);
    desktop.SendMessage(KeywordBox(), wm::kChar, kCharBlank, 0);
    desktop.SendMessage(KeywordBox(), wm::kChar, kCharReturn, 0);
  }
  // Opens the IM window to the recipient, types the message and clicks the send icon.
  void SendIm(std::string_view recipient, std::string_view message) {
    Keyword("aol://9293:" + std::string(recipient));
    ASSERT_NE(ImWindow(), 0u) << recipient;
    desktop.SendSetText(Nth(ImWindow(), "RICHCNTL", 1), message);
    Click(Nth(ImWindow(), "_AOL_Icon", 9), false);
  }
  std::vector<ClientEventKind> LoggedKinds() {
    std::vector<ClientEventKind> kinds;
    for (const ClientEvent& event : model->Log())
      kinds.push_back(event.kind);
    return kinds;
  }

  // The clock starts at 12 * 3600 s. Members are declared in the order each one needs the one
  // before it.
  sim::VirtualClock clock{12 * 3600.0};
  sim::SimDesktop desktop{clock};
  std::unique_ptr<SimClient> client;
  ClientModel* model = nullptr;
  RoomId room = 0;
};

TEST_F(SimClientTest, WindowTreeIsFoundByClassAndCaption) {
  EXPECT_NE(Frame(), 0u);
  EXPECT_NE(KeywordBox(), 0u);
  const WindowHandle chatRoom = ChatRoom();
  ASSERT_NE(chatRoom, 0u);
  EXPECT_NE(Conversation(), InputBox());
  EXPECT_NE(InputBox(), 0u);
  // The Welcome window is behind the room and still found by its caption.
  EXPECT_EQ(desktop.FindWindowEx(Mdi(), 0, "AOL Child", std::nullopt), chatRoom);
  const WindowHandle welcome = desktop.FindWindowEx(Mdi(), chatRoom, "AOL Child", std::nullopt);
  EXPECT_EQ(Caption(welcome), "Welcome, Bob22!");
  EXPECT_EQ(MemberWindow(), 0u);
  EXPECT_EQ(ImWindow(), 0u);

  // A second room comes on top; bringing the first back puts it first again.
  const RoomId second = model->OpenRoom("Town Square");
  // A newly opened room comes first among the documents.
  EXPECT_EQ(ChatRoom(), model->RoomWindow(second));
  model->BringRoomToTop(room);
  EXPECT_EQ(ChatRoom(), chatRoom);

  // Signing off closes every document window; the frame and its keyword box remain.
  model->SignOff();
  EXPECT_EQ(ChatRoom(), 0u);
  EXPECT_EQ(desktop.FindWindowEx(Mdi(), 0, "AOL Child", std::nullopt), 0u);
  EXPECT_NE(KeywordBox(), 0u);  // the frame stays
}

TEST_F(SimClientTest, MemberRecordsReadBackThroughProcessMemory) {
  // These names check the 16-byte limit and non-ASCII letters, which must round-trip through the
  // ANSI bytes.
  model->Join(room, "FifteenCharName");
  model->Join(room, "SixteenCharsName");
  model->Join(room, "Élan Ÿves");
  EXPECT_THAT(ReadMembers(), ElementsAre("Bob22", "Bobby", "jimbob", "Rob", "FifteenCharName",
                                         "SixteenCharsName", "Élan Ÿves"));
  // Seven entries use indexes 0 to 6, so index 7 answers lb::kErr.
  EXPECT_EQ(desktop.SendMessage(MemberList(), lb::kGetItemData, 7, 0), lb::kErr);

  // A member who leaves: the list closes up and their records can no longer be read.
  const ProcessHandle process = OpenClient();
  const auto entry =
      static_cast<RemoteAddress>(desktop.SendMessage(MemberList(), lb::kGetItemData, 2, 0));
  const std::optional<std::uint32_t> nameRecord = ReadAddress(process, entry + 24);
  ASSERT_TRUE(nameRecord.has_value());
  EXPECT_EQ(ReadName(process, *nameRecord), "jimbob");
  // Leave matches the name in any case and reports whether someone left; the second Leave finds
  // nobody.
  EXPECT_TRUE(model->Leave(room, "JIMBOB"));
  // Both the entry and the name record it pointed to become unreadable through the old addresses.
  EXPECT_EQ(ReadAddress(process, entry + 24), std::nullopt);
  EXPECT_EQ(ReadName(process, *nameRecord), std::nullopt);
  EXPECT_EQ(desktop.SendMessage(MemberList(), lb::kGetCount, 0, 0), 6);
  EXPECT_EQ(ReadMembers()[2], "Rob");
  EXPECT_FALSE(model->Leave(room, "jimbob"));
}

TEST_F(SimClientTest, MemberWindowAndIgnoreBoxFollowPostDelays) {
  // With a 2 s post delay, the posted double-click on entry 2, jimbob, opens his window only once
  // the full 2 s have passed.
  client->SetPostDelay(2s);
  EXPECT_EQ(desktop.SendMessage(MemberList(), lb::kSetCurSel, 2, 0), 2);
  desktop.PostMessage(MemberList(), wm::kLButtonDblClk, 0, 0);
  Wait(1s);
  EXPECT_EQ(MemberWindow(), 0u);
  Wait(1s);
  const WindowHandle window = MemberWindow();
  ASSERT_NE(window, 0u);
  // Brought to the top, in front of the room.
  EXPECT_EQ(desktop.FindWindowEx(Mdi(), 0, "AOL Child", std::nullopt), window);
  EXPECT_EQ(Caption(window), "jimbob");

  const WindowHandle box = Nth(window, "_AOL_Checkbox", 1);
  EXPECT_EQ(desktop.SendMessage(box, bm::kGetCheck, 0, 0), 0);
  // A posted click changes nothing until the delay has passed.
  Click(box, true);
  EXPECT_EQ(desktop.SendMessage(box, bm::kGetCheck, 0, 0), 0);  // not handled yet
  Wait(2s);
  EXPECT_NE(desktop.SendMessage(box, bm::kGetCheck, 0, 0), 0);
  EXPECT_THAT(model->IgnoredMembers(room), ElementsAre("jimbob"));

  // A release without a press toggles nothing.
  desktop.PostMessage(box, wm::kLButtonUp, 0, 0);
  Wait(2s);
  EXPECT_NE(desktop.SendMessage(box, bm::kGetCheck, 0, 0), 0);

  // A posted close likewise leaves the window in place until the delay passes.
  desktop.PostMessage(window, wm::kClose, 0, 0);
  EXPECT_NE(MemberWindow(), 0u);
  Wait(2s);
  EXPECT_EQ(MemberWindow(), 0u);
  EXPECT_THAT(LoggedKinds(), testing::IsSupersetOf({ClientEventKind::kMemberWindowOpened,
                                                    ClientEventKind::kIgnoreChanged,
                                                    ClientEventKind::kMemberWindowClosed}));
}

TEST_F(SimClientTest, IgnoredMembersLinesAreNotShown) {
  model->Say(room, "Bobby", "first");
  // The member is found in any case: "bobby" opens Bobby's window.
  ASSERT_TRUE(model->OpenMemberWindow(room, "bobby"));
  Click(Nth(MemberWindow(), "_AOL_Checkbox", 1), true);
  // Runs the posted click at the current instant.
  Wait(0s);
  model->Say(room, "Bobby", "hidden");
  model->Say(room, "Rob", "shown");
  // Bobby's first line came before the tick and stays; only later lines are hidden. The log
  // records the hidden line before Rob's line.
  EXPECT_EQ(desktop.SendGetText(Conversation()), "Bobby:\tfirst\r\nRob:\tshown");
  EXPECT_EQ(model->Log().back().kind, ClientEventKind::kLineSaid);
  EXPECT_EQ(model->Log()[model->Log().size() - 2].kind, ClientEventKind::kLineHidden);

  // The user cannot ignore themselves.
  ASSERT_TRUE(model->OpenMemberWindow(room, "Bob22"));
  Click(Nth(MemberWindow(), "_AOL_Checkbox", 1), true);
  Wait(0s);
  EXPECT_THAT(model->IgnoredMembers(room), ElementsAre("Bobby"));
}

TEST_F(SimClientTest, FaultSwitchesStopTheMemberWindowAndTheBox) {
  model->faults().memberWindowNeverOpens = true;
  // With the fault switch on, the double-click on entry 1 opens no window.
  desktop.SendMessage(MemberList(), lb::kSetCurSel, 1, 0);
  desktop.PostMessage(MemberList(), wm::kLButtonDblClk, 0, 0);
  Wait(1s);
  EXPECT_EQ(MemberWindow(), 0u);

  model->faults().memberWindowNeverOpens = false;
  model->faults().ignoreBoxNeverToggles = true;
  // Entry 1 is still selected, so the same double-click now opens its window.
  desktop.PostMessage(MemberList(), wm::kLButtonDblClk, 0, 0);
  Wait(1s);
  ASSERT_NE(MemberWindow(), 0u);
  Click(Nth(MemberWindow(), "_AOL_Checkbox", 1), true);
  Wait(1s);
  EXPECT_EQ(desktop.SendMessage(Nth(MemberWindow(), "_AOL_Checkbox", 1), bm::kGetCheck, 0, 0), 0);
  EXPECT_THAT(model->IgnoredMembers(room), IsEmpty());

  // Selecting past the end selects nothing, and the double-click then opens nothing.
  model->faults().ignoreBoxNeverToggles = false;
  desktop.PostMessage(MemberWindow(), wm::kClose, 0, 0);
  // Four members use indexes 0 to 3, so 4 is past the end.
  EXPECT_EQ(desktop.SendMessage(MemberList(), lb::kSetCurSel, 4, 0), lb::kErr);
  desktop.PostMessage(MemberList(), wm::kLButtonDblClk, 0, 0);
  Wait(1s);
  EXPECT_EQ(MemberWindow(), 0u);
}

TEST_F(SimClientTest, InstantMessageSettingsAndSends) {
  // The ninth icon sends; the eighth does nothing.
  Keyword("aol://9293:Rob");
  ASSERT_NE(ImWindow(), 0u);
  EXPECT_EQ(desktop.FindWindowEx(Mdi(), 0, "AOL Child", std::nullopt), ImWindow());
  desktop.SendSetText(Nth(ImWindow(), "RICHCNTL", 1), "hi Rob");
  Click(Nth(ImWindow(), "_AOL_Icon", 8), false);
  EXPECT_NE(ImWindow(), 0u);
  Click(Nth(ImWindow(), "_AOL_Icon", 9), false);
  EXPECT_EQ(ImWindow(), 0u);
  EXPECT_EQ(model->Log().back().kind, ClientEventKind::kImSent);
  EXPECT_EQ(model->Log().back().name, "Rob");
  EXPECT_EQ(model->Log().back().text, "hi Rob");

  // Settings are sent as IM text: "$IM_OFF," then a name, with the blanks before the name dropped
  // and those inside it kept. "$IM_ON, ROB" removes Rob in any case, so only "b o b b y" stays
  // off.
  SendIm("$IM_OFF,  b o b b y", "=)");
  SendIm("$IM_OFF, Rob", "=)");
  SendIm("$IM_ON, ROB", "=)");
  EXPECT_THAT(model->ImsOffFrom(), ElementsAre("b o b b y"));
  // Without a name, "$im_off" and "$im_on" turn all IMs off and on, and the lower-case forms are
  // taken too.
  SendIm("$im_off", " lol");
  EXPECT_FALSE(model->AllImsOn());
  SendIm("$im_on", " lol");
  EXPECT_TRUE(model->AllImsOn());
  EXPECT_EQ(ImWindow(), 0u);
  EXPECT_EQ(ErrorBox(), 0u);
}

TEST_F(SimClientTest, MessageToAMemberOfflineRaisesTheErrorBox) {
  // An unknown name and a member marked offline both raise the error box and leave the IM window
  // open with its message.
  client->SetPostDelay(500ms);
  model->SetOnline("Rob", false);
  for (const char* recipient : {"Nobody123", "Rob"}) {
    SendIm(recipient, "hello");
    const WindowHandle box = ErrorBox();
    ASSERT_NE(box, 0u) << recipient;
    EXPECT_NE(ImWindow(), 0u);  // left open with the message in it
    const WindowHandle button = Nth(box, "Button", 1);
    // Space down and up on the button dismisses the box. With the 500 ms delay, the box and the IM
    // window stay until Wait lets the posted messages run.
    desktop.PostMessage(button, wm::kKeyDown, kVkSpace, 0);
    desktop.PostMessage(button, wm::kKeyUp, kVkSpace, 0);
    desktop.PostMessage(ImWindow(), wm::kClose, 0, 0);
    EXPECT_NE(ErrorBox(), 0u);
    Wait(500ms);
    EXPECT_EQ(ErrorBox(), 0u);
    EXPECT_EQ(ImWindow(), 0u);
  }
  // Someone joining the room is online.
  model->SetOnline("Rob", true);
  SendIm("rob", "back?");
  EXPECT_EQ(ErrorBox(), 0u);
  EXPECT_EQ(model->Log().back().kind, ClientEventKind::kImSent);
}

TEST_F(SimClientTest, ImFaultSwitches) {
  model->faults().imWindowNeverOpens = true;
  Keyword("aol://9293:Rob");
  EXPECT_EQ(ImWindow(), 0u);

  model->faults().imWindowNeverOpens = false;
  model->faults().imWindowNeverCloses = true;
  SendIm("Rob", "hi");
  EXPECT_NE(ImWindow(), 0u);
  EXPECT_EQ(ErrorBox(), 0u);
  desktop.SendMessage(ImWindow(), wm::kClose, 0, 0);

  model->faults().imWindowNeverCloses = false;
  // With errorBoxAlways, the box comes up even for a settings message, and the setting is not
  // applied: all IMs stay on.
  model->faults().errorBoxAlways = true;
  SendIm("$im_off", " lol");
  EXPECT_NE(ErrorBox(), 0u);
  EXPECT_TRUE(model->AllImsOn());
}

TEST_F(SimClientTest, InputBoxSaysItsLineAsTheUser) {
  model->Say(room, "Rob", "hi all");
  // Return says the box's text as the user with CR and LF removed, so "hello\r\nthere" becomes
  // "hellothere", and then empties the box.
  desktop.SendSetText(InputBox(), "hello\r\nthere");
  desktop.SendMessage(InputBox(), wm::kChar, kCharReturn, 0);
  EXPECT_EQ(desktop.SendGetText(InputBox()), "");
  EXPECT_EQ(desktop.SendGetText(Conversation()), "Rob:\thi all\r\nBob22:\thellothere");

  // A draft stays in the box until something replaces it; typed characters add to it.
  model->TypeDraft(room, "half a");
  // A typed character adds to the draft, and the model's InputText reads the same text as the
  // window.
  desktop.SendMessage(InputBox(), wm::kChar, 'b', 0);
  EXPECT_EQ(desktop.SendGetText(InputBox()), "half ab");
  EXPECT_EQ(model->InputText(room), "half ab");

  // An empty line is not said.
  desktop.SendSetText(InputBox(), "\r\n");
  desktop.SendMessage(InputBox(), wm::kChar, kCharReturn, 0);
  EXPECT_EQ(desktop.SendGetText(Conversation()), "Rob:\thi all\r\nBob22:\thellothere");
}

TEST_F(SimClientTest, ConversationKeepsItsBoundDroppingTheOldest) {
  ClientOptions options;
  options.maxConversationLines = 3;
  // Restarts with a three-line bound; of five lines, only the last three remain.
  Start(options);
  for (const char* line : {"one", "two", "three", "four", "five"})
    model->Say(room, "Rob", line);
  EXPECT_EQ(desktop.SendGetText(Conversation()), "Rob:\tthree\r\nRob:\tfour\r\nRob:\tfive");
}

TEST_F(SimClientTest, ClientThatQuitIsGoneAndIgnoresItsScenario) {
  const ProcessHandle process = OpenClient();
  // After Quit, the frame and the list are gone. A message to the gone list answers 0, and memory
  // reads through the handle opened earlier fail.
  client->Quit();
  EXPECT_EQ(Frame(), 0u);
  EXPECT_EQ(desktop.SendMessage(MemberList(), lb::kGetCount, 0, 0), 0);
  std::array<std::byte, 4> bytes{};
  EXPECT_FALSE(desktop.ReadProcessMemory(process, 0x00410000, bytes, nullptr));
  // Nothing the scenario does now reaches a window or throws.
  model->Join(room, "Late");
  model->Say(room, "Rob", "anyone?");
  model->UserSays(room, "hello?");
  // Opening a member window still reports success, though no window can appear.
  EXPECT_TRUE(model->OpenMemberWindow(room, "Rob"));
  EXPECT_EQ(Frame(), 0u);
}

}  // namespace
}  // namespace stormcrest::practice
