#include "practice/practice_room.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"
#include "practice/program_controls.h"
#include "practice/script_player.h"
#include "practice/sim_client.h"
#include "practice/snapshot_client.h"

namespace stormcrest::practice {
namespace {

// After the run, the client still handles what was posted to it; nothing it does takes longer.
constexpr std::chrono::hours kLongestClientQueue{1};

constexpr std::string_view kDemo =
    R"(# The tour: greeting, load, chat, .x and .unx, the idler, the link sender, "X".
1 ok
4 say Bobby hey all
5 say Rob <b>hi</b> Bob22
6 say jimbob <FONT COLOR=#FF0000>sup</FONT>
8 say Bob22 .x bob
16 say jimbob can anyone hear me?
17 say Bobby ouch
18 say Bob22 .unx bobby
21 say Bob22 .imx rob
22 say Bob22 .imunx rob
23 say Bobby thanks
24 click Form3.Label1
24.5 choose Idler
25 type Form2.Text1 lunch
26 click Form2.Command1
30 join "Jo Ann"
31 say "Jo Ann" hi, who's idle?
100 say Rob enjoy your lunch
110 leave "Jo Ann"
160 click Form2.Command2
215 click Form2.Label3
220 click Form3.Label1
220.5 choose Link sender
221 type Form1.Text1 My page
221.5 type Form1.Text2 stormcrest.example/
222 click Form1.Command4
223 click Form1.Command2
290 click Form1.Command3
292 click Form1.Label7
294 draft brb, typing
295 click Form3.Label3
300 end
)";

// The stand-in with the settings' user and members in "Lobby", or the snapshot's client.
ReplayedClient SetUpClient(sim::SimDesktop& desktop, sim::VirtualClock& clock,
                           const RoomSettings& settings) {
  if (settings.client)
    return ReplaySnapshot(desktop, clock, *settings.client);
  ReplayedClient standIn;
  standIn.client = std::make_unique<SimClient>(desktop, clock, settings.conversation);
  ClientModel& model = standIn.client->model();
  model.SignOn(settings.user);
  standIn.room = model.OpenRoom("Lobby");
  for (const std::string& member : settings.members)
    model.Join(standIn.room, member);
  return standIn;
}

// The program's windows on the simulated toolkit, worked as the script's user works them.
class SimProgramUser : public ProgramUser {
 public:
  explicit SimProgramUser(sim::SimToolkit& toolkit) : toolkit_(toolkit) {}
  bool PressOk() override { return toolkit_.PressOk(); }
  bool Click(std::string_view form, std::string_view control) override {
    return toolkit_.Click(form, control);
  }
  bool Choose(std::string_view item) override {
    return item.empty() ? toolkit_.DismissMenu() : toolkit_.ChooseMenuItem(item);
  }
  bool Type(std::string_view form, std::string_view control, std::string_view text) override {
    return toolkit_.Type(form, control, text);
  }
  bool Drag(std::string_view form, std::string_view control) override {
    return toolkit_.MouseDown(form, control);
  }

 private:
  sim::SimToolkit& toolkit_;
};

// One run of the practice room: the desktop, the client, the program and the script's actions
// on one virtual clock, and the room printed as it goes.
class PracticeRun {
 public:
  PracticeRun(const RoomSettings& settings, TranscriptPrinter& printer)
      : printer_(printer),
        clock_(settings.clockSeconds),
        desktop_(clock_),
        events_(clock_),
        replayed_(SetUpClient(desktop_, clock_, settings)),
        model_(replayed_.client->model()),
        user_(settings.client ? model_.ScreenName() : settings.user),
        start_(clock_.Now()),
        lastClientEvent_(start_),
        toolkit_(desktop_, events_, desktop_.CreateProcess("stormcrest.exe")),
        programUser_(toolkit_),
        observeAt_(settings.observeAt),
        observe_(settings.observe),
        bookActionsInTurn_(settings.bookActionsInTurn) {
    replayed_.client->SetPostDelay(settings.delay);
    // The room is printed as it goes; logs kept besides would grow with the virtual time.
    desktop_.KeepLogs(false);
    model_.KeepLog(false);
  }

  void Play(const Script& script) {
    PrintClientEvents();
    PrintProgramEvents();
    program_ = std::make_unique<app::Program>(desktop_, events_, toolkit_);
    BookProgramAndActions(script);
    const Instant end = start_ + RunLength(script);
    events_.RunUntil(end);
    // The program may have ended before the run's end; the room goes on until then.
    DriveClock(end);
    clock_.AdvanceTo(end);
    // Then nothing more happens but the client handling what was posted to it.
    for (const sim::VirtualClock::EventId id : booked_)
      clock_.Cancel(id);
    if (bookedInTurn_)
      clock_.Cancel(*bookedInTurn_);
    events_.RequestEnd();
    DriveClock(end + kLongestClientQueue);
    PrintFinalState(end);
    toolkit_.Happened = nullptr;
    model_.EventRaised = nullptr;
    program_.reset();
  }

