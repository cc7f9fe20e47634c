// Property tests over a fixed list of seeds: the whole program beside a stand-in client that is
// slow, dies, fails reads, loses windows and raises error boxes, in a room where others say
// command-like lines. Whatever a seed throws at it:
//   - no crash (and, in the sanitizer build, no memory or undefined-behaviour fault);
//   - every wait names a deadline within its bound and ends by it;
//   - every chat command the user said runs once and nothing runs that the user did not say;
//     list commands run in the order said, and so do the others; a list command runs only after
//     every command said before it (the others may run inside a list command's waits);
//   - no confirmation is said without the state it claims;
//   - the user's unsent draft is never lost, and never said.
// A failure names its seed and what the seed chose; FaultWorld(seed) replays it exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands/parsing.h"
#include "platform/bounds.h"
#include "practice/client_text.h"
#include "tests/faults/fault_world.h"

namespace stormcrest::faults {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kSeedsPerShard = 50;
constexpr std::uint64_t kShards = 4;

// Is `part` a subsequence of `whole` (in order, each element used once)?
bool Subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t next = 0;
  for (const std::string& item : part) {
    while (next < whole.size() && whole[next] != item)
      ++next;
    if (next == whole.size())
      return false;
    ++next;
  }
  return true;
}

bool IsListTrace(const std::string& trace) {
  return trace.starts_with("member:");
}

// The traces of list commands, or of the others.
std::vector<std::string> OfKind(const std::vector<std::string>& traces, bool list) {
  std::vector<std::string> kept;
  for (const std::string& trace : traces) {
    if (IsListTrace(trace) == list)
      kept.push_back(trace);
  }
  return kept;
}

// For each trace that ran, the position in `said` of the command it stands for: the earliest
// one of that trace not yet matched after the last match of its kind; -1 when none.
std::vector<int> SaidPositions(const std::vector<std::string>& ran,
                               const std::vector<std::string>& said) {
  std::vector<int> positions;
  std::map<bool, std::size_t> next;
  for (const std::string& trace : ran) {
    std::size_t& from = next[IsListTrace(trace)];
    while (from < said.size() && said[from] != trace)
      ++from;
    positions.push_back(from < said.size() ? static_cast<int>(from++) : -1);
  }
  return positions;
}

std::string Join(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items)
    joined += (joined.empty() ? "" : ", ") + item;
  return "[" + joined + "]";
}

// Totals over the seeds of a shard, printed for the record.
struct Tally {
  int seeds = 0;
  int commandsSaid = 0;
  int commandsRun = 0;
  int confirmationsChecked = 0;
  int draftChecks = 0;
  int readsFailed = 0;
  int processesEnded = 0;
  int slowSeeds = 0;
  int deferredSendSeeds = 0;
  int announcingSeeds = 0;
  int windowsClosed = 0;
  int windowsVanished = 0;
  int errorBoxSpells = 0;
  int strayErrorBoxes = 0;
  int memberWindowsLeftOpen = 0;
  int joinsAndLeaves = 0;
  int othersLines = 0;
  std::map<std::string, int> waitsByBound;
};

std::string BoundName(Instant length) {
  using namespace stormcrest::bounds;
  for (const std::chrono::milliseconds bound :
       {kMemberWindowOpen, kMemberWindowClose, kIgnoreBoxChange, kImWindowOpen, kImOutcome,
        kChatLineTaken}) {
    if (length == bound)
      return "a named bound of " + std::to_string(bound.count() / 1000) + " s";
  }
  if (length <= Instant(1500ms))
    return "Pause 0 or 1 (at most 1.5 s)";
  return "";
}

