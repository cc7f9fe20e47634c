#pragma once
// The program beside the stand-in client on the simulated desktop, on a virtual clock that
// starts at noon: user actions are booked at seconds from the start, and what the room heard
// comes back as a transcript, one line each, that names the fade a line was said with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "client/fade.h"
#include "forms/designs.h"
#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"
#include "practice/sim_client.h"

namespace stormcrest::program_testing {

// The program's windows and controls, by the names their designs give them.
namespace form1 = app::form1;
namespace form2 = app::form2;
namespace form3 = app::form3;

// "[grey] TEXT" when the line is exactly the grey fade of TEXT (likewise blue, red,
// blue-green); the line unchanged otherwise.
inline std::string DescribeFade(const std::string& line) {
  struct Named {
    client::Fade fade;
    const char* name;
  };
  for (const Named named :
       {Named{client::Fade::kBlue, "blue"}, Named{client::Fade::kRed, "red"},
        Named{client::Fade::kGrey, "grey"}, Named{client::Fade::kBlueGreen, "blue-green"}}) {
    if (!line.starts_with(client::FadeTag(named.fade, 1)))
      continue;
    // Take every tag of this palette out; what is left must fade back to the very same line.
    std::string plain;
    std::size_t at = 0;
    while (at < line.size()) {
      bool tag = false;
      for (int k = 1; k <= 18 && !tag; ++k) {
        const std::string candidate = client::FadeTag(named.fade, k);
        if (line.compare(at, candidate.size(), candidate) == 0) {
          at += candidate.size();
          tag = true;
        }
      }
      if (!tag) {
        // One character (a UTF-8 sequence) after its tag.
        std::size_t end = at + 1;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
          ++end;
        plain += line.substr(at, end - at);
        at = end;
      }
    }
    if (client::EncodeFade(named.fade, plain) == line)
      return std::string("[") + named.name + "] " + plain;
  }
  return line;
}

class ProgramRoom {
 public:
  // A short conversation box keeps the scanners' reading of it cheap over long runs.
  static practice::ClientOptions ShortConversation() {
    practice::ClientOptions options;
    options.maxConversationLines = 8;
    return options;
  }

  // The user is signed on (unless "") and sits in one room with the members, after the user.
  explicit ProgramRoom(const std::string& user = "Bob22",
                       const std::vector<std::string>& members = {"Bobby", "jimbob", "Rob"},
                       const practice::ClientOptions& options = ShortConversation())
      : client(desktop, clock, options) {
    client.model().SignOn(user);
    room = client.model().OpenRoom("Lobby");
    for (const std::string& member : members)
      client.model().Join(room, member);
    startOfLog = client.model().Log().size();
    toolkit.Happened = [this](const std::string& event) {
      toolkitEvents.push_back(Stamp(events.SteadyNow()) + " " + event);
    };
  }

  // The program's windows go with it; their last reports have nowhere to go.
  ~ProgramRoom() { toolkit.Happened = nullptr; }
  ProgramRoom(const ProgramRoom&) = delete;
  ProgramRoom& operator=(const ProgramRoom&) = delete;

  static std::string Stamp(Instant when) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", std::chrono::duration<double>(when).count());
    return buffer;
  }

  // Books a user action at `seconds` from the start.
  void At(double seconds, std::function<void()> action) {
    clock.Schedule(Instant(static_cast<std::int64_t>(std::llround(seconds * 1e9))),
                   std::move(action));
  }
  void Say(double seconds, const std::string& text) {
    At(seconds, [this, text] { client.model().UserSays(room, text); });
  }
  void Click(double seconds, std::string_view formName, std::string_view controlName) {
    At(seconds, [this, form = std::string(formName), control = std::string(controlName)] {
      EXPECT_TRUE(toolkit.Click(form, control)) << form << "." << control;
    });
  }
  void Type(double seconds, std::string_view formName, std::string_view controlName,
            const std::string& text) {
    At(seconds, [this, form = std::string(formName), control = std::string(controlName), text] {
      EXPECT_TRUE(toolkit.Type(form, control, text));
    });
  }
  // Options, then an item of the pop-up menu a moment later.
  void Choose(double seconds, const std::string& item) {
    Click(seconds, form3::kName, form3::kLabel1);
    At(seconds + 0.1, [this, item] { EXPECT_TRUE(toolkit.ChooseMenuItem(item)) << item; });
  }

  // Starts the program, the greeting's OK pressed at `okAt`, and runs on to `until` seconds.
  // True when the program ended.
  bool Run(double until, double okAt = 1.0) {
    if (!started) {
      started = true;
      At(okAt, [this] { EXPECT_TRUE(toolkit.PressOk()); });
      try {
        program.Start();
      } catch (const ProgramEnded&) {
        return true;
      }
    }
    return events.RunUntil(Instant(static_cast<std::int64_t>(std::llround(until * 1e9))));
  }

  // What the room heard and what the client did since the program started:
  // "T NAME: TEXT" for lines (TEXT through DescribeFade), "T * EVENT" for the rest of the
  // client's log that matters here (ignores, IM settings, IMs).
  std::vector<std::string> Transcript(bool withClientEvents = true) {
    std::vector<std::string> lines;
    const auto& log = client.model().Log();
    for (std::size_t i = startOfLog; i < log.size(); ++i) {
      const practice::ClientEvent& event = log[i];
      const std::string stamp = Stamp(event.when);
      if (event.kind == practice::ClientEventKind::kLineSaid) {
        lines.push_back(stamp + " " + event.name + ": " + DescribeFade(event.text));
      } else if (withClientEvents && (event.kind == practice::ClientEventKind::kIgnoreChanged ||
                                      event.kind == practice::ClientEventKind::kImSettingChanged ||
                                      event.kind == practice::ClientEventKind::kImSent)) {
        lines.push_back(stamp + " * " + practice::DescribeEvent(event));
      }
    }
    return lines;
  }
  // The lines said from `from` seconds on, without the client's events.
  std::vector<std::string> LinesFrom(double from) {
    std::vector<std::string> lines;
    for (const std::string& line : Transcript(false)) {
      if (std::stod(line) >= from - 1e-9)
        lines.push_back(line);
    }
    return lines;
  }

  // Every line Enter was pressed on in an input box, from the message log: it shows what the
  // program said even where the client would not say it (nobody signed on).
  std::vector<std::string> Entered() const {
    std::vector<std::string> lines;
    std::map<WindowHandle, std::string> boxes;
    for (const sim::LoggedMessage& m : desktop.MessageLog()) {
      if (m.message == wm::kSetText)
        boxes[m.window] = m.text;
      if (m.message == wm::kChar && m.wParam == kCharReturn && m.className == "RICHCNTL") {
        lines.push_back(Stamp(m.when) + " " + DescribeFade(boxes[m.window]));
      }
    }
    return lines;
  }

  std::shared_ptr<Form> Window(std::string_view name) const { return toolkit.FindForm(name); }

  sim::VirtualClock clock{12 * 3600.0};
  sim::SimDesktop desktop{clock};
  sim::SimEventLoop events{clock};
  practice::SimClient client;
  ProcessId programProcess = desktop.CreateProcess("stormcrest.exe");
  sim::SimToolkit toolkit{desktop, events, programProcess};
  app::Program program{desktop, events, toolkit};
  practice::RoomId room = 0;
  std::size_t startOfLog = 0;
  std::vector<std::string> toolkitEvents;
  bool started = false;
};

}  // namespace stormcrest::program_testing
