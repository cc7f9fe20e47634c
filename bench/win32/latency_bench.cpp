// Seeing the client change: from the moment the stand-in client (a process of its own) opens a
// member window, opens an IM window or says a line, to the moment the program's wait or its chat
// scanner sees it. Then the program's two chat scanners, with the stand-in raising a window event
// on each change of its conversation and raising none, against two of the scanner as it was
// (bench/baseline_chat_scanner), two of the scanner before its quiet pace stepped down
// (bench/earlier_chat_scanner) and two of the scanner before its polling pace slowed
// (bench/fast_pace_chat_scanner, both ways), side by side in rounds: their processor time (ours and
// Wine's server's) and the messages they send the client in a quiet room, with a line a second and
// with a line every 100 ms, each line's delay, and the delay of the first line after a quiet spell:
// after the quiet room, the program's pairs say a few lines more, each after a spell of its own,
// most long enough for the looks to have stepped down to their quietest pace, some shorter.
//   bench_latency.exe [--trials N] [--rounds N] [--quiet-lines N] [--short-quiet-lines N]
//                     [--unix-pid N] [--wineserver-pid N]
// --quiet-lines: lines after a spell of kQuietSettle or more, for each of the program's pairs in a
// run (default 21, shared out over the rounds; at least one a round); --short-quiet-lines: lines
// after a spell of kShortSpellLeast to kShortSpellMost (default 6); each spell with a random part
// of kSpellJitter added. Each long one adds about 9 s to the run for each pair, each short one
// about 5 s.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/baseline_chat_scanner.h"
#include "bench/bench_bounds.h"
#include "bench/earlier_chat_scanner.h"
#include "bench/fast_pace_chat_scanner.h"
#include "bench/message_counting_desktop.h"
#include "bench/stats.h"
#include "bench/win32/cpu_meter.h"
#include "bench/win32/stand_in.h"
#include "client/chat_scanner.h"
#include "client/ignore.h"
#include "client/room.h"
#include "client/window_locators.h"
#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_event_loop.h"

namespace stormcrest::bench::win32 {
namespace {

using namespace std::chrono_literals;

constexpr int kRoomEntries = 23;

// A scanner pair's phase: first long enough for every kind of scanner measured to reach its quiet
// pace (the fast-pace one's, after a 2 s spell), then measured; then a moment for the lines said
// at its end to come in, not measured.
constexpr std::chrono::milliseconds kSettle = std::max(bounds::kChatQuietSpell, 2000ms) + 500ms;
// A quiet room's phase settles until the looks have stepped down to their quietest pace (the
// fast-pace one's, from 8 s).
constexpr std::chrono::milliseconds kQuietSettle =
    std::max(bounds::kChatQuietSpell, 8000ms) + 500ms;
// Shorter spells, where the fast-pace looks had stepped down part of the way (80 to 160 ms
// apart): the spells a user meets most. They are spread evenly over this range.
constexpr std::chrono::milliseconds kShortSpellLeast = 2500ms;
constexpr std::chrono::milliseconds kShortSpellMost = 7500ms;
constexpr int kShortSpellSteps = 6;
// Each line after a quiet spell waits a further random part of the quietest pace: the spells are
// timed from a look, and the looks come on a fixed schedule after it, so without this every line
// would land at the same point between two looks, not anywhere as a user's does.
constexpr std::chrono::milliseconds kSpellJitter = bounds::kChatQuietScanInterval;
constexpr std::chrono::milliseconds kMeasured = 6s;
constexpr std::chrono::milliseconds kLastLines = 500ms;
// Lines said before a phase's settling, one after the other (each seen before the next): the
// program's scanner trusts the client's window events only once it has seen a few changes of
// the conversation announced by one.
constexpr int kWarmUpLines = 4;

// Peers that wait for a window by polling, and how often they look. A change at a random moment
// waits half an interval for them at the median.
struct Peer {
  const char* name;
  double pollMs;
};
constexpr Peer kPeers[] = {{"pywinauto", 90}, {"Eggplant", 100}, {"AutoIt", 250}};

// The first IM window in Z order, complete (message field and send icon), as the IM flow looks
// for it after the keyword.
WindowHandle FindCompleteImWindow(Desktop& desktop) {
  const WindowHandle window = desktop.FindWindowEx(
      client::FindMdiClient(desktop), 0, client::window_class::kChild, client::kImWindowCaption);
  if (window == 0 || client::FindChild(desktop, window, client::window_class::kRichText) == 0) {
    return 0;
  }
  WindowHandle icon = 0;
  for (int position = 1; position <= 9; ++position) {
    icon = client::FindChild(desktop, window, client::window_class::kIcon, icon);
    if (icon == 0)
      return 0;
  }
  return window;
}

// The delays of lines said after a quiet spell, each scanner's, from the stand-in's end of saying
// the line.
struct LineDelays {
  std::vector<double> ms;
  int said = 0;
  int reports = 0;  // both scanners together

