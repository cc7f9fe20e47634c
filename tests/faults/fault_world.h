#pragma once
// One run of the whole program beside the stand-in client, with the user's and other members'
// lines, members coming and going, a slow or dying client, failing memory reads, windows closed
// under the program's feet and error boxes, all drawn from one seed. What happened is gathered as
// it happens, so that the properties can be judged afterwards:
//   - every chat command the program ran, as the trace it leaves on the client (the keyword of an
//     instant message, the member window of the member a list command matches);
//   - every change of the client's state and every line said, in order;
//   - every wait, with its deadline and length;
//   - the user's unsent draft at random moments.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_loop.h"
#include "platform/sim/sim_toolkit.h"
#include "practice/sim_client.h"
#include "tests/faults/recording_loop.h"

namespace stormcrest::faults {

// splitmix64: the same numbers for a seed on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // lo..hi, both included.
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(Next() >> 11) * 0x1.0p-53);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Next() % items.size()];
  }

 private:
  std::uint64_t state_;
};

// A chat command the user says, and the trace the program leaves when it runs it.
struct SaidCommand {
  double at = 0;  // seconds from the start
  std::string line;
  std::string trace;
  int client = 0;  // which client (a new one starts after the first ends)
};

// Something the client did or that the program asked of it, in the order it happened.
struct Happening {
  enum class Kind { kTrace, kIgnoreChanged, kImSettingChanged, kLineSaid };
  Kind kind = Kind::kTrace;
  Instant when{0};
  int client = 0;
  std::string name;  // trace, member, speaker
  std::string text;
  bool on = false;
};

// Every draft the user leaves in the input box begins so.
inline constexpr std::string_view kDraftPrefix = "half a thought";

// A faded line back to its text: every colour tag (and the bold in front of tag 1) taken out.
std::string Unfaded(const std::string& line);

// What the seed chose, for the failure message.
struct Plan {
  std::uint64_t seed = 0;
  double postDelaySeconds = 0;
  double deferredSendSeconds = -1;  // Enter takes the box's line this much later; < 0: at once
  bool announcesChanges = false;    // the conversation box raises a value change at each change
  bool slowBeyondBounds = false;    // posted messages take longer than the waits' bounds
  bool clientDies = false;
  std::string dyingDuring;  // "ignore" or "instant message"
  double readFaultRate = 0;
  int errorBoxSpells = 0;
  int strayErrorBoxes = 0;
  int windowsClosed = 0;
  int windowsVanished = 0;
  int memberWindowsLeftOpen = 0;
  int joinsAndLeaves = 0;
  int othersLines = 0;
  int drafts = 0;
  std::string Describe() const;
};

class FaultWorld {
 public:
  explicit FaultWorld(std::uint64_t seed);
  ~FaultWorld();
  FaultWorld(const FaultWorld&) = delete;
  FaultWorld& operator=(const FaultWorld&) = delete;

  // Runs the seed's schedule until every command has had its turn and the program is idle.
  void Run();

  const Plan& plan() const { return plan_; }
  const std::vector<SaidCommand>& said() const { return said_; }
  const std::vector<Happening>& happenings() const { return happenings_; }
  const std::vector<Wait>& waits() const { return events_.waits(); }
  // Draft checks that found the input box other than the user left it: "at T: box \"..\", draft
  // \"..\"".
  const std::vector<std::string>& lostDrafts() const { return lostDrafts_; }
  int draftChecks() const { return draftChecks_; }
  // The run had to be cut off: something still waited long after the last action.
  bool hung() const { return hung_; }
  // Faults that actually hit: reads failed, client processes ended.
  int readsFailed() const { return readsFailed_; }
  int processesEnded() const { return processesEnded_; }
  // When the client that the user speaks through changed (seconds from the start), if it did.
  double secondClientFrom() const { return secondClientFrom_; }
  // Everything the clients logged and every trace, one line each with its time, for the
  // failure message of a seed.
  const std::vector<std::string>& history() const { return history_; }
  // The user's screen name on every client.
  const std::string& user() const { return user_; }

 private:
  struct Client {
    std::unique_ptr<practice::SimClient> client;
    practice::RoomId room = 0;
    std::set<std::string> anchors;  // members the user's list commands match, one each
    std::string draft;              // what the user left in the input box
  };

  void StartClient(double at);
  void Schedule(double seconds, std::function<void()> action);
  void PlanCommands(double from, double until, int client);
  void PlanOthers(double from, double until);
  void PlanFaults(double from, double until);
  void PlanDrafts(double from, double until);
  void OpenMemberWindow(const std::string& name);
  void PullWindowAway(const std::string& caption);
  void CheckDraft();
  // A line of the program's waits in the input box for the client to take it: a person's typing
  // would go over it.
  bool ProgramLineInTheBox() const;
  // Runs `action` now, or once no line of the program's waits in the input box.
  void WhenTheBoxIsFree(std::function<void()> action);
  void CheckIdle();
  Client& Current() { return *clients_.back(); }
  bool Alive() { return Current().client->Running(); }

  Random random_;
  Plan plan_;
  std::string user_;
  sim::VirtualClock clock_;
  sim::SimDesktop desktop_{clock_};
  sim::SimEventLoop loop_{clock_};
  RecordingLoop events_{loop_};
  ProcessId programProcess_ = desktop_.CreateProcess("stormcrest.exe");
  ProcessId strangerProcess_ = desktop_.CreateProcess("stranger.exe");
  sim::SimToolkit toolkit_{desktop_, loop_, programProcess_};
  std::vector<std::unique_ptr<Client>> clients_;
  std::unique_ptr<app::Program> program_;

  std::vector<SaidCommand> said_;
  std::vector<Happening> happenings_;
  std::vector<std::string> lostDrafts_;
  std::vector<std::string> history_;
  std::set<RemoteAddress> protectedReads_;
  int draftChecks_ = 0;
  int readsFailed_ = 0;
  int processesEnded_ = 0;
  int nextMarker_ = 1;
  int windowFaultsArmed_ = 0;     // windows of the program's to take away as they open
  bool settingUp_ = false;        // the test itself reads the client's memory
  bool userOpensWindow_ = false;  // a member window opening now is the user's, not a trace
  bool hung_ = false;
  double lastAction_ = 0;
  double secondClientFrom_ = -1;
};

}  // namespace stormcrest::faults
