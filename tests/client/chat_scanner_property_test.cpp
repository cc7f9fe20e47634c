// The chat scanner over random conversations: members and the user (commands included) add lines,
// the client trims its boxes by lines or by characters, ends lines with CR LF, LF or CR, changes
// the text between WM_GETTEXTLENGTH and WM_GETTEXT, answers nothing for a look or for a spell (a
// room opened answering nothing at first too), shows several lines in one change, and the user
// switches rooms, empties its box or shows it again from the top. The user also types commands in
// the input box of the room on top (for about two seconds, as a user types) and sends them, now
// and then right before another room comes on top. Two scanners share the looks, as the program's
// do. The oracle: every line reported was added after the look before the one that reported it
// (a typed command may come later, when its room is back on top), none is reported twice, every
// command typed in the input box is reported exactly once (where its line is still in its room's
// box at the end, each room looked at last), the user's commands come in the order said, and each
// line comes from both scanners in turn before the next. Lines lost (to resyncs, to rooms in the
// background or still settling, to a box that looks the same after a change) are counted and
// printed, not asserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "client/chat_scanner.h"
#include "platform/bounds.h"
#include "tests/client/sim_fixture.h"

namespace stormcrest::client {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kUser = "Bob22";

struct Figures {
  std::size_t looks = 0;
  std::size_t added = 0;
  std::size_t reported = 0;
  std::size_t trims = 0;
  std::size_t torn = 0;
  std::size_t switches = 0;
  std::size_t resyncs = 0;
  std::size_t lost = 0;
  std::size_t twice = 0;
  std::size_t older = 0;       // reported, but added before the previous look
  std::size_t unsaid = 0;      // reported, but no line ever said (a torn or garbled line)
  std::size_t rereads = 0;     // readings the scanner asked for again
  std::size_t spells = 0;      // spells of empty answers
  std::size_t bursts = 0;      // several lines shown in one change
  std::size_t outOfOrder = 0;  // commands reported before one said earlier, or apart
  std::size_t refills = 0;     // boxes shown again from the top, in part
  std::size_t typed = 0;       // commands typed in the input box and sent
  std::size_t typedRaced = 0;  // of them, sent right before another room came on top
  std::size_t typedHeard = 0;  // typed commands reported once
  std::size_t typedLost = 0;   // typed commands still in their box at the end, never reported
  std::size_t typedTwice = 0;  // typed commands reported more than once
  std::size_t typedGone = 0;   // typed commands trimmed out of their box before it was read again
};

// A line as said: its text in the box, and the look count when it was added.
struct Said {
  std::string line;
  std::size_t stamp = 0;
  bool reported = false;
};

class RandomRooms {
 public:
  // `announced`: the client raises a value change on a box for most of its changes, at a random
  // delay, so that the looks come at its events as well as on their own.
  RandomRooms(unsigned seed, bool announced) : random_(seed), announced_(announced) {
    if (announced_)
      client_.desktop.SetWindowEventDelay(std::chrono::milliseconds(Between(0, 3)));
    client_.StartClient();
    client_.SignOn(kUser);
    OpenRoom();
    scanner_.ChatLine = [this](const std::string& speaker, const std::string& text) {
      const std::string line = speaker.empty() ? text : speaker + ":\t" + text;
      reports_.push_back({1, line});
      Heard(line);
    };
    other_.ChatLine = [this](const std::string& speaker, const std::string& text) {
      reports_.push_back({2, speaker.empty() ? text : speaker + ":\t" + text});
    };
    scanner_.ScanOn();
    other_.ScanOn();
    // Looks come at the busy pace while lines come; each step below runs one, in the middle of
    // its interval.
    Run(bounds::kChatBusyScanInterval / 2);
  }

