#include "client/ignore.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/room.h"
#include "client/window_locators.h"
#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace stormcrest::client {
namespace {

bool IsMemberWindow(Desktop& desktop, WindowHandle candidate) {
  const WindowHandle checkbox = FindChild(desktop, candidate, window_class::kCheckbox);
  const WindowHandle label = FindChild(desktop, candidate, window_class::kStatic);
  const WindowHandle glyph = FindChild(desktop, candidate, window_class::kGlyph);
  const WindowHandle firstIcon = FindChild(desktop, candidate, window_class::kIcon);
  const WindowHandle secondIcon = FindChild(desktop, candidate, window_class::kIcon, firstIcon);
  return checkbox != 0 && label != 0 && glyph != 0 && firstIcon != 0 && secondIcon != 0;
}

// Every member window open now, topmost first.
std::vector<WindowHandle> OpenMemberWindows(Desktop& desktop) {
  std::vector<WindowHandle> open;
  FindDocumentWindow(desktop, [&](WindowHandle candidate) {
    if (candidate != 0 && IsMemberWindow(desktop, candidate))
      open.push_back(candidate);
    return false;
  });
  return open;
}

// A member window already open could be anyone's, and the client answers a double-click on a
// member whose window is open by raising that window, not by opening one. So the ignore starts
// with none open: each is told to close, and given a bounded time to go.
void CloseMemberWindows(Desktop& desktop, EventLoop& events) {
  const std::vector<WindowHandle> open = OpenMemberWindows(desktop);
  if (open.empty())
    return;
  for (const WindowHandle window : open)
    desktop.PostMessage(window, wm::kClose, 0, 0);
  events.SpinUntil([&] { return OpenMemberWindows(desktop).empty(); },
                   events.SteadyNow() + bounds::kMemberWindowClose);
}

// The position of the member of that name (case-insensitive, whole name, never the user's own);
// -1 when none. The client's process handle is closed before any wait.
std::int32_t FindEntry(Desktop& desktop, std::string_view screenName) {
  const std::optional<OpenedMemberList> opened = OpenMemberList(desktop);
  if (!opened)
    return -1;
  const std::string wantedName = text::ToLower(screenName);
  for (std::int32_t i = 0; i < opened->count; ++i) {
    const std::string entry = ReadEntryName(desktop, *opened, i);
    const std::string self = UserScreenName(desktop);
    if (text::ToLower(entry) == wantedName && entry != self)
      return i;
  }
  return -1;
}

}  // namespace

WindowHandle FindMemberWindow(Desktop& desktop) {
  return FindDocumentWindow(
      desktop, [&](WindowHandle candidate) { return IsMemberWindow(desktop, candidate); });
}

IgnoreResult IgnoreByIndex(Desktop& desktop, EventLoop& events, std::int32_t index,
                           IgnoreWanted wanted) {
  // A negative index would deselect the list and double-click whatever the client makes of it.
  if (index < 0 || std::int64_t{index} > std::int64_t{RoomCount(desktop)} - 1) {
    return IgnoreResult::kNotInRoom;
  }
  const WindowHandle list = FindChild(desktop, FindChatRoom(desktop), window_class::kListbox);
  // Only a window that the double-click opens is this member's: one already open belongs to
  // whoever it was opened for (the user's, or one whose close is still on its way).
  const std::vector<WindowHandle> openBefore = OpenMemberWindows(desktop);
  desktop.SendMessage(list, lb::kSetCurSel, static_cast<WParam>(index), 0);
  desktop.PostMessage(list, wm::kLButtonDblClk, 0, 0);

  WindowHandle member = 0;
  CloseOnExit closer(desktop);
  events.SpinUntil(
      [&] {
        for (const WindowHandle window : OpenMemberWindows(desktop)) {
          if (std::find(openBefore.begin(), openBefore.end(), window) == openBefore.end()) {
            member = window;
            return true;
          }
        }
        return false;
      },
      events.SteadyNow() + bounds::kMemberWindowOpen);
  if (member == 0)
    return IgnoreResult::kMemberWindowNeverCame;
  closer.Watch(member);
  events.ProcessPendingEvents();

  const WindowHandle box = FindChild(desktop, member, window_class::kCheckbox);
  const bool wantTicked = wanted == IgnoreWanted::kIgnored;
  // The box is looked up again each time: once the window is gone its handle answers 0, which
  // must not pass for "not ignored".
  bool boxGone = false;
  const auto showsWanted = [&] {
    boxGone = box == 0 || FindChild(desktop, member, window_class::kCheckbox) != box;
    if (boxGone)
      return false;
    const bool ticked = desktop.SendMessage(box, bm::kGetCheck, 0, 0) != 0;
    return ticked == wantTicked;
  };
  if (showsWanted())
    return IgnoreResult::kAlreadySo;
  if (boxGone)
    return IgnoreResult::kBoxNeverChanged;

  // One press-and-release toggles the box; a second would undo it, so only one is posted and we
  // wait for the client to show its effect.
  desktop.PostMessage(box, wm::kLButtonDown, 0, 0);
  desktop.PostMessage(box, wm::kLButtonUp, 0, 0);
  const bool changed = events.SpinUntil([&] { return showsWanted() || boxGone; },
                                        events.SteadyNow() + bounds::kIgnoreBoxChange);
  return changed && !boxGone ? IgnoreResult::kDone : IgnoreResult::kBoxNeverChanged;
}

IgnoreResult IgnoreByName(Desktop& desktop, EventLoop& events, std::string_view screenName,
                          IgnoreWanted wanted) {
  std::int32_t found = FindEntry(desktop, screenName);
  if (found >= 0 && !OpenMemberWindows(desktop).empty()) {
    CloseMemberWindows(desktop, events);
    // The wait let members come and go: the entry may have moved.
    found = FindEntry(desktop, screenName);
  }
  if (found < 0)
    return IgnoreResult::kNotInRoom;
  const IgnoreResult result = IgnoreByIndex(desktop, events, found, wanted);
  events.ProcessPendingEvents();
  return result;
}

}  // namespace stormcrest::client
