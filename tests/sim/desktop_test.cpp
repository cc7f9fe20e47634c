/*
 * Exercises SimDesktop as the program sees it: window lookup by class and caption, z-order, dead
 * handles, window text kept in the code page, sent and posted messages, the message log,
 * visibility, and per-process memory read through process handles. DesktopTest builds a top-level
 * frame with three children and one grandchild in a client process, and MemoryTest adds two
 * allocated blocks to it. Sends run the window proc at once. Posted messages are queued on the
 * VirtualClock and handled only when the test advances it and calls RunDue, so each test controls
 * when delivery happens.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/message_sequence.h"

namespace stormcrest::sim {
namespace {

using namespace std::chrono_literals;
using test_support::ExpectSequence;
using test_support::kPosted;
using test_support::kSent;
using ::testing::ElementsAre;

// A frame holding three children of two classes, the way the stand-in client nests its windows.
class DesktopTest : public ::testing::Test {
 protected:
  // The desktop holds this clock, so the clock is declared first.
  VirtualClock clock;
  SimDesktop desktop{clock};
  ProcessId client = desktop.CreateProcess("client");
  // A top-level window (parent 0) whose caption has two spaces; the lookup test relies on that to
  // show captions must match exactly apart from case.
  WindowHandle frame = desktop.CreateWindow(client, 0, "AOL Frame25", "America  Online");
  WindowHandle first = desktop.CreateWindow(client, frame, "AOL Child", "Welcome, Bob22!");
  WindowHandle second = desktop.CreateWindow(client, frame, "_AOL_Icon", "");
  WindowHandle third = desktop.CreateWindow(client, frame, "AOL Child", "Stormcrest²");
  WindowHandle grandchild = desktop.CreateWindow(client, first, "RICHCNTL", "");
};

// FindWindowEx compares whole class names and captions without regard to case, treats nullopt as
// "any", and searches only direct children of the given parent.
TEST_F(DesktopTest, LookupsIgnoreCaseAndGoThroughTheCodePage) {
  desktop.SetWindowVisible(third, false);  // hidden windows are found too
  // Accented capitals; the lower-case lookup below finds them, so case folding covers letters
  // beyond ASCII.
  desktop.SetCaption(second, "ÉCOLE ŠKODA");
  struct Case {
    std::optional<std::string_view> className;
    std::optional<std::string_view> caption;
    WindowHandle expected;
  };
  const Case cases[] = {
      {"aol child", std::nullopt, first},
      {"AOL CHILD", "welcome, BOB22!", first},
      {std::nullopt, "stormcrest²", third},
      {"Aol Child", "STORMCREST²", third},
      {"_aol_icon", "école škoda", second},
      {"AOL Chil", std::nullopt, 0},  // no prefix matching
      {"AOL Child", "Welcome, Bob22", 0},
      {"RICHCNTL", std::nullopt, 0},  // a grandchild is not a child
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop.FindWindowEx(frame, 0, c.className, c.caption), c.expected)
        << (c.className ? *c.className : "(any)") << " / " << (c.caption ? *c.caption : "(any)");
  }
  // An empty caption matches only an empty caption.
  desktop.SetCaption(second, "");
  // An empty string is a real caption to match, unlike nullopt, which matches anything.
  EXPECT_EQ(desktop.FindWindowEx(frame, 0, std::nullopt, ""), second);
  EXPECT_EQ(desktop.FindWindow("aol frame25", std::nullopt), frame);
  EXPECT_EQ(desktop.FindWindow(std::nullopt, "AMERICA  ONLINE"), frame);
  // One space where the frame has two, so nothing is found.
  EXPECT_EQ(desktop.FindWindow(std::nullopt, "America Online"), 0u);
}

TEST_F(DesktopTest, ChildrenInZOrderWithChildAfter) {
  // Children lists windows in the order FindWindowEx walks them; for children that is creation
  // order.
  EXPECT_THAT(desktop.Children(frame), ElementsAre(first, second, third));
  const WindowHandle stranger = desktop.CreateWindow(client, 0, "AOL Child", "");
  struct Case {
    WindowHandle parent;
    WindowHandle after;
    std::optional<std::string_view> className;
    WindowHandle expected;
  };
  // The search starts just after the given window in that order, and only if it is a direct child
  // of the parent. For example, after first, the next "AOL Child" is third, because second has
  // another class.
  const Case cases[] = {
      {frame, 0, "AOL Child", first},
      {frame, first, "AOL Child", third},
      {frame, third, "AOL Child", 0},
      {frame, first, std::nullopt, second},
      {frame, second, "_AOL_Icon", 0},
      {frame, grandchild, std::nullopt, 0},  // not a direct child
      {frame, stranger, std::nullopt, 0},    // a top-level window is not frame's child
      {frame, frame, std::nullopt, 0},
      {0, 0, "AOL Child", stranger},  // parent 0: the top-level windows, newest on top
      {0, stranger, std::nullopt, frame},
      {0, first, std::nullopt, 0},  // a child is not top-level
      {first, 0, "richcntl", grandchild},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop.FindWindowEx(c.parent, c.after, c.className, std::nullopt), c.expected)
        << "parent " << c.parent << " after " << c.after;
  }

  // BringToTop moves only that window to the front; the others keep their order.
  desktop.BringToTop(third);
  EXPECT_THAT(desktop.Children(frame), ElementsAre(third, first, second));
  EXPECT_EQ(desktop.FindWindowEx(frame, 0, "AOL Child", std::nullopt), third);
  desktop.BringToTop(frame);
  EXPECT_EQ(desktop.Children(0).front(), frame);
}

// Destroying a window also destroys its descendants. Every query on a destroyed handle or on 0
// then answers zero, empty or false.
TEST_F(DesktopTest, ZeroAndDestroyedHandlesFindNothingAndAnswerZero) {
  const WindowHandle gone = second;
  desktop.DestroyWindow(first);  // takes its child along
  desktop.DestroyWindow(gone);
  for (const WindowHandle handle : {WindowHandle{0}, first, gone, grandchild}) {
    // Handle 0 is not required to fail IsWindow; only nonzero destroyed handles are.
    EXPECT_FALSE(desktop.IsWindow(handle) && handle != 0);
    if (handle != 0) {
      EXPECT_EQ(desktop.FindWindowEx(handle, 0, std::nullopt, std::nullopt), 0u);
      EXPECT_EQ(desktop.FindWindowEx(frame, handle, std::nullopt, std::nullopt), 0u);
    }
    EXPECT_EQ(desktop.GetWindowTextLength(handle), 0);
    EXPECT_EQ(desktop.GetWindowText(handle, 100), "");
    EXPECT_EQ(desktop.SendMessage(handle, wm::kGetTextLength, 0, 0), 0);
    EXPECT_EQ(desktop.SendGetText(handle), "");
    EXPECT_FALSE(desktop.PostMessage(handle, wm::kClose, 0, 0));
    // The owner is preset to a nonzero value to show that a failed lookup overwrites it with 0.
    ProcessId owner = 77;
    EXPECT_EQ(desktop.GetWindowThreadProcessId(handle, &owner), 0u);
    EXPECT_EQ(owner, 0u);
  }
  EXPECT_THAT(desktop.Children(frame), ElementsAre(third));
  // Handles are never reused and look like Win32's.
  const WindowHandle fresh = desktop.CreateWindow(client, frame, "AOL Child", "");
  for (const WindowHandle old : {frame, first, second, third, grandchild}) {
    EXPECT_NE(fresh, old);
  }
  EXPECT_NE(fresh, 0u);
  // Handles fit in 32 bits.
  EXPECT_LE(fresh, 0xFFFFFFFFu);
}

TEST_F(DesktopTest, WindowTextIsKeptInTheCodePage) {
  desktop.SetCaption(first, "²°€ ok");  // three characters that are one byte each
  // Six bytes: three for the code-page characters and three for " ok".
  EXPECT_EQ(desktop.GetWindowTextLength(first), 6);
  struct Case {
    int capacity;
    std::string text;
  };
  // Capacity counts the terminator. Capacity 3 leaves room for two bytes, giving "²°"; 7 fits all
  // six plus the terminator. Capacities of 1 or less give nothing.
  const Case cases[] = {{-1, ""}, {0, ""}, {1, ""}, {3, "²°"}, {7, "²°€ ok"}, {100, "²°€ ok"}};
  for (const Case& c : cases) {
    EXPECT_EQ(desktop.GetWindowText(first, c.capacity), c.text) << "capacity " << c.capacity;
  }
  desktop.SetCaption(first, "中");  // not in the code page
  // A character the code page cannot hold is stored as "?".
  EXPECT_EQ(desktop.Caption(first), "?");
}

// A proc that returns a value answers the message itself; returning nullopt leaves the message to
// the desktop's default handling.
TEST_F(DesktopTest, SendRunsTheProcBeforeReturningAndDefaultHandlingKeepsText) {
  std::vector<std::pair<std::uint32_t, std::string>> seen;
  const WindowHandle box =
      desktop.CreateWindow(client, first, "RICHCNTL", "", [&](WindowHandle, const SimMessage& m) {
        seen.emplace_back(m.message, m.text);
        // Only WM_CHAR is answered here, so SetText and the text queries fall through to the
        // default handling, which stores and returns the caption.
        return m.message == wm::kChar ? std::optional<LResult>(42) : std::nullopt;
      });
  EXPECT_EQ(desktop.SendMessage(box, wm::kChar, kCharReturn, 0), 42);
  EXPECT_EQ(seen.size(), 1u);
  // Default handling of SetText answers 1.
  EXPECT_EQ(desktop.SendSetText(box, "¯¨˜ hi"), 1);
  EXPECT_EQ(seen.back().second, "\xAF\xA8\x98 hi");  // the proc gets ANSI bytes
  EXPECT_EQ(desktop.GetWindowText(box, 100), "¯¨˜ hi");
  EXPECT_EQ(desktop.SendGetText(box), "¯¨˜ hi");
  EXPECT_EQ(desktop.SendMessage(box, wm::kGetTextLength, 0, 0), 6);
  // A message that neither the proc nor the default handling knows answers 0.
  EXPECT_EQ(desktop.SendMessage(box, 0x1234, 0, 0), 0);
}

// SendGetText first asks for the length, then sends GetText with a buffer of that length plus one,
// and keeps only what fits up to the terminator. For example, a claimed length of 3 gives a 4-byte
// buffer, so "hello" comes back as "hel".
TEST_F(DesktopTest, AProcMayAnswerGetTextItselfEvenWithNonsense) {
  struct Case {
    LResult length;
    std::string reply;
    std::string expected;
  };
  const Case cases[] = {
      {5, "hello", "hello"},
      {3, "hello", "hel"},                   // the buffer is only length + 1 bytes
      {10, std::string("ab\0cd", 5), "ab"},  // read up to the terminator
      {-7, "hello", ""},                     // a negative length is an empty buffer
      {LResult{1} << 40, "huge", "huge"},    // a wild length neither crashes nor hangs
      {2, "\xB2\xB0", "²°"},
  };
  for (const Case& c : cases) {
    const WindowHandle box = desktop.CreateWindow(
        client, first, "RICHCNTL", "stored", [&c](WindowHandle, const SimMessage& m) {
          if (m.message == wm::kGetTextLength)
            return std::optional<LResult>(c.length);
          if (m.message == wm::kGetText && m.textReply != nullptr) {
            *m.textReply = c.reply;
            return std::optional<LResult>(static_cast<LResult>(c.reply.size()));
          }
          return std::optional<LResult>();
        });
    EXPECT_EQ(desktop.SendGetText(box), c.expected) << "reply " << c.reply;
    // A proc's answer never changes the stored caption.
    EXPECT_EQ(desktop.GetWindowText(box, 100), "stored");  // the caption itself is untouched
  }
}

// The proc destroys its window in the middle of the send. The send then answers 0, not the 1 a
// live window's default handling gives, and the window is gone.
TEST_F(DesktopTest, AProcThatDestroysItsOwnWindowIsSafe) {
  const WindowHandle doomed = desktop.CreateWindow(client, first, "_AOL_Icon", "",
                                                   [&](WindowHandle self, const SimMessage&) {
                                                     desktop.DestroyWindow(self);
                                                     return std::optional<LResult>();
                                                   });
  EXPECT_EQ(desktop.SendSetText(doomed, "x"), 0);
  EXPECT_FALSE(desktop.IsWindow(doomed));
}

// Each pass uses its own clock and desktop, so time starts at zero. Both messages arrive at
// exactly the delay, in the order they were posted, and never during PostMessage itself.
TEST_F(DesktopTest, PostedMessagesWaitForTheReceiversDelayInOrder) {
  for (const auto delay :
       {std::chrono::nanoseconds(0), std::chrono::nanoseconds(5ms), std::chrono::nanoseconds(3s)}) {
    VirtualClock localClock;
    SimDesktop local(localClock);
    const ProcessId other = local.CreateProcess("client");
    // The delay belongs to the receiving process, which owns the target.
    local.SetPostDelay(other, delay);
    std::vector<std::pair<WParam, Instant>> handled;
    const WindowHandle target =
        local.CreateWindow(other, 0, "_AOL_Listbox", "", [&](WindowHandle, const SimMessage& m) {
          handled.emplace_back(m.wParam, localClock.Now());
          return std::optional<LResult>();
        });
    EXPECT_TRUE(local.PostMessage(target, wm::kLButtonDblClk, 1, 0));
    EXPECT_TRUE(local.PostMessage(target, wm::kLButtonDblClk, 2, 0));
    EXPECT_TRUE(handled.empty()) << "posting must not run the proc";
    // RunDue runs only what is due now; with a delay of 0 both messages are handled here.
    localClock.RunDue();
    if (delay > 0s) {
      EXPECT_TRUE(handled.empty());
      // One nanosecond early, still nothing is delivered.
      localClock.AdvanceTo(Instant(delay - 1ns));
      localClock.RunDue();
      EXPECT_TRUE(handled.empty());
      localClock.AdvanceTo(Instant(delay));
      localClock.RunDue();
    }
    EXPECT_THAT(handled, ElementsAre(std::pair{WParam{1}, Instant(delay)},
                                     std::pair{WParam{2}, Instant(delay)}))
        << "delay " << delay.count();
  }
}

// A later post with a shorter delay still waits behind the earlier one. A message still pending
// when its window is destroyed is dropped.
TEST_F(DesktopTest, PostedMessagesStayInOrderWhenTheDelayShrinksAndDropWhenTheWindowGoes) {
  std::vector<WParam> handled;
  const WindowHandle target =
      desktop.CreateWindow(client, 0, "#32770", "", [&](WindowHandle, const SimMessage& m) {
        handled.push_back(m.wParam);
        return std::optional<LResult>();
      });
  desktop.SetPostDelay(client, 2s);
  desktop.PostMessage(target, wm::kKeyDown, 1, 0);
  desktop.SetPostDelay(client, 0s);
  // Due at once, but it is not handled until message 1 is handled at 2s.
  desktop.PostMessage(target, wm::kKeyDown, 2, 0);
  clock.RunDue();
  EXPECT_TRUE(handled.empty());
  clock.AdvanceTo(Instant(2s));
  clock.RunDue();
  EXPECT_THAT(handled, ElementsAre(1u, 2u));

  desktop.PostMessage(target, wm::kKeyUp, 3, 0);
  // Destroyed while message 3 is still queued, so message 3 never reaches the proc.
  desktop.DestroyWindow(target);
  clock.RunDue();
  EXPECT_THAT(handled, ElementsAre(1u, 2u));
}

// Every send and post is logged at the moment it happens, including a post to handle 0, which is
// logged with an empty class name. MessageLogged is called once for each log entry.
TEST_F(DesktopTest, EveryMessageIsLoggedAsItHappens) {
  std::vector<std::string> heard;
  desktop.MessageLogged = [&](const LoggedMessage& m) { heard.push_back(m.className); };
  // Every entry below must carry this time.
  clock.AdvanceTo(Instant(1500ms));
  desktop.SendSetText(grandchild, "hi ²");
  desktop.SendMessage(second, wm::kChar, kCharReturn, 0);
  desktop.PostMessage(0, wm::kClose, 0, 0);
  desktop.PostMessage(third, wm::kLButtonDown, 0, 7);
  // One SendGetText logs two entries: the length query and then the GetText whose wParam is the
  // buffer size.
  desktop.SendGetText(first);

  const auto& log = desktop.MessageLog();
  ExpectSequence(log, {
                          {kSent, "RICHCNTL", wm::kSetText, "hi ²", grandchild},
                          {kSent, "_AOL_Icon", wm::kChar, kCharReturn, 0, second},
                          {kPosted, "", wm::kClose, 0, 0, 0},
                          {kPosted, "AOL Child", wm::kLButtonDown, 0, 7, third},
                          {kSent, "AOL Child", wm::kGetTextLength, 0, 0, first},
                          // "Welcome, Bob22!" and its terminator
                          {kSent, "AOL Child", wm::kGetText, 16, 0, first},
                      });
  ASSERT_EQ(heard.size(), log.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].when, Instant(1500ms)) << i;
    EXPECT_EQ(heard[i], log[i].className) << i;
  }
  desktop.ClearMessageLog();
  EXPECT_TRUE(desktop.MessageLog().empty());
}

// A window counts as visible only if it and all its ancestors are visible; handle 0 is never
// visible.
TEST_F(DesktopTest, VisibilityFollowsAncestors) {
  EXPECT_TRUE(desktop.IsWindowVisible(grandchild));
  desktop.SetWindowVisible(first, false);
  EXPECT_FALSE(desktop.IsWindowVisible(grandchild));
  EXPECT_FALSE(desktop.IsWindowVisible(first));
  EXPECT_TRUE(desktop.IsWindowVisible(third));
  EXPECT_FALSE(desktop.IsWindowVisible(0));
}

// Copies each char as a raw byte, with no code-page conversion.
std::vector<std::byte> Bytes(std::string_view text) {
  std::vector<std::byte> out;
  for (const char c : text)
    out.push_back(static_cast<std::byte>(c));
  return out;
}

class MemoryTest : public DesktopTest {
 protected:
  // The read right plus the standard rights; the rights test opens one handle without the read
  // right.
  static constexpr std::uint32_t kRights = access::kProcessVmRead | access::kStandardRightsRequired;
  // Allocated in this order: record first and other second. The fresh-process check relies on
  // record being a process's first block.
  RemoteAddress record = desktop.Allocate(client, 16);
  RemoteAddress other = desktop.Allocate(client, 8);

  void SetUp() override {
    // The read-back at the end of the reads test expects the first five bytes of record to be
    // "Bobby".
    desktop.WriteMemory(client, record, Bytes("Bobby\0\0\0\0\0\0\0\0\0\0!"));
  }
};

// Blocks, even an empty one, get nonzero addresses below 2^32 with unmapped space between them. A
// new block reads back as all zeros.
TEST_F(MemoryTest, BlocksAreZeroFilledLowAndApart) {
  const RemoteAddress empty = desktop.Allocate(client, 0);
  const RemoteAddress big = desktop.Allocate(client, 100000);
  std::vector<std::pair<RemoteAddress, std::size_t>> blocks = {
      {record, 16}, {other, 8}, {empty, 0}, {big, 100000}};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_NE(blocks[i].first, 0u);
    EXPECT_LT(blocks[i].first + blocks[i].second, RemoteAddress{1} << 32);
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
      // A gap of unmapped space lies between any two blocks.
      EXPECT_GT(blocks[j].first, blocks[i].first + blocks[i].second);
    }
  }
  const ProcessHandle handle = desktop.OpenProcess(kRights, false, client);
  // Pre-filled with 0x55, so counting zeros proves the read overwrote every byte.
  std::vector<std::byte> buffer(100000, std::byte{0x55});
  std::size_t read = 0;
  ASSERT_TRUE(desktop.ReadProcessMemory(handle, big, buffer, &read));
  EXPECT_EQ(read, buffer.size());
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), std::byte{0}), 100000);
}

// A read succeeds only if the whole range lies inside one live block of the opened process. A
// failed read sets the count to 0 and leaves the buffer as it was.
TEST_F(MemoryTest, ReadsSucceedOnlyWithinOneLiveBlockAndFailuresTouchNothing) {
  // Another process's blocks lie where this one has nothing.
  const ProcessId stranger = desktop.CreateProcess("other");
  RemoteAddress strangerBlock = 0;
  // Four blocks of 0x10000 push the stranger's last block to an address where the client has
  // nothing mapped.
  for (int i = 0; i < 4; ++i)
    strangerBlock = desktop.Allocate(stranger, 0x10000);
  const RemoteAddress freed = desktop.Allocate(client, 32);
  desktop.FreeMemory(client, freed);
  const ProcessHandle handle = desktop.OpenProcess(kRights, false, client);
  ASSERT_TRUE(handle);

  struct Case {
    RemoteAddress address;
    std::size_t size;
    bool succeeds;
  };
  const Case cases[] = {
      {record, 16, true},
      {record + 6, 10, true},
      {record + 15, 1, true},
      {record, 17, false},       // runs off the block
      {record + 16, 1, false},   // just past it
      {record + 10, 16, false},  // into the gap
      {other - 4, 8, false},     // from the gap into a block
      {0, 4, false},
      {freed, 4, false},
      {strangerBlock, 4, false},
      {0xFFFFFFFFFFFFFFF0ull, 32, false},  // would wrap round
      {RemoteAddress{1} << 32, 4, false},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> buffer(c.size, std::byte{0xAB});
    // Preset to a value that no case expects, so every outcome must overwrite it.
    std::size_t read = 12345;
    EXPECT_EQ(desktop.ReadProcessMemory(handle, c.address, buffer, &read), c.succeeds)
        << std::hex << c.address << " +" << c.size;
    if (c.succeeds) {
      EXPECT_EQ(read, c.size);
    } else {
      EXPECT_EQ(read, 0u);
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), std::byte{0xAB}),
                static_cast<std::ptrdiff_t>(c.size));
    }
  }
  std::array<std::byte, 5> name{};
  // The byte count may be null.
  ASSERT_TRUE(desktop.ReadProcessMemory(handle, record, name, nullptr));
  EXPECT_EQ(desktop.DecodeAnsi(name), "Bobby");

  // The same address in a fresh process holds that process's own bytes.
  const ProcessId fresh = desktop.CreateProcess("fresh");
  // A new process's first block gets the same address as the client's first block, so addresses
  // are per process.
  ASSERT_EQ(desktop.Allocate(fresh, 5), record);
  const ProcessHandle freshHandle = desktop.OpenProcess(kRights, false, fresh);
  ASSERT_TRUE(desktop.ReadProcessMemory(freshHandle, record, name, nullptr));
  EXPECT_EQ(desktop.DecodeAnsi(name), std::string(5, '\0'));
}

// Reads fail without the read right, while the read-fault predicate matches the address, and once
// the process has ended. Ending the process also destroys its windows and refuses new handles.
// Every OpenProcess call is logged, including failed ones.
TEST_F(MemoryTest, RightsFaultsAndTheProcessEndingMakeReadsFail) {
  std::array<std::byte, 4> buffer{};
  std::size_t read = 0;
  {
    const ProcessHandle noRead =
        desktop.OpenProcess(access::kStandardRightsRequired, false, client);
    ASSERT_TRUE(noRead);
    EXPECT_FALSE(desktop.ReadProcessMemory(noRead, record, buffer, &read));
  }
  // Opened with inheritHandle set, which the log's second entry must record.
  const ProcessHandle handle = desktop.OpenProcess(kRights, true, client);
  // The predicate makes reads at record fail while reads at other still succeed; clearing it
  // restores normal reads.
  desktop.SetReadFault([&](ProcessId, RemoteAddress address) { return address == record; });
  EXPECT_FALSE(desktop.ReadProcessMemory(handle, record, buffer, &read));
  EXPECT_TRUE(desktop.ReadProcessMemory(handle, other, buffer, &read));
  desktop.SetReadFault({});
  EXPECT_TRUE(desktop.ReadProcessMemory(handle, record, buffer, &read));

  ProcessId owner = 0;
  EXPECT_NE(desktop.GetWindowThreadProcessId(frame, &owner), 0u);
  EXPECT_EQ(owner, client);

  desktop.EndProcess(client);
  EXPECT_FALSE(desktop.ProcessAlive(client));
  EXPECT_FALSE(desktop.ReadProcessMemory(handle, record, buffer, &read));
  EXPECT_FALSE(desktop.IsWindow(frame));
  EXPECT_FALSE(desktop.IsWindow(grandchild));
  EXPECT_EQ(desktop.FindWindow("AOL Frame25", std::nullopt), 0u);
  EXPECT_FALSE(desktop.OpenProcess(kRights, false, client));
  EXPECT_FALSE(desktop.OpenProcess(kRights, false, 999999));

  const auto& log = desktop.OpenProcessLog();
  // Four entries: the handle without the read right, the read handle, and the two refused opens.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].access, access::kStandardRightsRequired);
  EXPECT_EQ(log[1].access, kRights);
  EXPECT_TRUE(log[1].inheritHandle);
  EXPECT_TRUE(log[1].succeeded);
  EXPECT_EQ(log[2].processId, client);
  EXPECT_FALSE(log[2].succeeded);
  EXPECT_EQ(log[3].processId, 999999u);
  EXPECT_FALSE(log[3].succeeded);
}

// The desktop counts open handles. Moving a handle keeps the count, destruction or Close lowers
// it, and a handle built from a closed raw value reads nothing.
TEST_F(MemoryTest, HandlesCloseWhenTheyGoAndAClosedHandleReadsNothing) {
  EXPECT_EQ(desktop.OpenHandleCount(), 0);
  ProcessHandle kept;
  {
    ProcessHandle a = desktop.OpenProcess(kRights, false, client);
    ProcessHandle b = desktop.OpenProcess(kRights, false, client);
    EXPECT_NE(a.raw(), b.raw());
    EXPECT_EQ(desktop.OpenHandleCount(), 2);
    // Moving a into kept does not open another handle; b is closed at the end of the scope.
    kept = std::move(a);
    EXPECT_EQ(desktop.OpenHandleCount(), 2);
  }
  EXPECT_EQ(desktop.OpenHandleCount(), 1);
  const std::uintptr_t raw = kept.raw();
  kept.Close();
  EXPECT_EQ(desktop.OpenHandleCount(), 0);
  const ProcessHandle forged(nullptr, raw);  // a stale value, never closed through a desktop
  std::array<std::byte, 4> buffer{};
  EXPECT_FALSE(desktop.ReadProcessMemory(forged, record, buffer, nullptr));
}

}  // namespace
}  // namespace stormcrest::sim