// Everything that went wrong in one seed's run, one sentence each.
std::vector<std::string> Judge(const FaultWorld& world, Tally& tally) {
  std::vector<std::string> wrong;
  if (world.hung())
    wrong.push_back("still waiting ten minutes after the last action");

  // Bounds: a deadline on every wait, no longer than the bound it stands for, and kept. Time
  // spent in handlers that ran inside a wait belongs to their own waits, not to this one.
  for (const Wait& wait : world.waits()) {
    if (wait.deadline == kNever) {
      wrong.push_back("a wait without a deadline");
      continue;
    }
    const Instant length = wait.deadline - wait.start;
    const std::string bound = BoundName(length);
    if (bound.empty()) {
      wrong.push_back("a wait of " + std::to_string(std::chrono::duration<double>(length).count()) +
                      " s, no bound of that length");
    } else {
      ++tally.waitsByBound[bound];
    }
    if (!wait.unwound && wait.end - wait.start - wait.nested > std::max(length, Instant{0}))
      wrong.push_back("a wait outlasted its deadline");
  }

  // Commands: the traces left on the client against what the user said.
  std::vector<std::string> expected;
  std::vector<std::string> afterRestart;
  for (const SaidCommand& command : world.said()) {
    expected.push_back(command.trace);
    if (command.client > 0)
      afterRestart.push_back(command.trace);
  }
  std::vector<std::string> actual;
  for (const Happening& happening : world.happenings()) {
    if (happening.kind == Happening::Kind::kTrace)
      actual.push_back(happening.name);
  }
  tally.commandsSaid += static_cast<int>(expected.size());
  tally.commandsRun += static_cast<int>(actual.size());
  const Plan& plan = world.plan();
  for (const bool list : {true, false}) {
    const std::vector<std::string> ran = OfKind(actual, list);
    const std::vector<std::string> wanted = OfKind(expected, list);
    // Nothing runs but what the user said, each at most once and, within its kind, in order.
    if (!Subsequence(ran, wanted))
      wrong.push_back("commands ran " + Join(ran) + " for the user's " + Join(wanted));
    if (!plan.slowBeyondBounds && !plan.clientDies && ran != wanted) {
      // A healthy (if slow, faulty) client: every command ran.
      wrong.push_back("not every command ran: " + Join(ran) + " for " + Join(wanted));
    }
    if (plan.clientDies && !plan.slowBeyondBounds &&
        !Subsequence(OfKind(afterRestart, list), ran)) {
      wrong.push_back("commands said to the new client did not all run: " +
                      Join(OfKind(afterRestart, list)));
    }
  }
  // A list command starts only once every command said before it has run.
  const std::vector<int> saidAt = SaidPositions(actual, expected);
  for (std::size_t p = 0; p < actual.size(); ++p) {
    if (!IsListTrace(actual[p]) || saidAt[p] < 0)
      continue;
    for (std::size_t q = p + 1; q < actual.size(); ++q) {
      if (saidAt[q] >= 0 && saidAt[q] < saidAt[p])
        wrong.push_back(actual[q] + " ran after " + actual[p] + ", which was said after it");
    }
  }

  // Confirmations: the client's state, replayed in order, shows what each one claims.
  std::map<int, std::set<std::string>> ignored;  // by client, screen-name keys
  std::map<int, bool> imsOn;
  const std::string xed = "\"˜˜'*·~-.¸·²°˜¨ ";
  const std::string unxed = "\"˜˜  '*·~-.¸·²°˜¨ ";
  for (const Happening& happening : world.happenings()) {
    switch (happening.kind) {
      case Happening::Kind::kIgnoreChanged:
        if (happening.on) {
          ignored[happening.client].insert(practice::ScreenNameKey(happening.name));
        } else {
          ignored[happening.client].erase(practice::ScreenNameKey(happening.name));
        }
        break;
      case Happening::Kind::kImSettingChanged:
        if (happening.name.empty())
          imsOn[happening.client] = happening.on;
        break;
      case Happening::Kind::kLineSaid: {
        if (happening.name != world.user())
          break;
        const std::string plain = Unfaded(happening.text);
        const auto claims = [&](const std::string& front, const std::string& back) {
          return plain.starts_with(front) && plain.ends_with(back) &&
                 plain.size() > front.size() + back.size();
        };
        const auto member = [&](const std::string& front, const std::string& back) {
          return practice::ScreenNameKey(
              plain.substr(front.size(), plain.size() - front.size() - back.size()));
        };
        const bool on = !imsOn.contains(happening.client) || imsOn[happening.client];
        if (claims(xed, " is now  ( X )ed \"")) {
          ++tally.confirmationsChecked;
          if (!ignored[happening.client].contains(member(xed, " is now  ( X )ed \"")))
            wrong.push_back("said \"" + plain + "\" of a member who is not ignored");
        } else if (claims(unxed, " is un ( X )ed \"")) {
          ++tally.confirmationsChecked;
          if (ignored[happening.client].contains(member(unxed, " is un ( X )ed \"")))
            wrong.push_back("said \"" + plain + "\" of a member who is still ignored");
        } else if (plain.starts_with(kDraftPrefix)) {
          wrong.push_back("the user's draft \"" + plain + "\" was said");
        } else if (plain == commands::kImsOnLine) {
          ++tally.confirmationsChecked;
          if (!on)
            wrong.push_back("said the IMs are on while they are off");
        } else if (plain == commands::kImsOffLine) {
          ++tally.confirmationsChecked;
          if (on)
            wrong.push_back("said the IMs are off while they are on");
        }
        break;
      }
      case Happening::Kind::kTrace:
        break;
    }
  }

  for (const std::string& lost : world.lostDrafts())
    wrong.push_back("the user's draft was lost " + lost);

  ++tally.seeds;
  tally.draftChecks += world.draftChecks();
  tally.readsFailed += world.readsFailed();
  tally.processesEnded += world.processesEnded();
  tally.slowSeeds += plan.slowBeyondBounds ? 1 : 0;
  tally.deferredSendSeeds += plan.deferredSendSeconds >= 0 ? 1 : 0;
  tally.announcingSeeds += plan.announcesChanges ? 1 : 0;
  tally.windowsClosed += plan.windowsClosed;
  tally.windowsVanished += plan.windowsVanished;
  tally.errorBoxSpells += plan.errorBoxSpells;
  tally.strayErrorBoxes += plan.strayErrorBoxes;
  tally.memberWindowsLeftOpen += plan.memberWindowsLeftOpen;
  tally.joinsAndLeaves += plan.joinsAndLeaves;
  tally.othersLines += plan.othersLines;
  return wrong;
}