  void Step() {
    bool switchNow = Type();
    Room& top = *rooms_[current_];
    if (switchNow || (!typing_ && Chance(3))) {
      SwitchRoom();
    } else {
      const bool burst = Chance(4);
      if (burst)
        ++figures_.bursts;
      for (int n = burst ? Between(3, 6) : Between(0, 2); n > 0; --n)
        Add(top);
      if (Chance(8) && rooms_.size() > 1) {
        Room& behind = *rooms_[(current_ + 1) % rooms_.size()];
        Add(behind);  // said in a room in the background
        Show(behind);
      }
      if (Chance(20))
        top.tearAtNextLength = true;
      top.silent = Chance(3);  // answers nothing at this look
      if (Chance(1)) {
        // Answers nothing for a spell (shorter than the quiet spell that slows the looks).
        top.silentLooks = Between(2, 45);
        ++figures_.spells;
      }
      if (Chance(1))
        top.text.clear();  // the client emptied its box
      if (Chance(2) && !top.text.empty()) {
        top.showPart = true;  // the client shows its box again from the top, in part first
        ++figures_.refills;
      }
      Show(top);
    }
    const std::size_t before = scanner_.figures().looks;
    const std::size_t readings = scanner_.figures().readings;
    const bool silentLook = top.silent || top.silentLooks > 0;
    // A box shown in part keeps the scanner's place where it was.
    const bool partLook = std::exchange(top.shownPart, false);
    Run(bounds::kChatBusyScanInterval);
    for (auto& room : rooms_) {
      if (room->silentLooks > 0)
        --room->silentLooks;
    }
    if (announced_) {
      // Looks come at events too: the place moved at some look of this step, or stayed.
      looks_ += scanner_.figures().looks - before;
      top.silent = false;
      return;
    }
    if (scanner_.figures().looks != before + 1) {
      // A long spell slowed the looks to the quiet pace: the place stays where the oracle last
      // knew it, which is no later than where it is.
      looks_ += scanner_.figures().looks - before;
      top.silent = false;
      return;
    }
    // Only a whole reading moves the place: a look that read nothing, or whose cheap test found
    // nothing new, leaves it where the reading before it left it.
    if (!silentLook && !partLook && scanner_.figures().readings > readings)
      previousReading_ = before + 1;
    top.silent = false;
    ++looks_;
  }

  Figures Finish() {
    // Each room looked at last, answering, so that a command typed before another room came on top
    // is heard.
    for (std::size_t i = 0; i < rooms_.size(); ++i) {
      rooms_[i]->silent = false;
      rooms_[i]->silentLooks = 0;
      client_.desktop.BringToTop(rooms_[i]->window);
      Run(1s);
    }
    for (const Typed& command : typed_) {
      const Room& room = *rooms_[command.room];
      if (command.reports == 1) {
        ++figures_.typedHeard;
      } else if (command.reports > 1) {
        ++figures_.typedTwice;
        ADD_FAILURE() << "typed, reported " << command.reports << " times: " << command.line;
      } else if (room.text.find(command.line) != std::string::npos) {
        ++figures_.typedLost;
        ADD_FAILURE() << "typed, still in the box, never reported: " << command.line;
      } else {
        ++figures_.typedGone;
      }
    }
    figures_.looks = looks_;
    figures_.resyncs = scanner_.figures().resyncs;
    figures_.rereads = scanner_.figures().rereads;
    // Each line from both scanners in turn, then the next.
    for (std::size_t i = 0; i < reports_.size(); ++i) {
      const bool inTurn =
          i % 2 == 0 ? reports_[i].first == 1
                     : reports_[i].first == 2 && reports_[i].second == reports_[i - 1].second;
      if (!inTurn) {
        ++figures_.outOfOrder;
        ADD_FAILURE() << "report " << i
                      << " out of turn: " << ::testing::PrintToString(reports_[i].second);
        break;
      }
    }
    for (const Said& said : said_) {
      if (!said.reported)
        ++figures_.lost;
    }
    return figures_;
  }

 private:
  struct Room {
    WindowHandle window = 0;
    WindowHandle conversation = 0;
    std::string separator;
    bool endsLastLine = false;  // a line end after the last line too
    std::size_t maxLines = 0;   // 0: trimmed by characters instead
    std::size_t maxChars = 0;
    std::string text;
    bool tearAtNextLength = false;
    bool silent = false;
    int silentLooks = 0;  // looks left in a spell of empty answers
    WindowHandle input = 0;
    bool showPart = false;   // shows the first part of its lines at the next Show
    bool shownPart = false;  // did at this step
  };

  // A command typed in the input box of the room on top.
  struct Typed {
    std::size_t room = 0;
    std::string line;  // as the box shows it
    int reports = 0;
  };
  struct Typing {
    std::size_t room = 0;
    std::string text;
    int stepsLeft = 0;
    int whole = 0;  // the step count left when the whole text is in the box
  };