  void Add(const LineDelays& other) {
    ms.insert(ms.end(), other.ms.begin(), other.ms.end());
    said += other.said;
    reports += other.reports;
  }
};

struct Trials {
  std::vector<double> latenciesMs;  // from the stand-in's start of the change
  std::vector<double> actingMs;     // the stand-in's own time to make the change
  std::vector<double> afterDoneMs;  // from the stand-in's end of the change (< 0: seen before)
  int missed = 0;                   // not seen within the bound

  void Add(const SharedStimulus& stimulus, std::int64_t seen) {
    latenciesMs.push_back(CounterMilliseconds(seen - stimulus.Counter()));
    const std::int64_t done = stimulus.DoneCounter();
    if (done != 0) {
      actingMs.push_back(CounterMilliseconds(done - stimulus.Counter()));
      afterDoneMs.push_back(CounterMilliseconds(seen - done));
    }
  }
};

class LatencyBench {
 public:
  LatencyBench(SharedStimulus& stimulus, StandInProcess& standIn)
      : stimulus_(stimulus), standIn_(standIn), scanner_(std::in_place, desktop_, events_) {}

  bool WaitForRoom() {
    return events_.SpinUntil(
        [&] {
          return client::UserScreenName(desktop_) == "Bob22" &&
                 client::RoomCount(desktop_) == kRoomEntries;
        },
        events_.SteadyNow() + bench_bounds::kStandInReady);
  }

  // A window the stand-in opens, seen by a wait with the program's goal, then closed.
  Trials WindowTrials(UINT command, int count, const std::function<WindowHandle()>& find,
                      std::chrono::milliseconds bound) {
    Trials trials;
    for (int trial = 0; trial < count; ++trial) {
      const auto number = NextTrial();
      if (!standIn_.Post(command, number))
        break;
      WindowHandle window = 0;
      events_.SpinUntil(
          [&] {
            window = find();
            return window != 0;
          },
          events_.SteadyNow() + bound);
      const std::int64_t seen = CounterNow();
      if (window == 0 || stimulus_.Trial() != number) {
        std::printf("trial %llu missed: %s\n", static_cast<unsigned long long>(number),
                    window == 0 ? "never seen" : "seen before the stand-in began it");
        ++trials.missed;
        continue;
      }
      // Gone means this handle names no window any more: a walk of the client's windows may
      // miss one that is being brought to the top while it walks.
      desktop_.PostMessage(window, wm::kClose, 0, 0);
      events_.SpinUntil([&] { return desktop_.GetWindowThreadProcessId(window, nullptr) == 0; },
                        events_.SteadyNow() + bench_bounds::kWindowGone);
      trials.Add(stimulus_, seen);  // by now the stand-in has long finished its change
    }
    return trials;
  }

  // A line the stand-in says, reported by the chat scanner.
  Trials ChatTrials(int count) {
    Trials trials;
    std::string expected;
    std::int64_t seen = 0;
    scanner_->ChatLine = [&](const std::string& speaker, const std::string& text) {
      if (speaker == kStimulusMember && text == expected && seen == 0)
        seen = CounterNow();
    };
    for (int trial = 0; trial < count; ++trial) {
      const auto number = NextTrial();
      expected = TrialLine(number);
      seen = 0;
      if (!standIn_.Post(kSayLine, number))
        break;
      events_.SpinUntil([&] { return seen != 0; },
                        events_.SteadyNow() + bench_bounds::kChatLineSeen);
      if (seen == 0 || stimulus_.Trial() != number) {
        const client::ChatScanner::Figures& figures = scanner_->figures();
        std::printf(
            "chat trial %llu missed: %s (so far %zu looks, %zu readings, %zu resyncs, %zu "
            "unreadable)\n",
            static_cast<unsigned long long>(number),
            seen == 0 ? "never seen" : "seen before the stand-in began it", figures.looks,
            figures.readings, figures.resyncs, figures.unreadable);
        ++trials.missed;
        continue;
      }
      trials.Add(stimulus_, seen);
    }
    scanner_->ChatLine = nullptr;
    return trials;
  }

