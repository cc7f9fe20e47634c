#pragma once
// One copy of the program a session: two copies would each greet, announce their loading and
// then undo each other's ignores. The first start holds a named mutex in the session's own
// namespace ("Local\", which XP knows too); a later start finds it held and shows the running
// copy instead of starting.
#include "platform/win32/windows_api.h"

#include <string_view>

namespace stormcrest::win32 {

class SingleInstance {
 public:
  // `name` without the namespace: the mutex is "Local\" + name.
  explicit SingleInstance(std::wstring_view name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another copy in this session held the name first.
  bool IsFirst() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = true;
};

// Brings another process's copy forward: its shown window of `windowClass` captioned `caption`
// (restored if minimized), or, while it still shows none, its message box captioned `boxCaption`.
// False when there is neither.
bool BringRunningCopyForward(std::string_view windowClass, std::string_view caption,
                             std::string_view boxCaption);

}  // namespace stormcrest::win32
