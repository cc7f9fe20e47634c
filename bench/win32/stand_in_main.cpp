// bench_stand_in.exe: the stand-in client on real windows, set up with a room for the Win32
// benchmarks, acting on their commands (stand_in.h). Each command is carried out after a
// random delay, so that it falls at any moment of the benchmark's own polling; meanwhile, and
// always, the client answers its messages as usual.
//   bench_stand_in.exe --rooms N[,N...] --documents M [--stimulus NAME] [--window-events on|off]
// The first room is the chat room at the start.
// First: the host's header takes back the Win32 macros that would rename the model's members.
#include "practice/win32/client_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/room_scene.h"
#include "bench/win32/stand_in.h"
#include "platform/win32/win32_desktop.h"
#include "practice/client_model.h"
#include "practice/client_options.h"
#include "practice/client_windows.h"

namespace stormcrest::bench::win32 {
namespace {

// The delay before a command is carried out: any phase of a 10 ms poll tick and of a 40 ms
// chat scan.
constexpr int kLeastDelayMs = 5;
constexpr int kMostDelayMs = 85;

struct Options {
  std::vector<int> rooms = {23};
  int documents = 1;
  std::string stimulus;
  bool windowEvents = false;
};

// The stand-in's host on real windows, whose model raises a value change each time a
// conversation box shows a new text: the events reach the system only while switched on.
class SwitchedEventsHost : public practice::win32::Win32ClientHost {
 public:
  bool raising = false;
  void RaiseWindowEvent(WindowHandle window, std::uint32_t event, std::int32_t object) override {
    if (raising)
      Win32ClientHost::RaiseWindowEvent(window, event, object);
  }
};

std::vector<int> SizesFrom(const char* list) {
  std::vector<int> sizes;
  for (const char* at = list; *at != '\0';) {
    char* end = nullptr;
    const long size = std::strtol(at, &end, 10);
    if (end == at)
      break;
    if (size > 0 && size <= 10000)
      sizes.push_back(static_cast<int>(size));
    at = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rooms") == 0)
      options.rooms = SizesFrom(argv[i + 1]);
    else if (std::strcmp(argv[i], "--documents") == 0)
      options.documents = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--stimulus") == 0)
      options.stimulus = argv[i + 1];
    else if (std::strcmp(argv[i], "--window-events") == 0)
      options.windowEvents = std::strcmp(argv[i + 1], "on") == 0;
  }
  return options;
}

// A command waiting for its moment.
struct Pending {
  UINT command = 0;
  std::uint64_t trial = 0;
  std::int64_t dueCounter = 0;
};

bool IsCommand(const MSG& message) {
  return message.hwnd == nullptr &&
         (message.message == kOpenMemberWindow || message.message == kOpenImWindow ||
          message.message == kSayLine);
}

int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  SwitchedEventsHost host;
  host.raising = options.windowEvents;
  if (!host.MemoryReady())
    return 3;
  practice::ClientOptions clientOptions;
  clientOptions.raiseValueChange = true;  // as far as the host lets them through
  practice::ClientModel model(host, clientOptions);
  host.Attach(&model);
  host.onFrameClose = [] { PostQuitMessage(0); };
  if (options.rooms.empty())
    return 2;
  stormcrest::win32::Win32Desktop desktop;
  RoomScene scene(model, desktop,
                  {[&](const std::string& caption) {
                     return host.CreateChildWindow(model.MdiClientWindow(),
                                                   practice::client_class::kChild, caption);
                   },
                   [&](WindowHandle window) { host.BringToTop(window); }},
                  options.rooms, options.documents);
  scene.Show(0);
  // The first room: the one lines are said in.
  const practice::RoomId room = model.Rooms().front();
  std::optional<SharedStimulus> stimulus = options.stimulus.empty()
                                               ? std::optional<SharedStimulus>()
                                               : SharedStimulus::Open(options.stimulus);
  if (!options.stimulus.empty() && !stimulus)
    return 4;
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> delayMs(kLeastDelayMs, kMostDelayMs);
  // In the order they came: a benchmark may post the next before this one's moment (a line every
  // 100 ms against a delay of up to 85 ms, late under load), and none may be dropped.
  std::deque<Pending> pending;
  // The windows are made through the stand-in's host in the stand-in's own order and classes,
  // here rather than by the model, so that the moment a window became complete (every control
  // the program's lookup asks for is there) can be marked. A WM_CLOSE destroys them as usual.
  const auto openDocument = [&](std::string_view caption) {
    return host.CreateChildWindow(model.MdiClientWindow(), practice::client_class::kChild, caption);
  };
  const auto act = [&](const Pending& command) {
    namespace classes = practice::client_class;
    if (stimulus)
      stimulus->Mark(command.trial);
    switch (command.command) {
      case kOpenMemberWindow: {
        const WindowHandle window = openDocument(kStimulusMember);
        host.CreateChildWindow(window, classes::kStatic, kStimulusMember);
        host.CreateChildWindow(window, classes::kGlyph, "");
        host.CreateChildWindow(window, classes::kCheckbox, "Ignore Member");
        host.CreateChildWindow(window, classes::kIcon, "Send Message");
        host.CreateChildWindow(window, classes::kIcon, "Get Profile");
        if (stimulus)
          stimulus->MarkDone();
        host.BringToTop(window);
        break;
      }
      case kOpenImWindow: {
        const WindowHandle window = openDocument(practice::kImWindowCaption);
        host.CreateChildWindow(window, classes::kStatic, "To:");
        host.CreateChildWindow(window, classes::kEditField, kStimulusMember);
        host.CreateChildWindow(window, classes::kRichText, "");
        for (int number = 1; number <= practice::kImIconCount; ++number) {
          host.CreateChildWindow(window, classes::kIcon, "");
          // The send icon is the last control the IM flow looks for.
          if (number == practice::kImSendIconNumber && stimulus)
            stimulus->MarkDone();
        }
        host.BringToTop(window);
        break;
      }
      case kSayLine:
        model.Say(room, kStimulusMember, TrialLine(command.trial));
        if (stimulus)
          stimulus->MarkDone();
        break;
      default:
        break;
    }
  };

  for (;;) {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT)
        return 0;
      if (message.hwnd == nullptr && message.message == kShowRoom) {
        scene.Show(static_cast<std::size_t>(message.wParam), static_cast<int>(message.lParam));
        continue;
      }
      if (message.hwnd == nullptr && message.message == kWindowEvents) {
        host.raising = message.wParam != 0;
        continue;
      }
      if (IsCommand(message)) {
        const double delay = delayMs(random);
        const std::int64_t due =
            CounterNow() + static_cast<std::int64_t>(delay / CounterMilliseconds(1));
        // Never before the one ahead of it: the lines are said in the order they were asked for.
        pending.push_back(
            Pending{message.message, static_cast<std::uint64_t>(message.wParam),
                    pending.empty() ? due : std::max(due, pending.back().dueCounter)});
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    DWORD timeoutMs = INFINITE;
    if (!pending.empty()) {
      const std::int64_t left = pending.front().dueCounter - CounterNow();
      if (left <= 0) {
        const Pending command = pending.front();
        pending.pop_front();
        act(command);
        continue;
      }
      timeoutMs = static_cast<DWORD>(std::ceil(CounterMilliseconds(left)));
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
