#include "practice/practice_room.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/program.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"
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

// "label: value", or the label alone when there is no value.
std::string Target(const ScriptAction& action) {
  return action.control.empty() ? action.form : action.form + "." + action.control;
}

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
  sim::VirtualClock clock(settings.clockSeconds);
  sim::SimDesktop desktop(clock);
  sim::SimEventLoop events(clock);
  // Named, not a structured binding: clang 14 lets no lambda capture a structured binding.
  ReplayedClient replayed = SetUpClient(desktop, clock, settings);
  std::unique_ptr<SimClient>& client = replayed.client;
  const RoomId room = replayed.room;
  client->SetPostDelay(settings.delay);
  ClientModel& model = client->model();
  // The user's lines go through the input box.
  const std::string user = settings.client ? model.ScreenName() : settings.user;

  const Instant start = clock.Now();
  const auto since = [start](Instant when) { return when - start; };
  Instant lastClientEvent = start;
  model.EventRaised = [&](const ClientEvent& event) {
    lastClientEvent = event.when;
    if (event.kind == ClientEventKind::kLineSaid) {
      printer.Line(since(event.when), event.name, event.text);
    } else if (event.kind == ClientEventKind::kLineNotSaid && printer.render() != Render::kRaw) {
      ClientEvent shown = event;
      shown.text = RenderPlain(event.text);
      printer.Event(since(event.when), DescribeEvent(shown));
    } else {
      printer.Event(since(event.when), DescribeEvent(event));
    }
  };

  sim::SimToolkit toolkit(desktop, events, desktop.CreateProcess("stormcrest.exe"));
  toolkit.Happened = [&](const std::string& what) { printer.Event(since(clock.Now()), what); };
  auto program = std::make_unique<app::Program>(desktop, events, toolkit);

  const auto failed = [&](const std::string& what) { printer.Event(since(clock.Now()), what); };
  const auto perform = [&](const ScriptAction& action) {
    switch (action.verb) {
      case ScriptVerb::kOk:
        if (!toolkit.PressOk())
          failed("ok: no message box is open");
        break;
      case ScriptVerb::kSay:
        if (!user.empty() && action.name == user) {
          model.UserSays(room, action.text);  // typed into the input box, then Enter
        } else {
          model.Say(room, action.name, action.text);
        }
        break;
      case ScriptVerb::kDraft:
        model.TypeDraft(room, action.text);
        break;
      case ScriptVerb::kClick:
        if (!toolkit.Click(action.form, action.control)) {
          failed("click " + Target(action) + ": cannot be clicked now");
        }
        break;
      case ScriptVerb::kChoose:
        if (action.text.empty() ? !toolkit.DismissMenu() : !toolkit.ChooseMenuItem(action.text)) {
          failed("choose " + action.text + ": no open menu has that item");
        }
        break;
      case ScriptVerb::kType:
        if (!toolkit.Type(action.form, action.control, action.text)) {
          failed("type " + Target(action) + ": cannot be typed into now");
        }
        break;
      case ScriptVerb::kDrag:
        if (!toolkit.MouseDown(action.form, action.control)) {
          failed("drag " + Target(action) + ": cannot be pressed now");
        }
        break;
      case ScriptVerb::kJoin:
        model.Join(room, action.name);
        break;
      case ScriptVerb::kLeave:
        if (!model.Leave(room, action.name))
          failed("leave " + action.name + ": not in the room");
        break;
      case ScriptVerb::kOpen:
        if (!model.OpenMemberWindow(room, action.name)) {
          failed("open " + action.name + ": not in the room");
        }
        break;
      case ScriptVerb::kEnd:
        break;
    }
  };

  // The program starts first; the actions of second 0 then run inside its greeting box's wait.
  clock.Schedule(start, [&] { program->Start(); });
  std::vector<sim::VirtualClock::EventId> booked;
  for (const ScriptAction& action : script.actions) {
    booked.push_back(clock.Schedule(start + action.at, [&perform, action] { perform(action); }));
  }
  const Instant end = start + RunLength(script);
  events.RunUntil(end);

  // The program may have ended before the run's end; the room goes on until then.
  const auto drive = [&](Instant until) {
    for (std::optional<Instant> next = clock.NextDue(); next && *next <= until;
         next = clock.NextDue()) {
      clock.AdvanceTo(*next);
      try {
        clock.RunDue();
      } catch (const ProgramEnded&) {
        // A handler of the program that ended unwinds; the room does not mind.
      }
    }
  };
  drive(end);
  clock.AdvanceTo(end);
  // Then nothing more happens but the client handling what was posted to it.
  for (const sim::VirtualClock::EventId id : booked)
    clock.Cancel(id);
  events.RequestEnd();
  drive(end + kLongestClientQueue);

  const std::chrono::nanoseconds finalTime = since(std::max(end, lastClientEvent));
  printer.Event(finalTime, InputStateLine(model.InputText(room)));
  printer.Event(finalTime, IgnoredStateLine(model.IgnoredMembers(room)));
  printer.Finish();
  toolkit.Happened = nullptr;
  model.EventRaised = nullptr;
  program.reset();
}

}  // namespace stormcrest::practice
