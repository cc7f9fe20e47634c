// The chat scanner reading the room's conversation box as it changes in any way: lines added
// (with blanks, tabs, colons, lone CR or LF, very long), old lines dropped off the top, the box
// emptied, set to any bytes, or gone with the room. Reported lines are always lines of the box
// (split at CR LF, LF or CR, as the scanner learns the box's line end); while the box only grows
// line by line, the lines reported are new ones, in order, none twice (a line may be given up
// where the scanner cannot tell where it left off), split at the first ":" and tab.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "client/chat_scanner.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_desktop.h"

using namespace stormcrest;
using fuzzing::Check;

namespace {

struct Heard {
  std::string speaker;
  std::string text;
  bool operator==(const Heard&) const = default;
};

std::string Box(const std::deque<std::string>& lines) {
  std::string box;
  for (const std::string& line : lines)
    box += (box.empty() ? "" : "\r\n") + line;
  return box;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzzing::BareClient client;
  test_support::HandBuiltClient::RoomWindows room = client.BuildRoom();

  client::ChatScanner scanner(client.desktop, client.events);
  std::vector<Heard> heard;
  scanner.ChatLine = [&heard](const std::string& speaker, const std::string& text) {
    heard.push_back({speaker, text});
  };
  scanner.ScanOn();

  const std::size_t keep = input.ConsumeIntegralInRange<std::size_t>(1, 8);
  std::deque<std::string> lines;
  std::vector<Heard> expected;
  std::set<std::string> everShown;
  bool orderly = true;  // only lines added, at most one between two looks, each changing the box
  bool crLfShown = false;
  const auto settle = [&] {
    client.events.SpinUntil([] { return false; },
                            client.events.SteadyNow() + std::chrono::milliseconds(100));
  };

  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange<int>(0, 15)) {
      default: {  // a member says a line; the client keeps `keep` lines
        std::string speaker = input.ConsumeRandomLengthString(16);
        std::string said = input.ConsumeRandomLengthString(input.ConsumeBool() ? 40 : 4000);
        // Names never hold the separator, the client strips CR LF pairs from what is said, and
        // a zero byte ends a window's text.
        const std::string line = speaker + ":\t" + said;
        if (speaker.find(":\t") != std::string::npos || line.find("\r\n") != std::string::npos ||
            line.find('\0') != std::string::npos) {
          orderly = false;
        }
        const std::string before = Box(lines);
        lines.push_back(line);
        while (lines.size() > keep)
          lines.pop_front();
        client.desktop.SetCaption(room.conversation, Box(lines));
        // Until the box has shown a CR LF, a bare break might end its lines: nothing is split at
        // the first one. A box of one line has no line end to go on from at all.
        crLfShown = crLfShown || Box(lines).find("\r\n") != std::string::npos;
        if ((!crLfShown && line.find_first_of("\r\n") != std::string::npos) || keep < 2)
          orderly = false;
        if (client.desktop.Caption(room.conversation) == before)
          orderly = false;  // nothing to see: the box looks as it did
        // As the box gives them back: through the ANSI code page.
        expected.push_back({text::Cp1252ToUtf8(text::Utf8ToCp1252(speaker)),
                            text::Cp1252ToUtf8(text::Utf8ToCp1252(said))});
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0)
          orderly = false;  // two lines between looks may be read as one change
        else
          settle();
        break;
      }
      case 13:  // any bytes at all
        client.desktop.SetCaption(room.conversation, input.ConsumeRandomLengthString(200));
        orderly = false;
        settle();
        break;
      case 14:  // emptied
        client.desktop.SetCaption(room.conversation, "");
        lines.clear();
        orderly = false;
        settle();
        break;
      case 15:  // the room goes (and the scanner waits for one to come back)
        if (input.ConsumeBool()) {
          client.desktop.DestroyWindow(room.window);
          room = client.BuildRoom();
          lines.clear();
          orderly = false;
        }
        settle();
        break;
    }
    // Every line the box ever showed, as a reader of the box gets it, at any line end.
    const std::string box = client.desktop.SendGetText(room.conversation);
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
      std::string_view shown = box;
      for (std::size_t end; (end = shown.find(lineEnd)) != std::string_view::npos;
           shown.remove_prefix(end + lineEnd.size()))
        everShown.emplace(shown.substr(0, end));
      everShown.emplace(shown);
    }
  }
  settle();
  // Whatever happened, nothing is reported that the box never showed as a line of its own.
  for (const Heard& h : heard) {
    Check(h.speaker.find(":\t") == std::string::npos);
    Check(everShown.contains(h.speaker + ":\t" + h.text) ||
          (h.speaker.empty() && everShown.contains(h.text)));
  }
  if (orderly) {
    // In order, none twice, none that was not said: what was heard is a part of what was said.
    std::size_t next = 0;
    for (const Heard& h : heard) {
      while (next < expected.size() && !(expected[next] == h))
        ++next;
      Check(next < expected.size());
      ++next;
    }
  }
  return 0;
}