 private:
  std::chrono::nanoseconds Since(Instant when) const { return when - start_; }
  void Report(const std::string& what) { printer_.Event(Since(clock_.Now()), what); }

  void PrintClientEvents() {
    model_.EventRaised = [this](const ClientEvent& event) {
      lastClientEvent_ = event.when;
      if (event.kind == ClientEventKind::kLineSaid) {
        printer_.Line(Since(event.when), event.name, event.text);
      } else if (event.kind == ClientEventKind::kLineNotSaid && printer_.render() != Render::kRaw) {
        ClientEvent shown = event;
        shown.text = RenderPlain(event.text);
        printer_.Event(Since(event.when), DescribeEvent(shown));
      } else {
        printer_.Event(Since(event.when), DescribeEvent(event));
      }
    };
  }

  void PrintProgramEvents() {
    toolkit_.Happened = [this](const std::string& what) { Report(what); };
  }

  // The program starts first; the actions of second 0 then run inside its greeting box's wait.
  void BookProgramAndActions(const Script& script) {
    clock_.Schedule(start_, [this] { program_->Start(); });
    if (bookActionsInTurn_) {
      BookInTurn(script, 0);
    } else {
      for (const ScriptAction& action : script.actions) {
        booked_.push_back(clock_.Schedule(start_ + action.at, [this, action] { Perform(action); }));
      }
    }
    if (observe_) {
      for (const std::chrono::nanoseconds at : observeAt_) {
        booked_.push_back(clock_.Schedule(start_ + at, [this, at] {
          observe_(at, DesktopCounts{desktop_.OpenHandleCount(), desktop_.WindowEventHookCount()});
        }));
      }
    }
  }

  // Books action `index`; when it falls due it books the next before it is performed, the
  // script (alive for the whole run) holding the actions.
  void BookInTurn(const Script& script, std::size_t index) {
    if (index >= script.actions.size()) {
      bookedInTurn_.reset();
      return;
    }
    bookedInTurn_ = clock_.Schedule(start_ + script.actions[index].at, [this, &script, index] {
      BookInTurn(script, index + 1);
      Perform(script.actions[index]);
    });
  }

  void Perform(const ScriptAction& action) {
    const ScriptStage stage{model_, replayed_.room, user_, programUser_,
                            [this](const std::string& what) { Report(what); }};
    // The user's own doing shows before what it causes.
    if (const std::string doing = UserActionText(action); !doing.empty())
      Report(doing);
    if (!PlayAction(action, stage))
      Report(FailureText(action));
  }

  // Runs what falls due up to `until`, the program's handlers or not.
  void DriveClock(Instant until) {
    for (std::optional<Instant> next = clock_.NextDue(); next && *next <= until;
         next = clock_.NextDue()) {
      clock_.AdvanceTo(*next);
      try {
        clock_.RunDue();
      } catch (const ProgramEnded&) {
        // A handler of the program that ended unwinds; the room does not mind.
      }
    }
  }

  // "T * input: TEXT" and "T * ignored: NAME, NAME".
  void PrintFinalState(Instant end) {
    const std::chrono::nanoseconds finalTime = Since(std::max(end, lastClientEvent_));
    printer_.Event(finalTime, InputStateLine(model_.InputText(replayed_.room)));
    printer_.Event(finalTime, IgnoredStateLine(model_.IgnoredMembers(replayed_.room)));
    printer_.Finish();
  }

  TranscriptPrinter& printer_;
  sim::VirtualClock clock_;
  sim::SimDesktop desktop_;
  sim::SimEventLoop events_;
  ReplayedClient replayed_;
  ClientModel& model_;
  // The user's lines go through the input box.
  const std::string user_;
  const Instant start_;
  Instant lastClientEvent_;
  sim::SimToolkit toolkit_;
  SimProgramUser programUser_;
  std::vector<std::chrono::nanoseconds> observeAt_;
  std::function<void(std::chrono::nanoseconds, const DesktopCounts&)> observe_;
  std::unique_ptr<app::Program> program_;
  std::vector<sim::VirtualClock::EventId> booked_;
  const bool bookActionsInTurn_;
  std::optional<sim::VirtualClock::EventId> bookedInTurn_;
};

}  // namespace

probe::ProbeResult ProbePracticeClient(const RoomSettings& settings, bool mask) {
  sim::VirtualClock clock(settings.clockSeconds);
  sim::SimDesktop desktop(clock);
  const ReplayedClient client = SetUpClient(desktop, clock, settings);
  probe::ProbeOptions options;
  options.mask = mask;
  options.now = [&clock] { return clock.Now(); };
  return probe::RunProbe(desktop, options);
}

std::string_view DemoScript() {
  return kDemo;
}

void RunPracticeRoom(const Script& script, const RoomSettings& settings,
                     TranscriptPrinter& printer) {
  PracticeRun run(settings, printer);
  run.Play(script);
}

}  // namespace stormcrest::practice
