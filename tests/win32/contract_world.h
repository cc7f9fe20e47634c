#pragma once
// The contract cases' world on Windows: the real desktop, loop and toolkit, windows of this test
// process standing for another program's, suspended copies of this test program standing for
// other processes (their memory is real and theirs), and the user's mouse and keys as posted
// messages.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"
#include "platform/win32/win32_toolkit.h"
#include "tests/contract/world.h"
#include "tests/win32_support/address_space.h"

namespace stormcrest::win32 {

class ContractWorld {
 public:
  ContractWorld() = default;
  ContractWorld(const ContractWorld&) = delete;
  ContractWorld& operator=(const ContractWorld&) = delete;
  ~ContractWorld() {
    // The receivers belong to cases that have ended: no message reaches them any more.
    for (const HWND window : windows_) {
      if (IsWindow(window) != 0)
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    }
    for (const HWND window : windows_) {
      if (IsWindow(window) != 0)
        ::DestroyWindow(window);
    }
    for (const PROCESS_INFORMATION& process : processes_)
      Finish(process);
  }

  Desktop& desktop() { return desktop_; }
  EventLoop& loop() { return loop_; }
  Toolkit& toolkit() { return toolkit_; }

  WindowHandle MakeWindow(WindowHandle parent, std::string_view className, std::string_view caption,
                          contract::Receiver receiver) {
    const std::string name(className);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name.c_str();
    RegisterClassExA(&windowClass);  // a class made by an earlier window stays registered
    receivers_.push_back(std::make_unique<contract::Receiver>(std::move(receiver)));
    const std::string text = Utf8ToAnsi(caption);
    const HWND window = CreateWindowExA(
        0, name.c_str(), text.c_str(), parent == 0 ? WS_OVERLAPPED : WS_CHILD, 0, 0, 50, 20,
        ToHwnd(parent), nullptr, GetModuleHandleA(nullptr), receivers_.back().get());
    windows_.push_back(window);
    return FromHwnd(window);
  }
  void BringToTop(WindowHandle window) {
    SetWindowPos(ToHwnd(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void DestroyWindow(WindowHandle window) { ::DestroyWindow(ToHwnd(window)); }
  ProcessId WindowsProcess() const { return GetCurrentProcessId(); }
  // Raised by this process, which owns the windows: an out-of-context hook on it hears the event
  // through its thread's queue, as a hook on another process does.
  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object,
                        std::int32_t child) {
    NotifyWinEvent(event, ToHwnd(window), object, child);
  }

  // A copy of this program, created suspended: it never runs a line, but has its own memory.
  ProcessId StartProcess() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    std::wstring command = L"\"" + self + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                       nullptr, nullptr, &startup, &process) == 0) {
      return 0;
    }
    processes_.push_back(process);
    return process.dwProcessId;
  }
  void EndProcess(ProcessId id) {
    const auto found = std::find_if(processes_.begin(), processes_.end(),
                                    [id](const auto& p) { return p.dwProcessId == id; });
    if (found == processes_.end())
      return;
    Finish(*found);
    processes_.erase(found);
  }
  RemoteAddress PlaceBytes(ProcessId id, std::span<const std::byte> bytes) {
    const auto found = std::find_if(processes_.begin(), processes_.end(),
                                    [id](const auto& p) { return p.dwProcessId == id; });
    if (found == processes_.end() || bytes.size() > kPage)
      return 0;
    // One page on its own, where a large-address-aware 32-bit client's records may lie. Wine keeps
    // the lowest 2 GiB reserved and reads free memory there as zeros, where Windows fails; above
    // them, memory that is not mapped fails to read on both.
    const HANDLE process = found->hProcess;
    std::byte* page = nullptr;
    for (std::uintptr_t at = kFirstPlace;
         ReachesAboveTwoGiB() && at < kLastPlace && page == nullptr; at += kPlaceStep) {
      page = static_cast<std::byte*>(VirtualAllocEx(process, reinterpret_cast<void*>(at), kPage,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    if (!ReachesAboveTwoGiB()) {
      // A process built as this one ends at 2 GiB (the i686 build): a page with a reserved,
      // uncommitted one after it, which Windows fails to read.
      page = static_cast<std::byte*>(
          VirtualAllocEx(process, nullptr, 2 * kPage, MEM_RESERVE, PAGE_READWRITE));
      if (page != nullptr &&
          VirtualAllocEx(process, page, kPage, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        page = nullptr;
    }
    if (page == nullptr)
      return 0;
    std::byte* const address = page + kPage - bytes.size();
    SIZE_T written = 0;
    WriteProcessMemory(process, address, bytes.data(), bytes.size(), &written);
    return reinterpret_cast<std::uintptr_t>(address);
  }

  bool Click(Form& form, std::string_view control) {
    auto* ours = dynamic_cast<Win32Form*>(&form);
    if (ours == nullptr || form.IsClosed())
      return false;
    const HWND target = ToHwnd(control.empty() ? form.Handle() : ours->ControlHandle(control));
    if (target == nullptr || IsWindowVisible(target) == 0)
      return false;
    std::array<char, 16> className{};
    GetClassNameA(target, className.data(), static_cast<int>(className.size()));
    if (std::string_view(className.data()) == "Button") {
      PostMessageW(target, BM_CLICK, 0, 0);
    } else {
      PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    return true;
  }
  // As the taskbar does it: only a shown, minimized window has a button to restore it from.
  bool Restore(Form& form) {
    const HWND window = ToHwnd(form.Handle());
    if (window == nullptr || IsWindowVisible(window) == 0 || IsIconic(window) == 0)
      return false;
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
  }
  bool PressOk(WindowHandle box) {
    const HWND button = FindWindowExA(ToHwnd(box), nullptr, "Button", nullptr);
    if (button == nullptr)
      return false;
    PostKey(button, VK_SPACE);
    return true;
  }
  bool ChooseMenuItem(WindowHandle menu, int item) {
    const HWND window = ToHwnd(menu);
    if (window == nullptr || IsWindowVisible(window) == 0)
      return false;  // keys sent to a menu not yet shown are lost
    if (item < 0) {
      PostKey(window, VK_ESCAPE);
      return true;
    }
    for (int i = 0; i <= item; ++i)
      PostKey(window, VK_DOWN);
    PostKey(window, VK_RETURN);
    return true;
  }

 private:
  static constexpr SIZE_T kPage = 4096;
  static constexpr std::uintptr_t kFirstPlace = 0x90000000;
  static constexpr std::uintptr_t kLastPlace = 0xF0000000;
  static constexpr std::uintptr_t kPlaceStep = 0x00100000;
  static constexpr DWORD kProcessEndMs = 10'000;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    const auto* receiver =
        reinterpret_cast<const contract::Receiver*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (receiver != nullptr && *receiver) {
      if (const std::optional<LResult> answer =
              (*receiver)(message, static_cast<WParam>(wParam), static_cast<LParam>(lParam))) {
        return static_cast<LRESULT>(*answer);
      }
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  static void PostKey(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 0);
    PostMessageW(window, WM_KEYUP, key, 0);
  }
  static void Finish(const PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kProcessEndMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  Win32EventLoop loop_;
  Win32Toolkit toolkit_{loop_};
  Win32Desktop desktop_;
  std::vector<std::unique_ptr<contract::Receiver>> receivers_;
  std::vector<HWND> windows_;
  std::vector<PROCESS_INFORMATION> processes_;
};

static_assert(contract::World<ContractWorld>);

}  // namespace stormcrest::win32