  void StartScanner() { scanner_->ScanOn(); }
  // The scanner that ran all along goes before the pairs are measured.
  void StopScanner() { scanner_.reset(); }

  // Where a look's time goes: the processor time of its parts, each repeated.
  void ScanBreakdown(const CpuMeter& meter) {
    constexpr int kRepeats = 200;
    const WindowHandle conversation = client::FindChild(desktop_, client::FindChatRoom(desktop_),
                                                        client::window_class::kRichText);
    const std::size_t length = desktop_.SendGetText(conversation).size();
    std::string parts;
    const auto part = [&](const char* name, const std::function<void()>& call) {
      const CpuReading before = meter.Read();
      for (int i = 0; i < kRepeats; ++i)
        call();
      const CpuReading after = meter.Read();
      std::string text =
          Format("%.0f µs", (after.processSeconds - before.processSeconds) * 1e6 / kRepeats);
      if (before.serverSeconds && after.serverSeconds) {
        text += Format(" + wineserver %.0f µs",
                       (*after.serverSeconds - *before.serverSeconds) * 1e6 / kRepeats);
      }
      parts += std::string(parts.empty() ? "" : "; ") + name + " " + text;
    };
    part("FindChatRoom", [&] { client::FindChatRoom(desktop_); });
    const WindowHandle mdiClient = client::FindMdiClient(desktop_);
    part("the top document window",
         [&] { client::FindChild(desktop_, mdiClient, client::window_class::kChild); });
    part("WM_GETTEXTLENGTH", [&] { desktop_.SendMessage(conversation, wm::kGetTextLength, 0, 0); });
    part("the conversation's first 64 characters",
         [&] { desktop_.SendGetTextInto(conversation, 65); });
    part(Format("reading the conversation (%.0f bytes)", static_cast<double>(length)).c_str(),
         [&] { desktop_.SendGetText(conversation); });
    std::printf("one look's parts, processor time per call: %s\n", parts.c_str());
  }

  struct Phase {
    CpuShare cpu;
    std::vector<double> delaysMs;  // each scanner's, from the stand-in's end of saying the line
    int said = 0;
    int reports = 0;           // reports of lines said in the phase, both scanners together
    std::size_t messages = 0;  // messages the pair sent the client in the measured part
    // A quiet room's: the lines said once it was measured, the first after the quiet room and the
    // others after further spells: long enough for the quietest pace (kQuietSettle or more), and
    // shorter.
    LineDelays afterQuiet;
    LineDelays afterShortSpell;
    std::size_t looks = 0;       // the pair's looks in the measured part
    std::size_t wokenLooks = 0;  // of them, looks the client's window events brought
  };