class FaultInjection : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(FaultInjection, EverySeedKeepsEveryProperty) {
  Tally tally;
  const std::uint64_t first = GetParam() * kSeedsPerShard + 1;
  for (std::uint64_t seed = first; seed < first + kSeedsPerShard; ++seed) {
    FaultWorld world(seed);
    world.Run();
    const std::vector<std::string> faults = Judge(world, tally);
    for (const std::string& fault : faults)
      ADD_FAILURE() << "seed " << seed << " (" << world.plan().Describe() << "): " << fault;
    if (!faults.empty()) {
      std::string history;
      for (const std::string& line : world.history())
        history += "  " + line + "\n";
      ADD_FAILURE() << "what happened in seed " << seed << ":\n" << history;
    }
  }
  std::printf(
      "seeds %llu..%llu: %d commands said, %d run; %d confirmations checked; %d draft checks; "
      "faults: %d reads failed, %d client processes ended, %d slow-client seeds, %d seeds whose "
      "client takes its lines later than Enter, %d whose box announces its changes, %d window "
      "closes, %d windows vanished, %d error-box spells, %d stray error boxes, %d member windows "
      "left open, %d joins "
      "and leaves, %d lines of others\n",
      static_cast<unsigned long long>(first),
      static_cast<unsigned long long>(first + kSeedsPerShard - 1), tally.commandsSaid,
      tally.commandsRun, tally.confirmationsChecked, tally.draftChecks, tally.readsFailed,
      tally.processesEnded, tally.slowSeeds, tally.deferredSendSeeds, tally.announcingSeeds,
      tally.windowsClosed, tally.windowsVanished, tally.errorBoxSpells, tally.strayErrorBoxes,
      tally.memberWindowsLeftOpen, tally.joinsAndLeaves, tally.othersLines);
  for (const auto& [bound, count] : tally.waitsByBound)
    std::printf("  waits verified, %s: %d\n", bound.c_str(), count);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultInjection, ::testing::Range<std::uint64_t>(0, kShards));

}  // namespace
}  // namespace stormcrest::faults
