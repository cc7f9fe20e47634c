#include "client/window_locators.h"

#include <optional>

#include "platform/messages.h"
#include "platform/text.h"

namespace stormcrest::client {
namespace {

// A client that keeps reordering its document windows could keep a Z-order walk going for ever;
// no real client has anywhere near this many open.
constexpr int kMaxDocumentWindows = 4096;

bool IsChatRoom(Desktop& desktop, WindowHandle candidate) {
  // A document window is the room only when it holds all four kinds of child directly.
  const WindowHandle richText = FindChild(desktop, candidate, window_class::kRichText);
  const WindowHandle listbox = FindChild(desktop, candidate, window_class::kListbox);
  const WindowHandle icon = FindChild(desktop, candidate, window_class::kIcon);
  const WindowHandle label = FindChild(desktop, candidate, window_class::kStatic);
  return richText != 0 && listbox != 0 && icon != 0 && label != 0;
}

// The screen name in a Welcome caption: everything between "Welcome, " and the first "!", or
// the rest of the caption when it holds no "!".
std::string ScreenNameFromWelcome(std::string_view caption) {
  const std::string_view rest = caption.substr(kWelcomePrefix.size());
  return std::string(rest.substr(0, rest.find('!')));
}

}  // namespace

WindowHandle FindMdiClient(Desktop& desktop) {
  // Chained without checks: with no frame the lookup runs among the top-level windows, where
  // the client's child classes do not occur.
  const WindowHandle frame = desktop.FindWindow(window_class::kFrame, std::nullopt);
  return FindChild(desktop, frame, window_class::kMdiClient);
}

WindowHandle FindChild(Desktop& desktop, WindowHandle parent, std::string_view className,
                       WindowHandle after) {
  return desktop.FindWindowEx(parent, after, className, std::nullopt);
}

WindowHandle FindDocumentWindow(Desktop& desktop,
                                const std::function<bool(WindowHandle)>& matches) {
  const WindowHandle mdiClient = FindMdiClient(desktop);
  WindowHandle candidate = FindChild(desktop, mdiClient, window_class::kChild);
  for (int walked = 0; walked < kMaxDocumentWindows; ++walked) {
    if (matches(candidate))
      return candidate;
    candidate = FindChild(desktop, mdiClient, window_class::kChild, candidate);
    if (candidate == 0)
      return 0;
  }
  return 0;
}

WindowHandle FindChatRoom(Desktop& desktop) {
  return FindDocumentWindow(desktop,
                            [&](WindowHandle candidate) { return IsChatRoom(desktop, candidate); });
}

std::string UserScreenName(Desktop& desktop) {
  std::string caption;
  const WindowHandle welcome = FindDocumentWindow(desktop, [&](WindowHandle candidate) {
    caption = WindowText(desktop, candidate);
    return caption.starts_with(kWelcomePrefix);
  });
  return welcome == 0 ? std::string() : ScreenNameFromWelcome(caption);
}

std::string WindowText(Desktop& desktop, WindowHandle window) {
  const int length = desktop.GetWindowTextLength(window);
  if (length <= 0)
    return "";
  std::string copied = desktop.GetWindowText(window, length + 1);
  // The result is as long as the length query said; what the copy did not fill stays code 0.
  const std::size_t wanted = static_cast<std::size_t>(length);
  const std::size_t characters = text::CharacterCount(copied);
  if (characters < wanted)
    copied.append(wanted - characters, '\0');
  return copied;
}

CloseOnExit::~CloseOnExit() {
  if (window_ != 0)
    desktop_.PostMessage(window_, wm::kClose, 0, 0);
}

}  // namespace stormcrest::client