  // Two scanners of one kind on the stand-in's room, which says a line every `period` (0: none),
  // as the program runs them, with the stand-in raising a window event on each change of its
  // conversation or none: only the measured part counts. In a quiet room, once it is measured, a
  // line is said; then one more after each of `quietSpells`, counted from the moment both
  // scanners reported the line before.
  template <class Pair>
  Phase ScannerPhase(const CpuMeter& meter, std::chrono::milliseconds period, bool clientEvents,
                     const std::vector<std::chrono::milliseconds>& quietSpells = {}) {
    Phase phase;
    if (!standIn_.Post(kWindowEvents, clientEvents ? 1 : 0))
      return phase;
    const std::uint64_t firstWarmUp = lastTrial_ + 1;
    std::uint64_t firstTrial = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t afterQuietTrial = std::numeric_limits<std::uint64_t>::max();
    int warmUpReports = 0;
    std::vector<std::uint64_t> shortSpellTrials;
    {
      MessageCountingDesktop counting(desktop_);
      Pair pair(counting, events_);
      pair.Each([&](auto& scanner) {
        scanner.ChatLine = [&](const std::string& speaker, const std::string& text) {
          const std::int64_t seen = CounterNow();
          const std::string prefix = TrialLine(0).substr(0, TrialLine(0).size() - 1);
          if (speaker != kStimulusMember || !text.starts_with(prefix))
            return;
          const std::uint64_t trial = std::strtoull(text.c_str() + prefix.size(), nullptr, 10);
          if (trial < firstWarmUp || text != TrialLine(trial))
            return;
          if (trial < firstTrial) {
            ++warmUpReports;
            return;
          }
          const std::int64_t done = stimulus_.DoneCounterOf(trial);
          if (trial >= afterQuietTrial) {
            const bool shortSpell = std::find(shortSpellTrials.begin(), shortSpellTrials.end(),
                                              trial) != shortSpellTrials.end();
            LineDelays& delays = shortSpell ? phase.afterShortSpell : phase.afterQuiet;
            ++delays.reports;
            if (done != 0)
              delays.ms.push_back(CounterMilliseconds(seen - done));
            return;
          }
          ++phase.reports;
          if (done != 0)
            phase.delaysMs.push_back(CounterMilliseconds(seen - done));
        };
        scanner.ScanOn();
      });
      for (int line = 0; line < kWarmUpLines; ++line) {
        const int reportsBefore = warmUpReports;
        if (!standIn_.Post(kSayLine, NextTrial()))
          break;
        events_.SpinUntil([&] { return warmUpReports >= reportsBefore + 2; },
                          events_.SteadyNow() + bench_bounds::kChatLineSeen);
      }
      firstTrial = lastTrial_ + 1;
      events_.WaitUntil(events_.SteadyNow() + (period.count() > 0 ? kSettle : kQuietSettle));
      std::unique_ptr<Timer> talker;
      if (period.count() > 0) {
        talker = events_.StartTimer(period, [&] {
          const std::uint64_t trial = NextTrial();
          if (standIn_.Post(kSayLine, trial))
            ++phase.said;
        });
      }
      const CpuReading before = meter.Read();
      const auto [looksBefore, wokenBefore] = pair.Looks();
      const std::size_t messagesBefore = counting.messages();
      events_.WaitUntil(events_.SteadyNow() + kMeasured);
      phase.cpu = CpuMeter::Between(before, meter.Read());
      phase.messages = counting.messages() - messagesBefore;
      const auto [looksAfter, wokenAfter] = pair.Looks();
      phase.looks = looksAfter - looksBefore;
      phase.wokenLooks = wokenAfter - wokenBefore;
      talker.reset();
      if (period.count() == 0) {
        afterQuietTrial = lastTrial_ + 1;
        const auto sayAfterQuiet = [&](bool shortSpell) {
          events_.WaitUntil(events_.SteadyNow() + Jitter());
          const std::uint64_t trial = NextTrial();
          if (shortSpell)
            shortSpellTrials.push_back(trial);
          LineDelays& delays = shortSpell ? phase.afterShortSpell : phase.afterQuiet;
          const int reportsBefore = delays.reports;
          if (!standIn_.Post(kSayLine, trial))
            return false;
          ++delays.said;
          events_.SpinUntil([&] { return delays.reports >= reportsBefore + 2; },
                            events_.SteadyNow() + bench_bounds::kChatLineSeen);
          return true;
        };
        if (sayAfterQuiet(false)) {
          for (const std::chrono::milliseconds spell : quietSpells) {
            events_.WaitUntil(events_.SteadyNow() + spell);
            if (!sayAfterQuiet(spell < kQuietSettle))
              break;
          }
        }
      }
      events_.WaitUntil(events_.SteadyNow() + kLastLines);
    }
    return phase;
  }

  // The same stretch with no scanner, or with an empty timer at the fast pace: what is left is
  // the floor every phase stands on.
  CpuShare IdlePhase(const CpuMeter& meter, bool emptyTimer) {
    std::unique_ptr<Timer> timer;
    if (emptyTimer)
      timer = events_.StartTimer(bounds::kChatScanInterval, [] {});
    events_.WaitUntil(events_.SteadyNow() + kSettle);
    const CpuReading before = meter.Read();
    events_.WaitUntil(events_.SteadyNow() + kMeasured);
    return CpuMeter::Between(before, meter.Read());
  }

  stormcrest::win32::Win32Desktop& desktop() { return desktop_; }

 private:
  std::uint64_t NextTrial() { return ++lastTrial_; }
  std::chrono::milliseconds Jitter() {
    return std::chrono::milliseconds(std::uniform_int_distribution<std::chrono::milliseconds::rep>(
        0, kSpellJitter.count() - 1)(random_));
  }

