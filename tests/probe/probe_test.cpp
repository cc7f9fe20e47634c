// The probe on the simulated desktop: against the stand-in, against snapshots replayed in its
// place, and against clients that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/bounds.h"
#include "platform/messages.h"
#include "platform/sim/sim_desktop.h"
#include "platform/text.h"
#include "practice/practice_room.h"
#include "practice/sim_client.h"
#include "practice/snapshot_client.h"
#include "probe/probe.h"

namespace stormcrest::probe {
namespace {

using practice::RoomSettings;
using namespace std::chrono_literals;

// Parses the script, runs it in a practice room with the given settings, and returns the raw
// transcript, so two sets of settings can be compared as plain text. A script error is recorded as
// a failure, but the run still goes on.
std::string Transcript(std::string_view scriptSource, const RoomSettings& settings) {
  const practice::Script script = practice::ParseScript(scriptSource);
  EXPECT_FALSE(script.error);
  std::ostringstream out;
  practice::TranscriptPrinter printer(out, practice::Render::kRaw);
  practice::RunPracticeRoom(script, settings, printer);
  return out.str();
}

// Writes the snapshot out and parses it back, so every replay in these tests also goes through the
// file format's round trip; a parse error fails the test.
Snapshot Reparsed(const Snapshot& snapshot) {
  ParsedSnapshot parsed = ParseSnapshot(WriteSnapshot(snapshot));
  EXPECT_FALSE(parsed.error);
  return std::move(parsed.snapshot);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The stand-in on its own desktop, with lines already said, for the probe to look at.
struct StandIn {
  // The members are built in declaration order: clock first, then the desktop that reads it, then
  // the client that uses both.
  sim::VirtualClock clock;
  sim::SimDesktop desktop{clock};
  practice::SimClient client;
  practice::RoomId room = 0;

  // Signs on as Bob22 and opens Lobby, then calls Join for each entry in order, including a name
  // given twice.
  explicit StandIn(const std::vector<std::string>& members,
                   const practice::ClientOptions& options = {})
      : client(desktop, clock, options) {
    practice::ClientModel& model = client.model();
    model.SignOn("Bob22");
    room = model.OpenRoom("Lobby");
    for (const std::string& member : members)
      model.Join(room, member);
  }

  // maxWindows defaults to the probe's own default, and now reads the virtual clock, so the
  // probe's time bounds run on simulated time.
  ProbeResult Probe(bool mask = false, int maxWindows = ProbeOptions{}.maxWindows) {
    ProbeOptions options;
    options.mask = mask;
    options.maxWindows = maxWindows;
    options.now = [this] { return clock.Now(); };
    return RunProbe(desktop, options);
  }
};

// A timed script: members speak, the user says program commands (.x, .unx, .imx, .imsoff), one
// member joins and another leaves, and it ends at 60.
constexpr std::string_view kScenario = R"(1 ok
4 say Bobby hey
6 say Bob22 .x bob
20 say Bob22 .unx bobby
26 say Bob22 .imx rob
28 say Bob22 .imsoff
30 join Newbie
32 say Bob22 .x zo
40 leave jimbob
41 say Bob22 .x six
60 end
)";

// The same scenario runs in two rooms: one built from members and options directly, and one
// replayed from the reparsed probe snapshot. The two transcripts must be identical.
TEST(ProbeReplay, ASnapshotPlaysTheSameTranscriptAsTheStandInItCameFrom) {
  struct Case {
    std::vector<std::string> members;
    practice::ClientOptions options;
  };
  practice::ClientOptions otherWays;
  otherWays.lineEnd = practice::ConversationLineEnd::kLf;
  otherWays.highRecords = true;
  const std::vector<Case> cases = {
      {{"Bobby", "jimbob", "Rob"}, {}},
      // Blanks, a letter of the code page beyond ASCII, a name filling all 16 bytes, a name
      // standing twice.
      {{"Bobby", "Jo Ann", "Zoë", "SixteenCharsLong", "jimbob", "Rob", "Bobby"}, {}},
      // A client that ends its lines with LF alone and keeps its records past 2 GiB: the
      // snapshot shows both, and the replay does the same.
      {{"Bobby", "jimbob", "Rob"}, otherWays},
  };
  for (const auto& [members, options] : cases) {
    StandIn standIn(members, options);
    // An earlier line holding a tab, plus one said by the user, gives the snapshot conversation
    // text to carry.
    standIn.client.model().Say(standIn.room, "Rob", "earlier line\twith a tab");
    standIn.client.model().UserSays(standIn.room, "hello all");
    const ProbeResult probed = standIn.Probe();
    EXPECT_TRUE(Contains(probed.report, "verdict: the program can work with this client"))
        << probed.report;

    RoomSettings original;
    original.members = members;
    original.conversation = options;
    // replayed holds only the snapshot, so any difference between the transcripts comes from
    // something the snapshot did not keep.
    RoomSettings replayed;
    replayed.client = Reparsed(probed.snapshot);
    const std::string expected = Transcript(kScenario, original);
    // The scenario does something, so that two silent runs cannot pass.
    ASSERT_TRUE(Contains(expected, "* Bobby is now ignored")) << expected;
    ASSERT_TRUE(Contains(expected, "instant messages turned off")) << expected;
    EXPECT_EQ(Transcript(kScenario, replayed), expected);
  }
}

// Probing a desktop replayed from a snapshot must give back the same snapshot file byte for byte,
// so probe followed by replay is a fixed point.
TEST(ProbeReplay, ReplayingASnapshotAndProbingItAgainGivesItBack) {
  // A client of other ways (LF line ends, records past 2 GiB), so that the replay must keep them.
  practice::ClientOptions otherWays;
  otherWays.lineEnd = practice::ConversationLineEnd::kLf;
  otherWays.highRecords = true;
  StandIn standIn({"Bobby", "Zoë", "SixteenCharsLong"}, otherWays);
  standIn.client.model().Say(standIn.room, "Zoë", "first\r\nline");
  standIn.client.model().Say(standIn.room, "Bobby", "second");
  // An open member window and a half-typed draft are part of the state the snapshot must carry;
  // the two checks after the second probe confirm it.
  standIn.client.model().OpenMemberWindow(standIn.room, "Bobby");
  standIn.client.model().TypeDraft(standIn.room, "half typed");
  const ProbeResult first = standIn.Probe();

  // A fresh clock and desktop, so the second probe sees only what ReplaySnapshot built from the
  // file.
  sim::VirtualClock clock;
  sim::SimDesktop desktop(clock);
  const practice::ReplayedClient replayed =
      practice::ReplaySnapshot(desktop, clock, Reparsed(first.snapshot));
  ProbeOptions options;
  options.now = [&] { return clock.Now(); };
  const ProbeResult second = RunProbe(desktop, options);
  EXPECT_EQ(SnapshotFile(second), SnapshotFile(first));
  EXPECT_TRUE(Contains(first.report, "member window: open")) << first.report;
  EXPECT_TRUE(Contains(SnapshotFile(first), "\"half typed\""));

  // What is said from now on ends its lines as the captured client did.
  replayed.client->model().Say(replayed.room, "Bobby", "third");
  // The expected text joins lines with LF alone, as the kLf client does, and shows the \r\n inside
  // Zoë's line gone.
  EXPECT_EQ(replayed.client->model().ConversationText(replayed.room),
            "Zoë:\tfirstline\nBobby:\tsecond\nBobby:\tthird");
}

// Masks the snapshot and checks that no original name or text appears in the file, either as text
// or as lowercase hex of its code-page bytes. It then checks that masking kept every length, gave
// each name one placeholder, and left a client the program still works with.
TEST(ProbeMask, AMaskedSnapshotHoldsNoneOfTheNamesOrTexts) {
  const std::vector<std::string> names = {"Bob22", "Bobby", "jimbob",
                                          "Rob",   "Zoë Q", "xyzzy16charsname"};
  StandIn standIn({"Bobby", "jimbob", "Rob", "Zoë Q", "xyzzy16charsname"});
  practice::ClientModel& model = standIn.client.model();
  const std::vector<std::string> texts = {"meet me at the harbour", "Rob: not a speaker",
                                          "secret plans"};
  model.Say(standIn.room, "Rob", texts[0]);
  model.Say(standIn.room, "jimbob", texts[1]);
  model.Say(standIn.room, "Rob", texts[0]);
  model.TypeDraft(standIn.room, texts[2]);
  model.OpenMemberWindow(standIn.room, "jimbob");
  model.Say(standIn.room, "Outsider", "hi");  // a speaker who is not in the list
  // The last keyword stays in the keyword box, naming somebody from elsewhere.
  WindowHandle keywordBox = standIn.desktop.FindWindow("AOL Frame25", std::nullopt);
  for (const char* cls : {"AOL Toolbar", "_AOL_Toolbar", "_AOL_Combobox", "Edit"})
    keywordBox = standIn.desktop.FindWindowEx(keywordBox, 0, cls, std::nullopt);
  ASSERT_NE(keywordBox, 0u);
  // The caption names Zed, who is not in the room, and that name must be masked too.
  standIn.desktop.SetCaption(keywordBox, "aol://9293:$IM_OFF, Zed");

  const ProbeResult masked = standIn.Probe(/*mask=*/true);
  const std::string file = SnapshotFile(masked);
  std::vector<std::string> originals = names;
  originals.insert(originals.end(), texts.begin(), texts.end());
  originals.push_back("Outsider");
  originals.push_back("Zed");
  // Lobby, the room's caption, counts among the originals as well.
  originals.push_back("Lobby");
  for (const std::string& original : originals) {
    EXPECT_FALSE(Contains(file, original)) << original << " in\n" << file;
    // Builds the lowercase hex of the name's code-page bytes, high nibble first; "Rob", for
    // example, becomes 526f62.
    std::string hex;
    for (const char c : text::Utf8ToCp1252(original)) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      hex += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    EXPECT_FALSE(Contains(file, hex)) << original << " as bytes in\n" << file;
  }

  // Lengths kept; the same name gets the same placeholder wherever it stands.
  const ProbeResult plain = standIn.Probe();
  ASSERT_EQ(masked.snapshot.entries.size(), plain.snapshot.entries.size());
  std::map<std::string, std::string> given;
  for (std::size_t i = 0; i < plain.snapshot.entries.size(); ++i) {
    const std::string& name = plain.snapshot.entries[i].name;
    const std::string& placeholder = masked.snapshot.entries[i].name;
    EXPECT_EQ(text::CharacterCount(placeholder), text::CharacterCount(name));
    // The offset of the first zero byte in the raw name bytes; equal offsets mean the masked name
    // ends where the original did. Every entry must have nameBytes.
    const auto terminator = [](const CapturedEntry& entry) {
      return std::ranges::find(*entry.nameBytes, std::uint8_t{0}) - entry.nameBytes->begin();
    };
    EXPECT_EQ(terminator(masked.snapshot.entries[i]), terminator(plain.snapshot.entries[i]));
    // Maps each original name to its placeholder, and the three checks below look the placeholders
    // up here.
    given[name] = placeholder;
  }
  for (std::size_t i = 0; i < plain.snapshot.windows.size(); ++i) {
    const CapturedWindow& before = plain.snapshot.windows[i];
    const CapturedWindow& after = masked.snapshot.windows[i];
    EXPECT_EQ(text::CharacterCount(after.caption), text::CharacterCount(before.caption));
    // Captions are compared in characters and texts in code-page bytes, and only where the
    // unmasked window has a text.
    if (before.text) {
      EXPECT_EQ(text::Utf8ToCp1252(*after.text).size(), text::Utf8ToCp1252(*before.text).size());
    }
  }
  // The placeholders must stand where the originals stood: in the welcome caption, in the member
  // window's caption, and before the escaped tab of a speaker's line.
  EXPECT_TRUE(Contains(file, "\"Welcome, " + given["Bob22"] + "!\""));
  EXPECT_TRUE(Contains(file, "\"AOL Child\" \"" + given["jimbob"] + "\""));
  EXPECT_TRUE(Contains(file, given["Rob"] + ":\\t"));

  // Masked, the client still works for the program as the original did, under the new names.
  RoomSettings replay;
  replay.client = Reparsed(masked.snapshot);
  EXPECT_TRUE(Contains(practice::ProbePracticeClient(replay, false).report,
                       "verdict: the program can work with this client"));
  // Said at once (pasted), so after the room's young spell, when no witness is needed.
  const std::string script = "1 ok\n6 say " + given["Bob22"] + " .x " + given["jimbob"] + "\n";
  EXPECT_TRUE(Contains(Transcript(script + "13 end\n", replay),
                       "* " + given["jimbob"] + " is now ignored"));
}

// --- The committed snapshots ---

std::string ReadFixture(const std::string& name) {
  // STORMCREST_SNAPSHOT_FIXTURES names the fixture directory. Reading in binary keeps line ends as
  // committed, and a missing file gives an empty string, which Fixture flags.
  std::ifstream file(std::string(STORMCREST_SNAPSHOT_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

Snapshot Fixture(const std::string& name) {
  const std::string source = ReadFixture(name);
  EXPECT_FALSE(source.empty()) << name;
  ParsedSnapshot parsed = ParseSnapshot(source);
  // gtest evaluates the streamed message only when the expectation fails, so error is dereferenced
  // only when it is set.
  EXPECT_FALSE(parsed.error) << name << ":" << parsed.error->line << ": " << parsed.error->message;
  return std::move(parsed.snapshot);
}

// A short script with one ignore and one instant-message command, enough to show which abilities a
// broken client keeps.
constexpr std::string_view kBrokenScenario = R"(1 ok
4 say Bobby hey
6 say Bob22 .x bob
20 say Bob22 .imx rob
30 end
)";

// For each committed fixture, the probe's replay must reproduce the file exactly and name the
// expected broken step, and the short scenario shows whether the program speaks, takes commands
// and reaches the keyword box.
TEST(ProbeFixtures, EachBrokenTreeNamesItsStepAndPlaysTheProgramsSilence) {
  struct Case {
    std::string file;
    std::string report;    // the broken step, as the report names it
    bool programSpeaks;    // its load lines reach the room
    bool takesCommands;    // ".x bob" ignores Bobby and jimbob
    bool instantMessages;  // ".imx rob" reaches the keyword box
  };
  const std::vector<Case> cases = {
      {"standin.txt", "verdict: the program can work with this client", true, true, true},
      // Its user is a placeholder: Bob22's lines are somebody else's.
      {"standin-masked.txt", "verdict: the program can work with this client", true, false, false},
      {"broken-room-without-static.txt",
       "chat room: no document window has all of RICHCNTL, _AOL_Listbox, _AOL_Icon, "
       "_AOL_Static; closest: window 10 \"Lobby\" lacks _AOL_Static",
       false, false, false},
      {"broken-no-mdiclient.txt",
       "chat room: the frame (window 1 \"America Online\") has no direct \"MDIClient\" child",
       false, false, false},
      {"broken-welcome-lower-case.txt",
       "user's name: none: no document window's caption begins with \"Welcome, \"; near miss: "
       "window 19 \"welcome, Bob22!\"",
       true, false, false},
      {"broken-keyword-no-combobox.txt",
       "keyword box: window 3 \"\" (\"_AOL_Toolbar\") has no direct \"_AOL_Combobox\" child", true,
       true, false},
      {"broken-room-without-input.txt", "input box: the room has no second RICHCNTL", false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RoomSettings settings;
    settings.client = Fixture(c.file);
    // The report at the top of the file is what the probe sees in the file's replay: the
    // fixtures and the probe keep step.
    const ProbeResult probed = practice::ProbePracticeClient(settings, false);
    EXPECT_EQ(SnapshotFile(probed), ReadFixture(c.file));
    EXPECT_TRUE(Contains(probed.report, c.report)) << probed.report;

    const std::string transcript = Transcript(kBrokenScenario, settings);
    // Either of two markers of the program's load lines counts as the program speaking.
    EXPECT_EQ(Contains(transcript, "Stormcrest² by Qorvane") ||
                  Contains(transcript, "<FONT COLOR=#0000FF>¯"),
              c.programSpeaks)
        << transcript;
    EXPECT_EQ(Contains(transcript, "* Bobby is now ignored") &&
                  Contains(transcript, "* jimbob is now ignored"),
              c.takesCommands)
        << transcript;
    // The doubled blank before rob is part of the expected keyword text.
    EXPECT_EQ(Contains(transcript, "* keyword \"aol://9293:$IM_OFF,  rob"), c.instantMessages)
        << transcript;
  }
}

// --- The verdict ---

std::string VerdictOf(const std::string& report) {
  // Cuts from "verdict: " to the end of that line. With no newline after it, find gives npos and
  // substr takes the rest, and with no verdict at all it returns an empty string.
  const std::size_t at = report.find("verdict: ");
  return at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at);
}

// The first window of the class under `parent`, depth first.
WindowHandle FindUnder(const sim::SimDesktop& desktop, WindowHandle parent, std::string_view cls) {
  // Returns 0 when no such class is found; the tests pass 0 as parent to search from the top.
  for (const WindowHandle child : desktop.Children(parent)) {
    if (desktop.ClassName(child) == cls)
      return child;
    if (const WindowHandle found = FindUnder(desktop, child, cls))
      return found;
  }
  return 0;
}

// "Can work" only where the client's process was opened and every member's name was read;
// otherwise the verdict names what failed and what the user can do.
TEST(ProbeVerdict, EachFailureOfTheMemberListIsNamedWithWhatToDo) {
  // spoil changes the StandIn before probing, and an empty function means no change.
  struct Case {
    std::string what;
    practice::ClientOptions options;
    std::function<void(StandIn&)> spoil;
    std::string verdict;  // the whole line
  };
  const auto noKeywordBox = [](StandIn& s) {
    s.desktop.DestroyWindow(FindUnder(s.desktop, 0, "_AOL_Combobox"));
  };
  // Reads the 4-byte pointer at offset 24 of entry record 1, which is Bobby's, then makes any read
  // at that pointer plus 6 fail, so only Bobby's row is hit.
  const auto bobbysNameUnreadable = [](StandIn& s) {
    std::array<std::byte, 4> address{};
    {
      ProcessHandle process =
          s.desktop.OpenProcess(access::kProcessVmRead, false, s.client.process());
      s.desktop.ReadProcessMemory(process, s.client.model().EntryRecordAddress(s.room, 1) + 24,
                                  address, nullptr);
    }
    RemoteAddress name = 0;
    // b-- > 0 runs b through 3, 2, 1, 0, shifting the highest byte in first, so bytes 01 02 03 04
    // give 0x04030201.
    for (std::size_t b = 4; b-- > 0;)
      name = (name << 8) | std::to_integer<RemoteAddress>(address[b]);
    s.desktop.SetReadFault([name](ProcessId, RemoteAddress at) { return at == name + 6; });
  };
  practice::ClientOptions unreadable;
  unreadable.unreadableNames = true;
  // Shared pieces of the expected verdict lines, joined with the middle part of each case.
  const std::string namesUnreadable =
      "member names cannot be read from the client's memory: .x and .unx find nobody; chat "
      "works, ";
  const std::string otherBuild =
      "What to do: try the other build (the -win32 or the -win64 zip), and share the snapshot "
      "(stormcrest-probe.exe --mask)";
  const std::vector<Case> cases = {
      {"a client as the stand-in is", {}, {}, "verdict: the program can work with this client"},
      {"the process cannot be opened",
       {},
       [](StandIn& s) { s.desktop.SetOpenFault([](ProcessId) { return true; }); },
       "verdict: the client's process cannot be opened for reading: .x and .unx find nobody; "
       "chat works, and so do instant messages. What to do: start stormcrest.exe (and this "
       "probe) with at least the client's rights: simplest, both normally"},
      {"one name unreadable",
       {},
       bobbysNameUnreadable,
       "verdict: 1 of 4 member names cannot be read from the client's memory: .x and .unx never "
       "find those members; chat works, and so do instant messages. " +
           otherBuild},
      {"no name readable (the stand-in's switch)",
       unreadable,
       {},
       "verdict: 4 of 4 " + namesUnreadable + "and so do instant messages. " + otherBuild},
      {"no name readable, and no keyword box", unreadable, noKeywordBox,
       "verdict: 4 of 4 " + namesUnreadable + "instant messages do not (no keyword box). " +
           otherBuild},
      {"the list lists nobody",
       {},
       [](StandIn& s) {
         // Removes every entry, the user's too, so the list answers 0. An ASSERT failure here
         // returns only from the lambda.
         for (const char* name : {"Bobby", "jimbob", "Rob", "Bob22"})
           ASSERT_TRUE(s.client.model().Leave(s.room, name));
       },
       "verdict: the room's member list answers 0 entries (a room lists you at least): .x and "
       ".unx find nobody; chat works, and so do instant messages. What to do: share the snapshot "
       "(stormcrest-probe.exe --mask)"},
  };
  // The list found by the locator but cut from the walk (a client with more windows than the walk
  // takes, the list among the last): nothing of it is read.
  {
    // The first probe learns the member list's index in the walk, and a second probe with a window
    // limit below that index leaves the list unread. ASSERT_GT keeps that limit at least 1.
    StandIn standIn({"Bobby", "jimbob", "Rob"});
    const int list = standIn.Probe().snapshot.memberList;
    ASSERT_GT(list, 1);
    const ProbeResult cut = standIn.Probe(false, list - 1);
    EXPECT_EQ(VerdictOf(cut.report),
              "verdict: the room's member list cannot be read (it did not answer, or lies outside "
              "the windows walked): .x and .unx find nobody; chat works, and so do instant "
              "messages. What to do: share the snapshot (stormcrest-probe.exe --mask)")
        << cut.report;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh StandIn with its own options, spoiled before the single probe.
    StandIn standIn({"Bobby", "jimbob", "Rob"}, c.options);
    if (c.spoil)
      c.spoil(standIn);
    const ProbeResult probed = standIn.Probe();
    EXPECT_EQ(VerdictOf(probed.report), c.verdict) << probed.report;
  }
}

// The stand-in's switch both ways: with its names unreadable the program's ".x" finds nobody,
// and nothing else of the client changes.
TEST(ProbeVerdict, UnreadableNamesStopTheIgnoresAndNothingElse) {
  // The room is built from members rather than a snapshot, and only unreadableNames flips. The
  // keyword line must appear both ways, while the ignore appears only with readable names.
  for (const bool unreadableNames : {false, true}) {
    SCOPED_TRACE(unreadableNames);
    RoomSettings settings;
    settings.members = {"Bobby", "jimbob", "Rob"};
    settings.conversation.unreadableNames = unreadableNames;
    const std::string transcript = Transcript(kBrokenScenario, settings);
    EXPECT_EQ(Contains(transcript, "* Bobby is now ignored"), !unreadableNames) << transcript;
    EXPECT_TRUE(Contains(transcript, "* keyword \"aol://9293:$IM_OFF,  rob")) << transcript;
  }
}

// --- Clients that misbehave ---

// A hand-made client frame on the desktop, with windows made by the test.
struct Desk {
  sim::VirtualClock clock;
  sim::SimDesktop desktop{clock};
  // Created with the Desk, so every window Make creates belongs to this one process.
  ProcessId process = desktop.CreateProcess("waol.exe");

  WindowHandle Make(WindowHandle parent, std::string_view cls, std::string_view caption = "",
                    sim::WindowProc proc = {}) {
    return desktop.CreateWindow(process, parent, cls, caption, std::move(proc));
  }

  ProbeResult Probe(ProbeOptions options = {}) {
    options.now = [this] { return clock.Now(); };
    return RunProbe(desktop, options);
  }
};

// A chain of 40 nested children goes past the 10 levels the report names, and 6000 icons under one
// toolbar go past the 1000-window limit. Since no window holds the room's children, the verdict
// finds no chat room.
TEST(ProbeLimits, HugeAndDeepTreesAreCutAndSaySo) {
  Desk desk;
  const WindowHandle frame = desk.Make(0, "AOL Frame25", "America Online");
  WindowHandle deep = desk.Make(frame, "MDIClient");
  for (int level = 0; level < 40; ++level)
    deep = desk.Make(deep, "AOL Child", "level");
  const WindowHandle wide = desk.Make(frame, "_AOL_Toolbar");
  for (int i = 0; i < 6000; ++i)
    desk.Make(wide, "_AOL_Icon");

  ProbeOptions options;
  options.maxWindows = 1000;
  const ProbeResult probed = desk.Probe(options);
  EXPECT_EQ(probed.snapshot.windows.size(), 1000u);
  EXPECT_TRUE(Contains(probed.report, "deeper than 10 levels")) << probed.report;
  EXPECT_TRUE(Contains(probed.report, "the walk stopped at 1000 windows")) << probed.report;
  EXPECT_TRUE(Contains(probed.report, "verdict: the program finds no chat room"));
}

// A desktop whose window lists misbehave while the probe walks them.
class ShiftyDesktop : public sim::SimDesktop {
 public:
  using SimDesktop::SimDesktop;
  WindowHandle vanishAfterVisit = 0;  // destroyed once its next sibling is asked for
  WindowHandle loopsBackTo = 0;       // the child after the last child of its parent is this
  WindowHandle loopParent = 0;

  // On the step past vanishAfterVisit, destroys that window first, so the base call is asked for
  // the sibling of a window that is gone. This happens once, because the field is then reset.
  WindowHandle FindWindowEx(WindowHandle parent, WindowHandle childAfter,
                            std::optional<std::string_view> className,
                            std::optional<std::string_view> caption) override {
    if (childAfter != 0 && childAfter == vanishAfterVisit) {
      DestroyWindow(childAfter);
      vanishAfterVisit = 0;
    }
    const WindowHandle found = SimDesktop::FindWindowEx(parent, childAfter, className, caption);
    // When an unfiltered walk of loopParent's children runs off the end, returns loopsBackTo
    // instead of 0, so the list circles back to a window already seen. Searches by class are left
    // alone.
    if (found == 0 && parent == loopParent && childAfter != 0 && !className)
      return loopsBackTo;
    return found;
  }
};

TEST(ProbeLimits, WindowsThatVanishOrComeRoundAgainEndTheWalkThere) {
  sim::VirtualClock clock;
  ShiftyDesktop desktop(clock);
  const ProcessId process = desktop.CreateProcess("waol.exe");
  const WindowHandle frame = desktop.CreateWindow(process, 0, "AOL Frame25", "America Online");
  const WindowHandle toolbar = desktop.CreateWindow(process, frame, "AOL Toolbar", "");
  const WindowHandle first = desktop.CreateWindow(process, toolbar, "_AOL_Icon", "");
  desktop.CreateWindow(process, toolbar, "_AOL_Icon", "");
  const WindowHandle mdi = desktop.CreateWindow(process, frame, "MDIClient", "");
  desktop.CreateWindow(process, mdi, "AOL Child", "a");
  desktop.vanishAfterVisit = first;
  desktop.loopParent = mdi;
  // The MDI client's child list circles back to the frame, the first window of the walk.
  desktop.loopsBackTo = frame;

  ProbeOptions options;
  options.now = [&] { return clock.Now(); };
  const ProbeResult probed = RunProbe(desktop, options);
  EXPECT_TRUE(Contains(probed.report, "a child went during the walk")) << probed.report;
  EXPECT_TRUE(Contains(probed.report, "came round to a window already seen")) << probed.report;
}

TEST(ProbeLimits, UnreadableRecordsShowAsSuchAndReplayAsUnreadable) {
  StandIn standIn({"Bobby", "jimbob", "Rob"});
  practice::ClientModel& model = standIn.client.model();
  // Entries 1 and 3 are Bobby's and Rob's records.
  const RemoteAddress bobbyEntry = model.EntryRecordAddress(standIn.room, 1);
  const RemoteAddress robEntry = model.EntryRecordAddress(standIn.room, 3);
  // Bobby's entry reads, his name does not; Rob's entry does not read at all.
  std::array<std::byte, 4> address{};
  {
    ProcessHandle process =
        standIn.desktop.OpenProcess(access::kProcessVmRead, false, standIn.client.process());
    standIn.desktop.ReadProcessMemory(process, bobbyEntry + 24, address, nullptr);
  }
  RemoteAddress bobbyName = 0;
  for (std::size_t b = 4; b-- > 0;)
    bobbyName = (bobbyName << 8) | std::to_integer<RemoteAddress>(address[b]);
  // The lambda captures bobbyName and robEntry by reference, and both live in this scope for as
  // long as standIn does.
  standIn.desktop.SetReadFault(
      [&](ProcessId, RemoteAddress at) { return at == bobbyName + 6 || at == robEntry + 24; });

  const ProbeResult probed = standIn.Probe();
  // Bobby's row shows only its name read failing, while Rob's shows the entry read failing as
  // well.
  EXPECT_TRUE(Contains(probed.report, "P+6=unreadable name \"\"")) << probed.report;
  EXPECT_TRUE(Contains(probed.report, "P=unreadable P+6=unreadable name \"\"")) << probed.report;

  RoomSettings replay;
  replay.client = Reparsed(probed.snapshot);
  const std::string again = practice::ProbePracticeClient(replay, false).report;
  // Keeps only the indented name rows, from "P+6=" onward, so the replay's rows can be compared
  // with the original's.
  const auto rows = [](const std::string& report) {
    std::string out;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("  ") && Contains(line, "name "))
        out += line.substr(line.find("P+6=")) + "\n";
    }
    return out;
  };
  EXPECT_EQ(rows(again), rows(probed.report));
}

TEST(ProbeLimits, AClientThatAnswersSlowlyIsAskedNoMoreAndTheProbeEndsInItsTime) {
  Desk desk;
  const WindowHandle frame = desk.Make(0, "AOL Frame25", "America Online");
  const WindowHandle mdi = desk.Make(frame, "MDIClient");
  const WindowHandle room = desk.Make(mdi, "AOL Child", "Lobby");
  desk.Make(room, "RICHCNTL");
  desk.Make(room, "RICHCNTL");
  // Every question to the member list takes the whole bound of one message.
  int asked = 0;
  // Each message to the list box advances the clock by a full kSendMessage bound. A count request
  // answers 30000, and any other message gets the same nonzero value.
  desk.Make(room, "_AOL_Listbox", "",
            [&](WindowHandle, const sim::SimMessage& message) -> std::optional<LResult> {
              ++asked;
              desk.clock.AdvanceTo(desk.clock.Now() + bounds::kSendMessage);
              return message.message == lb::kGetCount ? 30000 : 0x1000;
            });
  desk.Make(room, "_AOL_Icon");
  desk.Make(room, "_AOL_Static");

  const Instant start = desk.clock.Now();
  const ProbeResult probed = desk.Probe();
  // The probe may overrun kProbeRun by at most the one send still in flight.
  EXPECT_LE(desk.clock.Now() - start, bounds::kProbeRun + bounds::kSendMessage);
  EXPECT_LE(asked, 1);
  EXPECT_TRUE(Contains(probed.report, "the client stopped answering")) << probed.report;
  // The room is still found as window 3, counting the frame as 1 and the MDI client as 2, even
  // though its list stopped answering.
  EXPECT_TRUE(Contains(probed.report, "chat room: window 3 \"Lobby\"")) << probed.report;
}

}  // namespace
}  // namespace stormcrest::probe
