// The Desktop over real windows of this test process, and over its own memory.
#include "platform/win32/win32_desktop.h"

#include "platform/win32/windows_api.h"

#include <array>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/win32/handles.h"
#include "tests/win32_support/scoped_thread.h"

namespace stormcrest::win32 {
namespace {

// The decoration in UTF-8 and as the ANSI (Windows-1252) bytes the client sees.
constexpr char kDecoration[] = "¯¨˜  '*·~-.¸·²°";
constexpr char kDecorationAnsi[] = "\xAF\xA8\x98  '*\xB7~-.\xB8\xB7\xB2\xB0";

class OwnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 1252u) << "the tests expect the client machines' code page";
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Stormcrest Test Frame";
    RegisterClassExA(&windowClass);
    frame_ = CreateWindowExA(0, "Stormcrest Test Frame", kDecorationAnsi, WS_OVERLAPPEDWINDOW, 0, 0,
                             200, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override { DestroyWindow(frame_); }

  // Edit boxes scroll, so that they take texts wider than themselves.
  HWND Child(const char* className, const char* caption) {
    return CreateWindowExA(0, className, caption, WS_CHILD | ES_AUTOHSCROLL, 0, 0, 50, 20, frame_,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  }

  Win32Desktop desktop_;
  HWND frame_ = nullptr;
};

TEST_F(OwnWindows, FindsTopLevelWindowsByClassRegardlessOfCaseAndByAnsiCaption) {
  EXPECT_EQ(desktop_.FindWindow("stormcrest test FRAME", std::nullopt), FromHwnd(frame_));
  EXPECT_EQ(desktop_.FindWindow(std::nullopt, kDecoration), FromHwnd(frame_));
  EXPECT_EQ(desktop_.FindWindow("Stormcrest Test Frame", kDecoration), FromHwnd(frame_));
  EXPECT_EQ(desktop_.FindWindow("Stormcrest Test Frame", "something else"), 0u);
  EXPECT_EQ(desktop_.FindWindow("No Such Class Here", std::nullopt), 0u);
}

TEST_F(OwnWindows, FindWindowExWalksChildrenInZOrderAfterTheGivenOne) {
  const HWND first = Child("Button", "one");
  const HWND edit = Child("Edit", "");
  const HWND second = Child("Button", "two");
  const HWND third = Child("Button", "three");
  const WindowHandle parent = FromHwnd(frame_);

  EXPECT_EQ(desktop_.FindWindowEx(parent, 0, "button", std::nullopt), FromHwnd(first));
  EXPECT_EQ(desktop_.FindWindowEx(parent, FromHwnd(first), "Button", std::nullopt),
            FromHwnd(second));
  EXPECT_EQ(desktop_.FindWindowEx(parent, FromHwnd(second), "Button", std::nullopt),
            FromHwnd(third));
  EXPECT_EQ(desktop_.FindWindowEx(parent, FromHwnd(third), "Button", std::nullopt), 0u);
  EXPECT_EQ(desktop_.FindWindowEx(parent, 0, "EDIT", std::nullopt), FromHwnd(edit));
  EXPECT_EQ(desktop_.FindWindowEx(parent, 0, std::nullopt, "two"), FromHwnd(second));

  // Brought to the top, a child is found first.
  SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(desktop_.FindWindowEx(parent, 0, "Button", std::nullopt), FromHwnd(third));

  // Parent 0 searches the top-level windows; a child handle that is no window finds nothing.
  EXPECT_EQ(desktop_.FindWindowEx(0, 0, "Stormcrest Test Frame", std::nullopt), FromHwnd(frame_));
  EXPECT_EQ(desktop_.FindWindowEx(FromHwnd(first), 0, "Button", std::nullopt), 0u);
}

TEST_F(OwnWindows, TextTravelsInTheAnsiCodePageBothWays) {
  // A window of a plain class keeps its text as the default window procedure does.
  const HWND window = CreateWindowExA(0, "Stormcrest Test Frame", "", WS_CHILD, 0, 0, 50, 20,
                                      frame_, nullptr, GetModuleHandleA(nullptr), nullptr);
  const WindowHandle handle = FromHwnd(window);
  const std::string line = std::string(kDecoration) + "˜¨Stormcrest² by Qorvane";

  EXPECT_EQ(desktop_.SendSetText(handle, line), TRUE);
  std::array<char, 128> bytes{};
  GetWindowTextA(window, bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_STREQ(bytes.data(),
               (std::string(kDecorationAnsi) + "\x98\xA8Stormcrest\xB2 by Qorvane").c_str());
  EXPECT_EQ(desktop_.SendGetText(handle), line);

  // Caption reading: the length in ANSI bytes (one per decoration character).
  EXPECT_EQ(desktop_.GetWindowTextLength(FromHwnd(frame_)), 15);
  EXPECT_EQ(desktop_.GetWindowText(FromHwnd(frame_), 16), kDecoration);
  EXPECT_EQ(desktop_.GetWindowText(FromHwnd(frame_), 4), "¯¨˜");  // cut to the buffer

  // A character the code page cannot hold arrives as '?', as the system's conversion does.
  desktop_.SendSetText(handle, "a日b");
  EXPECT_EQ(desktop_.SendGetText(handle), "a?b");
}

TEST_F(OwnWindows, HandleZeroAndUnsafeMessagesGoNowhere) {
  const HWND edit = Child("Edit", "kept");
  EXPECT_EQ(desktop_.SendMessage(0, wm::kClose, 0, 0), 0);
  EXPECT_EQ(desktop_.SendSetText(0, "x"), 0);
  EXPECT_EQ(desktop_.SendGetText(0), "");
  EXPECT_EQ(desktop_.GetWindowTextLength(0), 0);
  EXPECT_EQ(desktop_.GetWindowText(0, 10), "");

  // PostMessageA to no window would queue the message for this very thread.
  EXPECT_FALSE(desktop_.PostMessage(0, WM_APP + 7, 1, 2));
  MSG message{};
  EXPECT_EQ(PeekMessageA(&message, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE), 0);

  // A number where the system expects a pointer would make it write into our memory.
  EXPECT_EQ(desktop_.SendMessage(FromHwnd(edit), wm::kGetText, 100, 0x1234), 0);
  EXPECT_EQ(desktop_.SendMessage(FromHwnd(edit), wm::kSetText, 0, 0x1234), 0);
  EXPECT_EQ(desktop_.SendGetText(FromHwnd(edit)), "kept");
  // Numbers still go through where numbers are meant.
  EXPECT_EQ(desktop_.SendMessage(FromHwnd(edit), wm::kGetTextLength, 0, 0), 4);
}

TEST_F(OwnWindows, ThreadAndProcessOfAWindow) {
  ProcessId process = 99;
  EXPECT_EQ(desktop_.GetWindowThreadProcessId(FromHwnd(frame_), &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());
  EXPECT_EQ(desktop_.GetWindowThreadProcessId(0, &process), 0u);
  EXPECT_EQ(process, 0u);
}

// A window whose thread stops handling messages, as a hung client does.
TEST(HungWindow, SendMessageGivesUpWithinItsBound) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND hung = nullptr;
  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ScopedThread owner([&] {
    hung = CreateWindowExA(0, "Edit", "hung", WS_OVERLAPPEDWINDOW, 0, 0, 50, 20, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    SetEvent(created);
    WaitForSingleObject(release, 30000);  // no message loop meanwhile
    DestroyWindow(hung);
  });
  WaitForSingleObject(created, INFINITE);
  ASSERT_NE(hung, nullptr);

  Win32Desktop desktop;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop.SendMessage(FromHwnd(hung), wm::kGetTextLength, 0, 0), 0);
  EXPECT_EQ(desktop.SendGetText(FromHwnd(hung)), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, 2 * bounds::kSendMessage + std::chrono::seconds(2));

  SetEvent(release);
  owner.Join();
  CloseHandle(release);
  CloseHandle(created);
}

// Memory of this process at a chosen address below 4 GiB, as the client's records are.
class LowMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uintptr_t address = 0x30000000; address < 0xF0000000 && block_ == nullptr;
         address += 0x01000000) {
      block_ = static_cast<std::byte*>(VirtualAlloc(reinterpret_cast<void*>(address), kPage,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    ASSERT_NE(block_, nullptr);
    const char name[] = "jimbob\0\0\0\0\0\0\0\0\0\0";
    std::memcpy(block_ + kPage - 16, name, 16);
    address_ = reinterpret_cast<std::uintptr_t>(block_);
  }
  void TearDown() override { VirtualFree(block_, 0, MEM_RELEASE); }

  ProcessHandle OpenSelf() {
    return desktop_.OpenProcess(access::kProcessVmRead | access::kStandardRightsRequired, false,
                                GetCurrentProcessId());
  }

  static constexpr std::size_t kPage = 4096;
  Win32Desktop desktop_;
  std::byte* block_ = nullptr;
  std::uintptr_t address_ = 0;
};

TEST_F(LowMemory, ReadsRecordsThroughAProcessHandle) {
  ASSERT_LT(address_, 0x100000000u);
  ProcessHandle process = OpenSelf();
  ASSERT_TRUE(process);
  DWORD flags = 0;
  ASSERT_NE(GetHandleInformation(reinterpret_cast<HANDLE>(process.raw()), &flags), 0);
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);

  std::array<std::byte, 16> name{};
  std::size_t read = 0;
  ASSERT_TRUE(desktop_.ReadProcessMemory(process, address_ + kPage - 16, name, &read));
  EXPECT_EQ(read, 16u);
  EXPECT_EQ(desktop_.DecodeAnsi(std::span(name).first(6)), "jimbob");
}

TEST_F(LowMemory, AFailedReadLeavesTheBufferAsItWas) {
  ProcessHandle process = OpenSelf();
  ASSERT_TRUE(process);
  struct Case {
    const char* what;
    RemoteAddress address;
  };
  // Past the end of this program's image lies memory that no one mapped.
  const auto* image = reinterpret_cast<const std::byte*>(GetModuleHandleA(nullptr));
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
  const RemoteAddress imageEnd =
      reinterpret_cast<std::uintptr_t>(image) + headers->OptionalHeader.SizeOfImage;
  const Case cases[] = {
      {"unmapped memory", imageEnd},
      {"runs from mapped memory into unmapped memory", imageEnd - 8},
      {"address 0", 0},
      {"runs past the end of the address space", ~RemoteAddress{0} - 4},
  };
  for (const Case& c : cases) {
    std::array<std::byte, 16> buffer;
    buffer.fill(std::byte{0x5A});
    std::size_t read = 77;
    EXPECT_FALSE(desktop_.ReadProcessMemory(process, c.address, buffer, &read)) << c.what;
    EXPECT_EQ(read, 0u) << c.what;
    for (std::byte b : buffer)
      ASSERT_EQ(b, std::byte{0x5A}) << c.what;
  }
  std::array<std::byte, 4> buffer{};
  EXPECT_FALSE(desktop_.ReadProcessMemory(ProcessHandle{}, address_, buffer, nullptr));
}

TEST_F(LowMemory, TheHandleClosesWithItsOwner) {
  HANDLE raw = nullptr;
  {
    ProcessHandle process = OpenSelf();
    raw = reinterpret_cast<HANDLE>(process.raw());
    DWORD flags = 0;
    ASSERT_NE(GetHandleInformation(raw, &flags), 0);
  }
  DWORD flags = 0;
  EXPECT_EQ(GetHandleInformation(raw, &flags), 0);
  // A process that is not there opens nothing.
  EXPECT_FALSE(desktop_.OpenProcess(access::kProcessVmRead, false, 0xFFFFFFF0u));
}

}  // namespace
}  // namespace stormcrest::win32
