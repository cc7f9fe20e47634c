#pragma once
// The stand-in client hosted on real windows of this process: window classes of the client's
// names, records at addresses below 4 GiB, and every message to those windows handed to the
// model first. Posted messages wait in this thread's queue until its message loop takes them, as
// in the real client.
#include "platform/win32/windows_api.h"
// The host's members carry the plain names; the A functions are called by their full names.
#undef SetWindowText

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "practice/client_model.h"
#include "practice/win32/low_memory.h"

namespace stormcrest::practice::win32 {

class Win32ClientHost : public ClientHost {
 public:
  // Room for records of some thousands of members over a run.
  static constexpr std::size_t kRecordPages = 16 * 1024;

  // With `highRecords` the records lie at 0x80000000 and above.
  explicit Win32ClientHost(bool highRecords = false);
  // Every window the client still has goes.
  ~Win32ClientHost() override;
  Win32ClientHost(const Win32ClientHost&) = delete;
  Win32ClientHost& operator=(const Win32ClientHost&) = delete;

  // Messages reach the model from now on (nullptr: no longer).
  void Attach(ClientModel* model) { model_ = model; }
  // Called when something asks the frame to close (a person, another program): the run ends.
  std::function<void()> onFrameClose;
  bool MemoryReady() const { return memory_.Ready(); }
  const LowMemory& memory() const { return memory_; }

  WindowHandle CreateChildWindow(WindowHandle parent, std::string_view className,
                                 std::string_view caption) override;
  WindowHandle CreateOwnedWindow(WindowHandle owner, std::string_view className,
                                 std::string_view caption) override;
  void DestroyWindow(WindowHandle window) override;
  void BringToTop(WindowHandle window) override;
  void SetWindowText(WindowHandle window, std::string_view text) override;
  std::string WindowText(WindowHandle window) override;
  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object) override;
  RemoteAddress Allocate(std::size_t size) override;
  void WriteMemory(RemoteAddress address, std::span<const std::byte> bytes) override;
  void FreeMemory(RemoteAddress address) override;
  Instant Now() override;
  void PostToSelf(std::chrono::milliseconds delay, std::function<void()> handle) override;

 private:
  // What the window procedure needs of a window: its host and the procedure that does the
  // class's own work (DefWindowProc, or the system control's).
  struct WindowRecord {
    Win32ClientHost* host = nullptr;
    WNDPROC base = nullptr;
    bool holdsText = false;  // a text box of the client: a person can type into it
  };
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);

  void RegisterClasses();
  void EnsureOwnClass(std::string_view className);
  WindowRecord* NewRecord(WNDPROC base, bool holdsText);
  // A window of a system class (the dialog's text and button, the toolbar's edit box) is made as
  // it is, then its messages are taken through our procedure.
  void Subclass(HWND window);
  HWND CreateErrorBox(HWND owner, std::string_view caption);
  LRESULT Handle(HWND window, WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);

  ClientModel* model_ = nullptr;
  LowMemory memory_;
  std::vector<HWND> topLevel_;  // in the order made: the frame first
  std::set<std::string, std::less<>> ownClasses_;
  std::map<std::string, WNDPROC, std::less<>> superclassBase_;  // by our class name
  std::map<WindowRecord*, std::unique_ptr<WindowRecord>> records_;
  // What the frame's timers run when they come due, by timer id.
  std::map<UINT_PTR, std::function<void()>> posted_;
  UINT_PTR nextTimer_ = 1;
};

}  // namespace stormcrest::practice::win32