  SharedStimulus& stimulus_;
  StandInProcess& standIn_;
  stormcrest::win32::Win32Desktop desktop_;
  stormcrest::win32::Win32EventLoop events_;
  std::optional<client::ChatScanner> scanner_;
  std::uint64_t lastTrial_ = 0;
  std::mt19937 random_{19};  // a fixed seed: the same spells each run
};

std::string Milliseconds(double value) {
  return Format("%.1f ms", value);
}

// Two scanners of one kind sharing one watch's looks.
template <class Watch, class Scanner>
struct SharedWatchPair {
  std::shared_ptr<Watch> watch;
  Scanner first;
  Scanner second;
  SharedWatchPair(Desktop& desktop, EventLoop& events)
      : watch(std::make_shared<Watch>(desktop, events)), first(watch), second(watch) {}
  template <class Do>
  void Each(const Do& act) {
    act(first);
    act(second);
  }
  // One look serves both.
  std::pair<std::size_t, std::size_t> Looks() const {
    return {first.figures().looks, first.figures().wokenLooks};
  }
};

// The two scanners the program runs.
using ProgramPair = SharedWatchPair<client::ChatRoomWatch, client::ChatScanner>;
// The two as they were before their quiet pace stepped down.
using EarlierPair = SharedWatchPair<EarlierChatRoomWatch, EarlierChatScanner>;
// The two as they were before their polling pace slowed.
using FastPacePair = SharedWatchPair<FastPaceChatRoomWatch, FastPaceChatScanner>;

// Two of the scanner as it was, each on its own.
struct BaselinePair {
  BaselineChatScanner first;
  BaselineChatScanner second;
  BaselinePair(Desktop& desktop, EventLoop& events)
      : first(desktop, events), second(desktop, events) {}
  template <class Do>
  void Each(const Do& act) {
    act(first);
    act(second);
  }
  std::pair<std::size_t, std::size_t> Looks() const {
    return {first.figures().looks + second.figures().looks, 0};
  }
};

// One kind of scanner pair in one room over every round: processor time as medians of the
// rounds, delays pooled.
struct PairFigures {
  std::vector<double> ours;
  std::vector<double> server;
  std::vector<double> delaysMs;
  LineDelays afterQuiet;
  LineDelays afterShortSpell;
  std::vector<double> messagesPerSecond;
  int said = 0;
  int reports = 0;