  // The user typing: a command's first characters, then all of it, then sent; true when another
  // room is to come on top right after it is sent, before the next look.
  bool Type() {
    if (!typing_) {
      if (Chance(2)) {
        Typing typing;
        typing.room = current_;
        typing.text = ".typed #" + std::to_string(said_.size());
        typing.stepsLeft = Between(55, 80);  // 2.2 to 3.2 s
        typing.whole = typing.stepsLeft / 2;
        client_.desktop.SetCaption(rooms_[current_]->input, typing.text.substr(0, 3));
        typing_ = typing;
      }
      return false;
    }
    Room& room = *rooms_[typing_->room];
    if (--typing_->stepsLeft == typing_->whole)
      client_.desktop.SetCaption(room.input, typing_->text);
    if (typing_->stepsLeft > 0)
      return false;
    client_.desktop.SetCaption(room.input, "");
    const std::string line = std::string(kUser) + ":\t" + typing_->text;
    typed_.push_back({typing_->room, line, 0});
    typedIndex_[line] = typed_.size() - 1;
    AddLine(room, line);
    Show(room);
    typing_.reset();
    ++figures_.typed;
    const bool race = rooms_.size() > 1 && Chance(30);
    if (race)
      ++figures_.typedRaced;
    return race;
  }

  bool Chance(int percent) { return Between(1, 100) <= percent; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Run(std::chrono::nanoseconds duration) {
    client_.events.SpinUntil([] { return false; }, client_.events.SteadyNow() + duration);
  }

  void OpenRoom() {
    auto room = std::make_unique<Room>();
    Room* raw = room.get();
    testing::SimClient::RoomProcs procs;
    procs.conversation = [this, raw](WindowHandle,
                                     const sim::SimMessage& m) -> std::optional<LResult> {
      if (m.message != wm::kGetTextLength && m.message != wm::kGetText)
        return std::nullopt;
      if (raw->silentLooks > 0)
        return 0;
      if (raw->silent) {
        // Silent for one look: every look asks for some of the text once.
        if (m.message == wm::kGetText)
          raw->silent = false;
        return 0;
      }
      if (m.message == wm::kGetTextLength && std::exchange(raw->tearAtNextLength, false)) {
        // Answered, then changed before the text is asked for.
        const auto length = static_cast<LResult>(raw->text.size());
        ++figures_.torn;
        for (int n = Between(1, 2); n > 0; --n)
          Add(*raw, Chance(25) ? Between(50, 400) : 0);
        Show(*raw);
        return length;
      }
      return std::nullopt;
    };
    const auto windows = client_.BuildRoom(std::move(procs));
    room->window = windows.window;
    room->conversation = windows.conversation;
    room->input = windows.input;
    static constexpr std::string_view kSeparators[] = {"\r\n", "\n", "\r"};
    room->separator = kSeparators[Between(0, 2)];
    room->endsLastLine = Chance(30);
    if (Chance(50)) {
      room->maxLines = static_cast<std::size_t>(Between(2, 8));
    } else {
      room->maxChars = static_cast<std::size_t>(Between(150, 1500));
    }
    rooms_.push_back(std::move(room));
    // The client greets the user in a room it opens; the room is seen empty only when it answers
    // nothing, as some do for a while after opening a room.
    // A room open at the start may answer nothing for long; a room opened later is taken for
    // empty once it has answered nothing for half a second, so its spell is shorter.
    if (Chance(30)) {
      raw->silentLooks = rooms_.size() == 1 ? Between(1, 45) : Between(1, 10);
      ++figures_.spells;
    }
    Add(*raw);
    Show(*raw);
    client_.desktop.BringToTop(raw->window);
    current_ = rooms_.size() - 1;
  }

  void SwitchRoom() {
    ++figures_.switches;
    if (rooms_.size() < 4 && Chance(50)) {
      OpenRoom();
      return;
    }
    current_ = static_cast<std::size_t>(Between(0, static_cast<int>(rooms_.size()) - 1));
    client_.desktop.BringToTop(rooms_[current_]->window);
  }

  // What someone says: the user's commands, other members' chatter (some of it with ":" and a
  // tab, or a bare line break in a CR LF room, dressed as the user's line), and now and then the
  // very words of a recent line.
  std::string NewLine(const Room& room, int extraLength) {
    if (!recent_.empty() && Chance(10))
      return recent_[static_cast<std::size_t>(Between(0, static_cast<int>(recent_.size()) - 1))];
    static constexpr std::string_view kCommands[] = {".x bob", ".unx bob", ".imsoff", ".imson",
                                                     ".imx rob"};
    static constexpr std::string_view kMembers[] = {"Amy", "Rob Two", "Mallory"};
    const std::string id = " #" + std::to_string(said_.size());
    std::string line;
    if (Chance(30)) {
      line = std::string(kUser) + ":\t" + std::string(kCommands[Between(0, 4)]) + id;
    } else {
      line = std::string(kMembers[Between(0, 2)]) + ":\t";
      if (Chance(15))
        line += "time: 12:00\t";
      if (room.separator == "\r\n" && Chance(20))
        line += std::string(Chance(50) ? "\n" : "\r") + std::string(kUser) + ":\t.x all";
      line += "hi" + id;
    }
    line += std::string(static_cast<std::size_t>(extraLength), 'z');
    recent_.push_back(line);
    if (recent_.size() > 6)
      recent_.pop_front();
    return line;
  }

  // The client adds the line and trims its box to its size.
  void Add(Room& room, int extraLength = 0) { AddLine(room, NewLine(room, extraLength)); }

  void AddLine(Room& room, std::string line) {
    // A box that ends its lines with a bare break cannot show one inside a line: the client
    // takes them out of what is said.
    if (room.separator != "\r\n")
      std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    said_.push_back({line, scanner_.figures().looks});
    lineIndex_[line].push_back(said_.size() - 1);
    ++figures_.added;
    if (room.endsLastLine) {
      room.text += line + room.separator;
    } else {
      room.text += (room.text.empty() ? "" : room.separator) + line;
    }
    if (room.maxLines > 0) {
      std::size_t breaks = 0;
      for (std::size_t at = room.text.find(room.separator); at != std::string::npos;
           at = room.text.find(room.separator, at + 1))
        ++breaks;
      const std::size_t lines = breaks + (room.endsLastLine ? 0 : 1);
      for (std::size_t extra = lines > room.maxLines ? lines - room.maxLines : 0; extra > 0;
           --extra) {
        room.text.erase(0, room.text.find(room.separator) + room.separator.size());
        ++figures_.trims;
      }
    } else if (room.text.size() > room.maxChars) {
      room.text.erase(0, room.text.size() - room.maxChars);
      ++figures_.trims;
    }
  }

  void Show(Room& room) {
    std::string shown = room.text;
    if (std::exchange(room.showPart, false)) {
      // The first part of its lines, up to a line end about halfway.
      const std::size_t at = room.text.find(room.separator, room.text.size() / 2);
      shown = room.text.substr(0, at);
      room.shownPart = true;
    }
    client_.desktop.SetCaption(room.conversation, shown);
    if (announced_ && Chance(85)) {
      client_.desktop.RaiseWindowEvent(room.conversation, win_event::kObjectValueChange,
                                       win_event::kIdClient, 0);
    }
  }

  // The oldest line of these words not yet reported and added after the previous look that read
  // the box.
  void Heard(const std::string& line) {
    ++figures_.reported;
    if (const auto typed = typedIndex_.find(line); typed != typedIndex_.end()) {
      // Heard when its room is looked at, however long after it was said.
      ++typed_[typed->second].reports;
      for (const std::size_t index : lineIndex_[line])
        said_[index].reported = true;
      return;
    }
    const auto found = lineIndex_.find(line);
    if (found == lineIndex_.end()) {
      ++figures_.unsaid;
      ADD_FAILURE() << "never said: " << ::testing::PrintToString(line);
      return;
    }
    bool seenBefore = false;
    for (const std::size_t index : found->second) {
      Said& said = said_[index];
      if (said.reported) {
        seenBefore = true;
      } else if (said.stamp >= previousReading_) {
        said.reported = true;
        // The user's commands in the order said (words said once only: a repeat may be matched
        // to the other saying).
        if (line.starts_with(std::string(kUser) + ":\t.") && found->second.size() == 1) {
          if (lastCommand_ && index < *lastCommand_) {
            ++figures_.outOfOrder;
            ADD_FAILURE() << "out of order: " << ::testing::PrintToString(line);
          }
          lastCommand_ = index;
        }
        return;
      }
    }
    if (seenBefore) {
      ++figures_.twice;
    } else {
      ++figures_.older;
    }
  }

  std::mt19937 random_;
  bool announced_ = false;
  testing::SimClient client_;
  std::shared_ptr<ChatRoomWatch> watch_ =
      std::make_shared<ChatRoomWatch>(client_.desktop, client_.events);
  ChatScanner scanner_{watch_};
  ChatScanner other_{watch_};
  std::vector<std::pair<int, std::string>> reports_;  // which scanner, what
  std::optional<std::size_t> lastCommand_;            // the last command reported, as said
  std::vector<std::unique_ptr<Room>> rooms_;
  std::size_t current_ = 0;
  std::vector<Said> said_;
  std::map<std::string, std::vector<std::size_t>> lineIndex_;
  std::deque<std::string> recent_;
  std::vector<Typed> typed_;
  std::map<std::string, std::size_t> typedIndex_;
  std::optional<Typing> typing_;
  std::size_t looks_ = 0;
  std::size_t previousReading_ = 0;  // the number of the last look that read the box whole
  Figures figures_;
};

// Polling alone: the oracle knows which look read the box last. With the client's events waking
// looks as well, it checks that no line comes twice or was never said.
class ChatScannerProperty : public ::testing::TestWithParam<bool> {};

TEST_P(ChatScannerProperty, NoLineTwiceAndNoneFromBeforeThePreviousLook) {
  constexpr unsigned kSeeds = 40;
  constexpr int kLooksPerSeed = 800;
  Figures total;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomRooms rooms(seed, GetParam());
    for (int look = 0; look < kLooksPerSeed; ++look) {
      ASSERT_NO_FATAL_FAILURE(rooms.Step()) << "seed " << seed;
    }
    const Figures f = rooms.Finish();
    EXPECT_EQ(f.twice, 0u) << "seed " << seed;
    EXPECT_EQ(f.older, 0u) << "seed " << seed;
    EXPECT_EQ(f.outOfOrder, 0u) << "seed " << seed;
    for (auto [sum, part] : {std::pair{&total.looks, f.looks},
                             {&total.added, f.added},
                             {&total.reported, f.reported},
                             {&total.trims, f.trims},
                             {&total.torn, f.torn},
                             {&total.switches, f.switches},
                             {&total.resyncs, f.resyncs},
                             {&total.lost, f.lost},
                             {&total.twice, f.twice},
                             {&total.older, f.older},
                             {&total.unsaid, f.unsaid},
                             {&total.rereads, f.rereads},
                             {&total.spells, f.spells},
                             {&total.bursts, f.bursts},
                             {&total.outOfOrder, f.outOfOrder},
                             {&total.refills, f.refills},
                             {&total.typed, f.typed},
                             {&total.typedRaced, f.typedRaced},
                             {&total.typedHeard, f.typedHeard},
                             {&total.typedLost, f.typedLost},
                             {&total.typedTwice, f.typedTwice},
                             {&total.typedGone, f.typedGone}})
      *sum += part;
  }
  std::printf(
      "chat scanner%s, %u seeds: %zu looks, %zu lines said, %zu reported, %zu trims, %zu torn "
      "readings (%zu read again), %zu room switches, %zu spells of empty answers, %zu bursts, "
      "%zu resyncs, %zu lines lost, %zu lines twice, %zu older than the previous look, %zu never "
      "said, %zu out of order; %zu boxes shown again from the top; %zu commands typed in the "
      "input box (%zu sent right before another room came on top): %zu heard once, %zu lost, "
      "%zu twice, %zu trimmed out of their box unheard\n",
      GetParam() ? " (looks woken by the client's events too)" : "", kSeeds, total.looks,
      total.added, total.reported, total.trims, total.torn, total.rereads, total.switches,
      total.spells, total.bursts, total.resyncs, total.lost, total.twice, total.older, total.unsaid,
      total.outOfOrder, total.refills, total.typed, total.typedRaced, total.typedHeard,
      total.typedLost, total.typedTwice, total.typedGone);
  EXPECT_EQ(total.twice, 0u);
  EXPECT_EQ(total.older, 0u);
  EXPECT_EQ(total.unsaid, 0u);
  EXPECT_EQ(total.outOfOrder, 0u);
  EXPECT_EQ(total.typedLost, 0u);
  EXPECT_EQ(total.typedTwice, 0u);
  EXPECT_GT(total.typedRaced, 0u);
  EXPECT_GT(total.refills, 0u);
  EXPECT_GT(total.spells, 0u);
  EXPECT_GT(total.bursts, 0u);
  EXPECT_GT(total.torn, 0u);
  EXPECT_GT(total.reported, total.added / 2);  // the scanner does follow the room
}

INSTANTIATE_TEST_SUITE_P(ChatScanner, ChatScannerProperty, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "LooksAlsoAtTheClientsEvents" : "PollingAlone";
                         });

}  // namespace
}  // namespace stormcrest::client
