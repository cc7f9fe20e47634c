// The user's screen name from the Welcome caption, on document windows with any captions: the
// first caption in Z order that begins "Welcome, " gives the text up to its first "!".
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "tests/fuzz/fuzz_desktop.h"

using namespace stormcrest;
using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzzing::BareClient client;
  const int windows = input.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < windows; ++i) {
    std::string caption = input.ConsumeRandomLengthString(64);
    // Steer half of them onto the interesting prefix.
    if (input.ConsumeBool())
      caption = std::string(client::kWelcomePrefix) + caption;
    const WindowHandle window = client.Child(client.mdi, fuzzing::wc::kChild, caption);
    // Some look like a chat room, and some sit deeper than the MDI client's children.
    if (input.ConsumeBool())
      client.Child(window, fuzzing::wc::kChild, input.ConsumeRandomLengthString(32));
  }

  // What the walk must find: captions as the window manager holds them, topmost first.
  std::string expected;
  for (const WindowHandle window : client.desktop.Children(client.mdi)) {
    const std::string caption = client.desktop.Caption(window);
    if (client.desktop.ClassName(window) != fuzzing::wc::kChild ||
        !caption.starts_with(client::kWelcomePrefix))
      continue;
    const std::string rest = caption.substr(client::kWelcomePrefix.size());
    expected = rest.substr(0, rest.find('!'));
    break;
  }
  const std::string name = client::UserScreenName(client.desktop);
  Check(name == expected);
  Check(name.find('!') == std::string::npos);
  return 0;
}
