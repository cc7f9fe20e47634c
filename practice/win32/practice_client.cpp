#include "practice/win32/practice_client.h"

#include "platform/win32/windows_api.h"
#undef SetWindowText  // the client host's member, not the macro

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "platform/win32/ansi_text.h"
#include "platform/win32/handles.h"
#include "practice/client_model.h"
#include "practice/client_windows.h"
#include "practice/script_player.h"
#include "practice/win32/client_host.h"
#include "practice/win32/program_windows.h"

namespace stormcrest::practice::win32 {
namespace {

using stormcrest::win32::ToHwnd;
using stormcrest::win32::Utf8ToAnsi;
using Clock = std::chrono::steady_clock;

// Usage() appends the conversation options' own usage to this text.
constexpr std::string_view kUsage =
    "usage: practice-client [--user NAME] [--members NAME,NAME,...] [--room NAME]\n"
    "                       [--script FILE] [--log FILE] [--quit-after SECONDS]\n"
    "                       [--render raw|plain|ansi|html] [--program COMMAND-LINE]\n"
    "                       [--delay MS] [--fault FAULT,...] [--online NAME,...]\n"
    "                       [--offline NAME,...] [--deferred-send MS] [--records low|high]\n"
    "The stand-in client on real windows. Without a script it runs until its window is closed\n"
    "(or --quit-after); with one, until the script's end. --program starts that program once\n"
    "the client is up, and the script's times count from then. Faults: member-window-never-opens,\n"
    "ignore-box-never-toggles, im-window-never-opens, im-window-never-closes, error-box-always,\n"
    "enter-never-sends, member-count-nonsense. --deferred-send: Enter in the input box posts the\n"
    "client a message and the line is taken from the box only when it is handled, MS later\n"
    "(past 2000, later than the program waits for it). --records high: the members'\n"
    "records at 0x80000000 and above, as in a large-address-aware client.\n";

// The fault switches by their option names.
struct FaultName {
  std::string_view name;
  // A pointer to one bool of ClientFaults; ParseOptions sets the switch through
  // settings.faults.*flag.
  bool ClientFaults::*flag;
};
constexpr FaultName kFaultNames[] = {
    {"member-window-never-opens", &ClientFaults::memberWindowNeverOpens},
    {"ignore-box-never-toggles", &ClientFaults::ignoreBoxNeverToggles},
    {"im-window-never-opens", &ClientFaults::imWindowNeverOpens},
    {"im-window-never-closes", &ClientFaults::imWindowNeverCloses},
    {"error-box-always", &ClientFaults::errorBoxAlways},
    {"enter-never-sends", &ClientFaults::enterNeverSends},
    {"member-count-nonsense", &ClientFaults::memberCountNonsense},
};

// Digits only, up to a day's worth of milliseconds.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  // 24 * 3600 * 1000 = 86,400,000.
  constexpr std::int64_t kLargest = 24LL * 3600 * 1000;
  if (text.empty())
    return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value is at most kLargest before the next multiply and can
    // never overflow. For example, "100000000" is rejected at its ninth digit.
    if (value > kLargest)
      return std::nullopt;
  }
  // Signs, spaces and decimal points are rejected; leading zeros pass, so "007" gives 7.
  return value;
}

// GetConsoleMode fails on a pipe or file, so redirected output counts as not a console, and the
// default render becomes raw.
bool StdoutIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The transcript goes to the output and, raw and line by line, to the log file.
class Transcript {
 public:
  // The log always gets the raw render, whatever the output's render is.
  Transcript(std::ostream& out, Render render, std::ostream* log) : printer_(out, render) {
    if (log != nullptr)
      logPrinter_ = std::make_unique<TranscriptPrinter>(*log, Render::kRaw);
  }
  void Line(std::chrono::nanoseconds at, std::string_view speaker, std::string_view text) {
    printer_.Line(at, speaker, text);
    if (logPrinter_)
      logPrinter_->Line(at, speaker, text);
  }
  void Event(std::chrono::nanoseconds at, std::string_view what) {
    printer_.Event(at, what);
    if (logPrinter_)
      logPrinter_->Event(at, what);
  }
  // Both printers are finished, so the log gets the same closing that the output does.
  void Finish() {
    printer_.Finish();
    if (logPrinter_)
      logPrinter_->Finish();
  }