  void Add(const LatencyBench::Phase& phase) {
    ours.push_back(phase.cpu.processPercent);
    messagesPerSecond.push_back(static_cast<double>(phase.messages) /
                                std::chrono::duration<double>(kMeasured).count());
    afterQuiet.Add(phase.afterQuiet);
    afterShortSpell.Add(phase.afterShortSpell);
    if (phase.cpu.serverPercent)
      server.push_back(*phase.cpu.serverPercent);
    delaysMs.insert(delaysMs.end(), phase.delaysMs.begin(), phase.delaysMs.end());
    said += phase.said;
    reports += phase.reports;
  }
  double Ours() const { return Median(ours); }
  double Total() const { return Ours() + (server.empty() ? 0 : Median(server)); }
  std::string Cpu() const {
    std::string text = Format("%.2f %%", Ours());
    if (!server.empty())
      text += Format(" + wineserver %.2f %%", Median(server)) + Format(" = %.2f %%", Total());
    return text;
  }
  // With what the same stretch costs with no scanner taken away.
  std::string CpuAbove(double floor) const {
    return Cpu() + Format(" (%.2f %% above no scanner)", Total() - floor);
  }
  std::string Messages() const {
    return Format("%.1f messages a second to the client", Median(messagesPerSecond));
  }
  static std::string AfterSpell(const LineDelays& delays) {
    if (delays.ms.empty())
      return "none seen";
    const int missing = 2 * delays.said - delays.reports;
    return "median " + Milliseconds(Median(delays.ms)) + ", p99 " +
           Milliseconds(Quantile(delays.ms, 0.99)) + ", max " +
           Milliseconds(Quantile(delays.ms, 1)) +
           Format(" (%.0f lines, each seen by both scanners", delays.said) +
           (missing != 0 ? Format(", %.0f reports missing)", missing) : std::string(")"));
  }
  std::string AfterQuiet() const { return AfterSpell(afterQuiet); }
  std::string AfterShortSpell() const { return AfterSpell(afterShortSpell); }
  std::string Delays() const {
    std::string text = "median " + Milliseconds(Median(delaysMs)) + ", p99 " +
                       Milliseconds(Quantile(delaysMs, 0.99));
    // Each line is reported by both scanners.
    const int missed = 2 * said - reports;
    text += Format(" (%.0f lines", said) +
            (missed != 0 ? Format(", %.0f reports missing)", missed) : std::string(")"));
    return text;
  }
};

// The figure counts from the moment the change was complete in the stand-in (the window with
// all its controls, the line in the conversation): the stand-in's own time to make it is the
// client's, not the program's, and under a loaded Wine it is the larger part. Both are printed.
void Report(const std::string& figure, const std::string& goal, const Trials& trials) {
  const double median = Median(trials.afterDoneMs);
  const double p99 = Quantile(trials.afterDoneMs, 0.99);
  std::printf(
      "%s: %zu trials, %d missed; after the change: min %.1f ms, median %.1f ms, p90 %.1f "
      "ms, p99 %.1f ms, max %.1f ms; from the change's start: median %.1f ms, p99 %.1f "
      "ms; the stand-in's own change: median %.1f ms, p99 %.1f ms\n",
      figure.c_str(), trials.afterDoneMs.size(), trials.missed, Quantile(trials.afterDoneMs, 0),
      median, Quantile(trials.afterDoneMs, 0.9), p99, Quantile(trials.afterDoneMs, 1),
      Median(trials.latenciesMs), Quantile(trials.latenciesMs, 0.99), Median(trials.actingMs),
      Quantile(trials.actingMs, 0.99));
  std::string ratio;
  for (const Peer& peer : kPeers) {
    ratio += std::string(ratio.empty() ? "" : " · ") + peer.name + " " +
             Format("%.0f ms", peer.pollMs) + Format(" 1:%.0f", peer.pollMs / 2 / median);
  }
  std::string measured = "median " + Milliseconds(median) + ", p99 " + Milliseconds(p99) +
                         " (from the stand-in's start of it: median " +
                         Milliseconds(Median(trials.latenciesMs)) + ")";
  if (trials.missed > 0)
    measured += ", " + std::to_string(trials.missed) + " missed";
  PrintRow(figure + ", " + std::to_string(trials.afterDoneMs.size()) + " trials", goal, measured,
           "median vs peers' half poll interval: " + ratio);
}

// The spells before the lines a program's pair says after the quiet room in `round`, its first
// line not counted: its share of `quietLines` long spells and of `shortQuietLines` shorter ones,
// the two kinds taking turns.
std::vector<std::chrono::milliseconds> QuietSpells(int round, int rounds, int quietLines,
                                                   int shortQuietLines) {
  const int longOnes = quietLines / rounds + (round < quietLines % rounds ? 1 : 0) - 1;
  std::vector<std::chrono::milliseconds> shortOnes;
  for (int line = round; line < shortQuietLines; line += rounds) {
    shortOnes.push_back(kShortSpellLeast + (kShortSpellMost - kShortSpellLeast) *
                                               (line % kShortSpellSteps) / (kShortSpellSteps - 1));
  }
  std::vector<std::chrono::milliseconds> spells;
  for (std::size_t i = 0; std::cmp_less(i, longOnes) || i < shortOnes.size(); ++i) {
    if (std::cmp_less(i, longOnes))
      spells.push_back(kQuietSettle);
    if (i < shortOnes.size())
      spells.push_back(shortOnes[i]);
  }
  return spells;
}

int Run(int argc, char** argv) {
  int trials = 200;
  int rounds = 3;
  int quietLines = 21;
  int shortQuietLines = 6;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--trials") == 0)
      trials = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--quiet-lines") == 0)
      quietLines = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--short-quiet-lines") == 0)
      shortQuietLines = std::max(0, std::atoi(argv[i + 1]));
  }
  const CpuMeter meter = CpuMeter::FromArguments(argc, argv);
  const std::string name = "StormcrestBenchStimulus" + std::to_string(GetCurrentProcessId());
  std::optional<SharedStimulus> stimulus = SharedStimulus::Create(name);
  if (!stimulus) {
    std::fprintf(stderr, "bench_latency: no shared memory\n");
    return 1;
  }
  StandInProcess standIn("--rooms " + std::to_string(kRoomEntries) + " --documents 1 --stimulus " +
                         name);
  if (!standIn.Started()) {
    std::fprintf(stderr, "bench_latency: bench_stand_in.exe did not start\n");
    return 1;
  }
  LatencyBench bench(*stimulus, standIn);
  if (!bench.WaitForRoom()) {
    std::fprintf(stderr, "bench_latency: the stand-in's room never showed\n");
    return 1;
  }
  bench.StartScanner();  // on all along, as in the program

  Desktop& desktop = bench.desktop();
  Report("Member window seen (Win32, wine64)", "median ≤ 25 ms, p99 ≤ 60 ms",
         bench.WindowTrials(
             kOpenMemberWindow, trials, [&] { return client::FindMemberWindow(desktop); },
             bounds::kMemberWindowOpen));
  Report("IM window seen (Win32, wine64)", "median ≤ 25 ms, p99 ≤ 60 ms",
         bench.WindowTrials(
             kOpenImWindow, trials, [&] { return FindCompleteImWindow(desktop); },
             bounds::kImWindowOpen));
  Report("Chat line seen by ChatScanner (Win32, wine64)", "p99 ≤ 250 ms", bench.ChatTrials(trials));