 private:
  TranscriptPrinter printer_;
  std::unique_ptr<TranscriptPrinter> logPrinter_;
};

// A process handle that closes itself.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Reset(); }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Calling Reset again is harmless, because handle_ is cleared after closing.
  void Reset() {
    if (handle_ != nullptr)
      CloseHandle(handle_);
    handle_ = nullptr;
  }
  // Any handle already held is closed first, so taking a newly found process does not leak the old
  // one.
  void Adopt(HANDLE handle) {
    Reset();
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The run; the program's windows are worked through ProgramWindows, as a person's hands would.
class ClientRun : private ProgramUser {
 public:
  // ProgramWindows is given the client's own process id, so it skips the client's own windows when
  // it looks for the program's.
  ClientRun(const ClientSettings& settings, const Script& script, Transcript& transcript)
      : settings_(settings),
        script_(script),
        transcript_(transcript),
        program_(GetCurrentProcessId()),
        host_(settings.highRecords) {}

  // Returns 1 only when the host has no memory for the records. Otherwise it returns 0, however
  // the script went.
  int Play() {
    if (!host_.MemoryReady()) {
      transcript_.Event(Since(), "no memory below 4 GiB could be had for the records");
      return 1;
    }
    // The loop checks closing_ after each step, so closing the frame ends the run within one pass.
    host_.onFrameClose = [this] { closing_ = true; };
    ClientOptions options = settings_.conversation;
    options.deferredSend = settings_.deferredSend;
    model_ = std::make_unique<ClientModel>(host_, options);
    host_.Attach(model_.get());
    // This is set before SetUp, so sign-on and join events are reported too. start_ is still max
    // then, and Report clamps those events to time zero.
    model_->EventRaised = [this](const ClientEvent& event) { Report(event); };
    SetUp();
    // Time counts from here: the room is ready, and the program (if the client starts it) starts.
    start_ = Clock::now();
    // Each action is due at start_ plus its script time. Drag releases are inserted later by Book.
    for (const ScriptAction& action : script_.actions)
      pending_.push_back({start_ + action.at, {}, action, false});
    // With no script and no --quit-after, end_ stays max and the wait becomes INFINITE. With a 10
    // s script and --quit-after 5, the run ends at 5 s.
    end_ = Clock::time_point::max();
    if (!script_.actions.empty())
      end_ = start_ + RunLength(script_);
    if (settings_.quitAfter)
      end_ = std::min(end_, start_ + *settings_.quitAfter);
    // This runs after start_ is taken, so the script's times count from the program's launch.
    if (!settings_.program.empty())
      StartProgram();

    // Each pass handles messages first, then actions, the program's state and the list, and only
    // then waits until the next thing is due.
    while (!closing_) {
      if (!Pump())
        break;
      RunDueActions();
      WatchProgram();
      ShowState();
      // Checked before waiting, so a run past its end never sleeps again.
      if (closing_ || Clock::now() >= end_)
        break;
      WaitForWork();
    }

    // An action that was due but still waited (for the program's window, or behind one that
    // did) when the run ended has failed; one whose time had not come is simply not played.
    for (const Pending& pending : pending_) {
      // Releases and the kEnd marker are not reported as failures.
      if (!pending.release && pending.action.verb != ScriptVerb::kEnd &&
          start_ + pending.action.at <= Clock::now())
        transcript_.Event(Since(), FailureText(pending.action));
    }
    // The program is stopped before the final state lines, so its end is reported ahead of them.
    StopStartedProgram();
    const auto finalTime = Since();
    transcript_.Event(finalTime, InputStateLine(model_->InputText(room_)));
    transcript_.Event(finalTime, IgnoredStateLine(model_->IgnoredMembers(room_)));
    transcript_.Finish();
    // The callback captures this and the host holds a pointer to the model. Both are cut here,
    // before model_ is destroyed ahead of host_.
    model_->EventRaised = nullptr;
    host_.Attach(nullptr);
    return 0;
  }

 private:
  // An action queued for a time, possibly retried.
  struct Pending {
    Clock::time_point due;
    // time_point{} means that no retry has started yet.
    Clock::time_point giveUp;  // set once it has waited for the program's windows
    ScriptAction action;
    bool release = false;  // the end of a drag
  };

  std::chrono::nanoseconds Since() const { return Clock::now() - start_; }

  // commandLine is a mutable copy because CreateProcessW may write into its command-line buffer.
  // If the start fails, the run goes on without a program and only an event is reported.
  void StartProgram() {
    std::wstring commandLine = stormcrest::win32::Utf8ToWide(settings_.program);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) == 0) {
      transcript_.Event(Since(), "program could not be started: " + settings_.program);
      return;
    }
    // Only the process handle is needed, for waiting; the thread handle is closed at once.
    CloseHandle(started.hThread);
    programProcess_.Adopt(started.hProcess);
    startedProgram_ = true;
  }

  // A program the client started does not outlive the run.
  void StopStartedProgram() {
    // A program that WatchProgram found, rather than one the client started, is left running.
    if (!startedProgram_ || !programProcess_)
      return;
    // A program that has already exited is reported by WatchProgram as "program ended" rather than
    // as stopped.
    if (WaitForSingleObject(programProcess_.get(), 0) == WAIT_OBJECT_0) {
      WatchProgram();
      return;
    }
    // The program is ended with exit code 1 and given up to kProgramStops (5000 ms) to go.
    TerminateProcess(programProcess_.get(), 1);
    WaitForSingleObject(programProcess_.get(),
                        static_cast<DWORD>(client_bounds::kProgramStops.count()));
    programProcess_.Reset();
    transcript_.Event(Since(), "program still running at the end: stopped");
  }

  // event.when is taken as nanoseconds since the steady clock's epoch. For example, with start_ at
  // 100 s and an event at 100.25 s, the event is reported at 250 ms.
  void Report(const ClientEvent& event) {
    // What happens while the client sets itself up counts as at the start.
    const auto at = std::max(
        std::chrono::nanoseconds::zero(),
        std::chrono::nanoseconds(event.when) -
            std::chrono::duration_cast<std::chrono::nanoseconds>(start_.time_since_epoch()));
    if (event.kind == ClientEventKind::kLineSaid) {
      transcript_.Line(at, event.name, event.text);
    } else {
      transcript_.Event(at, DescribeEvent(event));
    }
    // Any event may change the members, so the next ShowState redraws.
    stateChanged_ = true;
  }

  void SetUp() {
    // Faults and online overrides are applied before sign-on, so they hold from the client's first
    // step.
    model_->faults() = settings_.faults;
    for (const auto& [name, online] : settings_.onlineOverrides)
      model_->SetOnline(name, online);
    model_->SignOn(settings_.user);
    room_ = model_->OpenRoom(settings_.room);
    for (const std::string& member : settings_.members)
      model_->Join(room_, member);
    // A person types into the input box.
    const HWND roomWindow = ToHwnd(model_->RoomWindow(room_));
    const std::string richText(client_class::kRichText);
    const HWND conversation = FindWindowExA(roomWindow, nullptr, richText.c_str(), nullptr);
    // The search for the next rich-text child after the conversation box finds the input box,
    // which gets the focus.
    SetFocus(FindWindowExA(roomWindow, conversation, richText.c_str(), nullptr));
  }

  // The member list a person sees, and the ignore boxes, follow the client's state.
  void ShowState() {
    // The flag is cleared as it is read, so one change leads to one refresh.
    if (!std::exchange(stateChanged_, false))
      return;
    const std::vector<std::string> members = model_->Members(room_);
    // A room a person closed has no list to show (and parent 0 would search the desktop).
    const HWND roomWindow = ToHwnd(model_->RoomWindow(room_));
    // The list is rebuilt only when the members differ from the last shown, but the frame is
    // redrawn on every change.
    if (members != shownMembers_ && roomWindow != nullptr) {
      const std::string listClass(client_class::kListbox);
      const HWND list = FindWindowExA(roomWindow, nullptr, listClass.c_str(), nullptr);
      SendMessageA(list, LB_RESETCONTENT, 0, 0);
      for (const std::string& member : members) {
        // The names go to an ANSI list box, so they are converted from UTF-8 first.
        const std::string ansi = Utf8ToAnsi(member);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
      }
      shownMembers_ = members;
    }
    RedrawWindow(ToHwnd(model_->FrameWindow()), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }

  // Handles every message waiting (sent ones at once, posted ones after the client's delay);
  // false once the thread was told to quit.
  bool Pump() {
    MSG message{};
    // PeekMessageA also delivers sent messages to their windows before it returns, so the delay
    // applies only to posted ones.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT)
        return false;
      // WM_PAINT stays in the queue until the window is painted, so holding it would be fetched
      // again and again. It is dispatched at once.
      if (settings_.delay.count() > 0 && message.message != WM_PAINT) {
        held_.push_back({Clock::now() + settings_.delay, message});
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // The delay is the same for every message, so the held queue is in due order and only its
    // front needs checking.
    while (!held_.empty() && held_.front().due <= Clock::now()) {
      const MSG due = held_.front().message;
      held_.pop_front();
      TranslateMessage(&due);
      DispatchMessageA(&due);
    }
    return true;
  }

  // Sleeps until the earliest of: the run's end, the next action, the next look for the program
  // (only while none is known) and the next held message.
  void WaitForWork() {
    Clock::time_point wake = end_;
    if (!pending_.empty())
      wake = std::min(wake, pending_.front().due);
    if (!programProcess_)
      wake = std::min(wake, nextProgramLook_);
    if (!held_.empty())
      wake = std::min(wake, held_.front().due);
    const auto left = wake - Clock::now();
    // Rounded up, so that the wait never ends just before what it waits for.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(
        std::max<Clock::duration>(left, Clock::duration::zero()));
    // The count is clamped below INFINITE, so a long but finite wait is never taken as endless.
    const DWORD timeout = wake == Clock::time_point::max()
                              ? INFINITE
                              : static_cast<DWORD>(std::min<std::int64_t>(
                                    milliseconds.count(), std::int64_t{INFINITE} - 1));
    const HANDLE program = programProcess_.get();
    // The program's handle is waited on too, so its exit wakes the loop at once.
    MsgWaitForMultipleObjectsEx(program != nullptr ? 1 : 0, program != nullptr ? &program : nullptr,
                                timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  // Knows when the program starts and when it ends, by waiting on its process.
  void WatchProgram() {
    // A known program that still runs needs no search.
    if (programProcess_) {
      if (WaitForSingleObject(programProcess_.get(), 0) != WAIT_OBJECT_0)
        return;
      programProcess_.Reset();
      transcript_.Event(Since(), "program ended");
      // Once the program has ended, the next look is made at once, to find a new instance.
      nextProgramLook_ = Clock::now();
    }
    if (Clock::now() < nextProgramLook_)
      return;
    // Looks at most every kProgramLookTick (200 ms). If OpenProcess fails, the null it returns is
    // adopted, and the search repeats at the next tick.
    nextProgramLook_ = Clock::now() + client_bounds::kProgramLookTick;
    if (const DWORD process = program_.FindProgramProcess(); process != 0)
      programProcess_.Adopt(OpenProcess(SYNCHRONIZE, FALSE, process));
  }

  void RunDueActions() {
    // Only the front is tried, so a waiting action holds back everything behind it.
    while (!pending_.empty() && !closing_ && pending_.front().due <= Clock::now()) {
      Pending& next = pending_.front();
      if (Perform(next)) {
        pending_.pop_front();
        continue;
      }
      // The program's window is not there yet: look again shortly, up to the bound; what comes
      // after this action waits for it.
      const auto now = Clock::now();
      // For example, an action first fails at 1.0 s; it is retried every 50 ms until 4.0 s, then
      // it is reported and dropped, and the next one is tried.
      if (next.giveUp == Clock::time_point{})
        next.giveUp = now + client_bounds::kProgramWindowWait;
      if (now < next.giveUp) {
        next.due = now + client_bounds::kProgramWindowRetry;
        return;
      }
      transcript_.Event(Since(), FailureText(next.action));
      pending_.pop_front();
    }
  }

  // True when the action is done (or failed for good, reported); false to try again.
  bool Perform(const Pending& pending) {
    // True means the action is removed from the queue; false means it is retried.
    const ScriptAction& action = pending.action;
    // A release is sent once and counts as done, whatever Release returns.
    if (pending.release) {
      program_.Release(action.form, action.control);
      return true;
    }
    // kEnd still goes to PlayAction, and the loop stops after this pass.
    if (action.verb == ScriptVerb::kEnd)
      closing_ = true;
    const ScriptStage stage{*model_, room_, settings_.user, *this,
                            [this](const std::string& what) { transcript_.Event(Since(), what); }};
    return PlayAction(action, stage);
  }

  // --- ProgramUser ---
  bool PressOk() override { return program_.PressOk(); }
  bool Click(std::string_view form, std::string_view control) override {
    return program_.Click(form, control);
  }
  bool Choose(std::string_view item) override { return program_.Choose(item); }
  bool Type(std::string_view form, std::string_view control, std::string_view text) override {
    return program_.Type(form, control, text);
  }
  // The button is let go a moment after the press, as a person's hand lets it go.
  bool Drag(std::string_view form, std::string_view control) override {
    // Only the press is sent now. The release is booked kDragHold (250 ms) later, and ShowState
    // and the pump keep running meanwhile.
    if (!program_.Press(form, control))
      return false;
    ScriptAction release;
    release.verb = ScriptVerb::kDrag;
    release.form = std::string(form);
    release.control = std::string(control);
    Book({Clock::now() + client_bounds::kDragHold, {}, std::move(release), true});
    return true;
  }

  // Puts an action in the queue by its time, after those of the same time.
  void Book(Pending pending) {
    // upper_bound finds the first action due strictly later, so an action due at the same time as
    // others goes after them.
    const auto place = std::upper_bound(
        pending_.begin(), pending_.end(), pending.due,
        [](Clock::time_point due, const Pending& other) { return due < other.due; });
    pending_.insert(place, std::move(pending));
  }

  struct HeldMessage {
    Clock::time_point due;
    MSG message;
  };

  // These references must outlive the run; RunPracticeClient keeps them in its own frame.
  const ClientSettings& settings_;
  const Script& script_;
  Transcript& transcript_;
  ProgramWindows program_;
  Win32ClientHost host_;
  std::unique_ptr<ClientModel> model_;
  // The room opened in SetUp; all of the model's queries in the run use it.
  RoomId room_ = 0;
  // Until the run starts, what happens counts as at its start.
  Clock::time_point start_ = Clock::time_point::max();
  Clock::time_point end_;
  std::deque<Pending> pending_;
  bool closing_ = false;
  // Starts true, so the first pass fills the member list.
  bool stateChanged_ = true;
  std::vector<std::string> shownMembers_;
  OwnedHandle programProcess_;
  bool startedProgram_ = false;
  std::deque<HeldMessage> held_;
  // The epoch value means the first WatchProgram looks for the program at once.
  Clock::time_point nextProgramLook_{};
};

}  // namespace

std::string_view Usage() {
  // Built once; the returned view points into this static string and stays valid.
  static const std::string usage = std::string(kUsage) + std::string(ConversationOptionsUsage());
  return usage;
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  ClientSettings& settings = parsed.settings;
  // Every option except --help takes exactly one value, and parsing stops at the first error.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      parsed.help = true;
      continue;
    }
    if (!option.starts_with("--")) {
      parsed.error = "unknown argument \"" + option + "\"";
      return parsed;
    }
    if (i + 1 >= arguments.size()) {
      parsed.error = option + " needs a value";
      return parsed;
    }
    const std::string& value = arguments[++i];
    // Conversation options are tried first. nullopt means that the option is not one of them, ""
    // means that it was applied, and any other text is the error.
    if (const auto applied = ApplyConversationOption(option, value, settings.conversation)) {
      if (!applied->empty()) {
        parsed.error = *applied;
        return parsed;
      }
      continue;
    }
    if (option == "--user") {
      settings.user = value;
    } else if (option == "--members") {
      // The list replaces the default members; for single-valued options, the last one given wins.
      settings.members = SplitNameList(value);
    } else if (option == "--room") {
      settings.room = value;
    } else if (option == "--script") {
      settings.scriptPath = value;
    } else if (option == "--log") {
      settings.logPath = value;
    } else if (option == "--quit-after") {
      const auto seconds = ParseSeconds(value);
      if (!seconds) {
        parsed.error = "--quit-after takes seconds, e.g. 30 or 2.5";
        return parsed;
      }
      settings.quitAfter = *seconds;
    } else if (option == "--program") {
      settings.program = value;
    } else if (option == "--delay") {
      const std::optional<std::int64_t> milliseconds = ParseWholeNumber(value);
      if (!milliseconds) {
        parsed.error = "--delay takes whole milliseconds, e.g. 200";
        return parsed;
      }
      settings.delay = std::chrono::milliseconds(*milliseconds);
    } else if (option == "--deferred-send") {
      const std::optional<std::int64_t> milliseconds = ParseWholeNumber(value);
      if (!milliseconds) {
        parsed.error = "--deferred-send takes whole milliseconds, e.g. 300";
        return parsed;
      }
      settings.deferredSend = std::chrono::milliseconds(*milliseconds);
    } else if (option == "--records") {
      if (value != "low" && value != "high") {
        parsed.error = "--records takes low or high";
        return parsed;
      }
      settings.highRecords = value == "high";
    } else if (option == "--fault") {
      // Faults accumulate across repeated --fault options, and each named fault must be known.
      for (const std::string& name : SplitNameList(value)) {
        const auto* fault = std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                                         [&](const FaultName& f) { return f.name == name; });
        if (fault == std::end(kFaultNames)) {
          parsed.error = "unknown fault \"" + name + "\"";
          return parsed;
        }
        settings.faults.*(fault->flag) = true;
      }
    } else if (option == "--online" || option == "--offline") {
      // Overrides are appended in order, and SetUp applies them in that order, so a later setting
      // for a name is applied last.
      for (const std::string& name : SplitNameList(value))
        settings.onlineOverrides.emplace_back(name, option == "--online");
    } else if (option == "--render") {
      settings.render = ParseRender(value);
      if (!settings.render) {
        parsed.error = "--render takes raw, plain, ansi or html";
        return parsed;
      }
    } else {
      parsed.error = "unknown option \"" + option + "\"";
      return parsed;
    }
  }
  return parsed;
}

// Returns 2 when the log cannot be written, before any window exists; otherwise it returns Play's
// status.
int RunPracticeClient(const ClientSettings& settings, const Script& script, std::ostream& out) {
  std::ofstream logFile;
  if (settings.logPath) {
    // The path goes through UTF-16, so a log name outside the ANSI code page still opens.
    logFile.open(std::filesystem::path(stormcrest::win32::Utf8ToWide(*settings.logPath)),
                 std::ios::out | std::ios::trunc | std::ios::binary);
    if (!logFile) {
      out << "cannot write the log file " << *settings.logPath << "\n";
      return 2;
    }
    // Line by line, so that a harness reading the log sees each line as it happens.
    logFile << std::unitbuf;
  }
  // An explicit --render wins; otherwise a console gets ANSI and anything else gets raw.
  const Render render = settings.render.value_or(StdoutIsConsole() ? Render::kAnsi : Render::kRaw);
  // logFile is declared first, so it outlives the transcript that writes to it.
  Transcript transcript(out, render, settings.logPath ? &logFile : nullptr);
  ClientRun run(settings, script, transcript);
  return run.Play();
}

}  // namespace stormcrest::practice::win32