  bench.ScanBreakdown(meter);
  bench.StopScanner();

  // The scanners as they were, and the program's with the stand-in raising no window events
  // (they poll) and raising one on each change of its conversation.
  enum Kind {
    kBaseline,
    kEarlier,
    kFastPolling,
    kFastClientEvents,
    kPolling,
    kClientEvents,
    kKinds
  };
  constexpr const char* kKindNames[kKinds] = {
      "as they were",
      "before the quiet step-down, the client raising none",
      "before the pace slowed, the client raising none",
      "before the pace slowed, the client raising window events",
      "as now, the client raising none",
      "as now, the client raising window events"};
  struct Room {
    const char* name;
    std::chrono::milliseconds period;
    PairFigures figures[kKinds];
  };
  Room rooms[] = {
      {"quiet room", 0ms, {}}, {"a line a second", 1000ms, {}}, {"a line every 100 ms", 100ms, {}}};
  std::vector<double> floorOurs, floorServer, timerOurs, timerServer;
  for (int round = 0; round < rounds; ++round) {
    const CpuShare idle = bench.IdlePhase(meter, false);
    floorOurs.push_back(idle.processPercent);
    floorServer.push_back(idle.serverPercent.value_or(0));
    const CpuShare timer = bench.IdlePhase(meter, true);
    timerOurs.push_back(timer.processPercent);
    timerServer.push_back(timer.serverPercent.value_or(0));
    const std::vector<std::chrono::milliseconds> quietSpells =
        QuietSpells(round, rounds, quietLines, shortQuietLines);
    for (Room& room : rooms) {
      // Which kind goes first turns from round to round.
      for (int turn = 0; turn < kKinds; ++turn) {
        const auto kind = static_cast<Kind>((turn + round) % kKinds);
        const LatencyBench::Phase phase =
            kind == kBaseline  ? bench.ScannerPhase<BaselinePair>(meter, room.period, false)
            : kind == kEarlier ? bench.ScannerPhase<EarlierPair>(meter, room.period, false)
            : kind == kFastPolling || kind == kFastClientEvents
                ? bench.ScannerPhase<FastPacePair>(meter, room.period, kind == kFastClientEvents)
                : bench.ScannerPhase<ProgramPair>(meter, room.period, kind == kClientEvents,
                                                  room.period.count() == 0
                                                      ? quietSpells
                                                      : std::vector<std::chrono::milliseconds>{});
        room.figures[kind].Add(phase);
        std::printf(
            "round %d, %s, two scanners %s: %.3f %% + wineserver %.3f %%, %d lines, %zu "
            "delays, median %.1f ms, max %.1f ms; %zu looks (%zu woken by events), %zu "
            "messages; first line after: %s; after a shorter spell: %s\n",
            round + 1, room.name, kKindNames[kind], phase.cpu.processPercent,
            phase.cpu.serverPercent.value_or(0), phase.said, phase.delaysMs.size(),
            Median(phase.delaysMs), Quantile(phase.delaysMs, 1), phase.looks, phase.wokenLooks,
            phase.messages,
            phase.afterQuiet.ms.empty() ? "-" : PairFigures::AfterSpell(phase.afterQuiet).c_str(),
            phase.afterShortSpell.ms.empty()
                ? "-"
                : PairFigures::AfterSpell(phase.afterShortSpell).c_str());
      }
    }
  }
  const double floorTotal = Median(floorOurs) + Median(floorServer);
  const std::string floor = Format("%.2f %%", Median(floorOurs)) +
                            Format(" + wineserver %.2f %%", Median(floorServer)) +
                            Format(" = %.2f %%", floorTotal);
  const std::string timer =
      Format("%.2f %%", Median(timerOurs)) + Format(" + wineserver %.2f %%", Median(timerServer));
  std::printf(
      "with no scanner: %s; an empty 40 ms timer alone: %s (medians of %d rounds of %.0f "
      "s)\n",
      floor.c_str(), timer.c_str(), rounds, std::chrono::duration<double>(kMeasured).count());
  for (const Room& room : rooms) {
    std::string line = std::string(room.name) + ", two scanners";
    for (int kind = 0; kind < kKinds; ++kind) {
      const PairFigures& figures = room.figures[kind];
      line += std::string(kind == 0 ? " " : "; ") + kKindNames[kind] + ": " +
              figures.CpuAbove(floorTotal) + ", " + figures.Messages() +
              (room.period.count() > 0 ? ", " + figures.Delays()
                                       : ", first line after: " + figures.AfterQuiet());
    }
    std::printf("%s\n", line.c_str());
  }
  const std::string over = " (Win32, wine64, median of " + std::to_string(rounds) + " rounds)";
  const Room& quiet = rooms[0];
  const PairFigures& before = quiet.figures[kBaseline];
  const PairFigures& earlier = quiet.figures[kEarlier];
  const auto versus = [&](const PairFigures& now, const PairFigures& fastPace) {
    return "before the pace slowed: " + fastPace.CpuAbove(floorTotal) + ", " + fastPace.Messages() +
           "; before the step-down: " + earlier.CpuAbove(floorTotal) + ", " + earlier.Messages() +
           "; as they were: " + before.Cpu() + ", " + before.Messages() +
           Format("; before/after %.1f:1", earlier.Total() / now.Total()) +
           "; no scanner: " + floor;
  };
  PrintRow("CPU of the two ChatScanners, quiet room, the client raising window events" + over,
           "≤ 0.3 % of a core above no scanner, wineserver included",
           quiet.figures[kClientEvents].CpuAbove(floorTotal) + ", " +
               quiet.figures[kClientEvents].Messages(),
           versus(quiet.figures[kClientEvents], quiet.figures[kFastClientEvents]));
  PrintRow("CPU of the two ChatScanners, quiet room, the client raising none (polling)" + over,
           "≤ 0.5 % of a core above no scanner, wineserver included; ≤ 5 messages a second",
           quiet.figures[kPolling].CpuAbove(floorTotal) + ", " + quiet.figures[kPolling].Messages(),
           versus(quiet.figures[kPolling], quiet.figures[kFastPolling]));
  const std::string longSpell = Format("%.1f s or more (the quietest pace)",
                                       std::chrono::duration<double>(kQuietSettle).count());
  const std::string shortSpell =
      Format("%.1f", std::chrono::duration<double>(kShortSpellLeast).count()) +
      Format("-%.1f s", std::chrono::duration<double>(kShortSpellMost + kSpellJitter).count());
  for (const Kind kind : {kClientEvents, kPolling}) {
    const std::string client = kind == kClientEvents ? "the client raising window events"
                                                     : "the client raising none (polling)";
    PrintRow(
        "First line after a quiet spell of " + longSpell + ", " + client + " (Win32, wine64)",
        "p99 ≤ 250 ms", quiet.figures[kind].AfterQuiet(),
        "before the pace slowed (after the quiet room alone): " +
            quiet.figures[kind == kClientEvents ? kFastClientEvents : kFastPolling].AfterQuiet() +
            "; before the step-down: " + earlier.AfterQuiet());
    PrintRow("First line after a quiet spell of " + shortSpell + ", " + client + " (Win32, wine64)",
             "p99 ≤ 250 ms", quiet.figures[kind].AfterShortSpell());
  }
  for (const Room& room : rooms) {
    if (room.period.count() == 0)
      continue;
    const bool lineASecond = room.period >= 1000ms;
    for (const Kind kind : {kClientEvents, kPolling}) {
      const PairFigures& now = room.figures[kind];
      const PairFigures& was =
          room.figures[kind == kClientEvents ? kFastClientEvents : kFastPolling];
      const std::string goal =
          kind == kClientEvents
              ? (lineASecond ? "line seen p99 ≤ 250 ms; ≤ 0.4 % of a core above no scanner"
                             : "line seen p99 ≤ 250 ms")
              : (lineASecond
                     ? "line seen p99 ≤ 250 ms; ≤ 0.8 % of a core above no scanner; ≤ 10 "
                       "messages a second"
                     : "line seen p99 ≤ 250 ms; ≤ 2 % of a core above no scanner; ≤ 20 messages "
                       "a second");
      PrintRow("Two ChatScanners, " + std::string(room.name) +
                   (kind == kClientEvents ? ", the client raising window events"
                                          : ", the client raising none (polling)") +
                   " (Win32, wine64)",
               goal, now.Delays() + "; CPU " + now.CpuAbove(floorTotal) + "; " + now.Messages(),
               "before the pace slowed: " + was.Delays() + "; CPU " + was.CpuAbove(floorTotal) +
                   "; " + was.Messages() + "; as they were: CPU " + room.figures[kBaseline].Cpu() +
                   "; " + room.figures[kBaseline].Messages());
    }
  }
  return 0;
}

}  // namespace
}  // namespace stormcrest::bench::win32

int main(int argc, char** argv) {
  return stormcrest::bench::win32::Run(argc, argv);
}
