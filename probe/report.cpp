// The probe's short report: what each of the program's locators finds in the snapshot's client,
// or the step where it breaks, with the member list's records and the conversation's last lines.
#include <algorithm>
#include <optional>

#include "client/room.h"
#include "client/window_locators.h"
#include "probe/probe.h"

namespace stormcrest::probe {
namespace {

// The separator goes only where out is already non-empty: {"a", "b"} gives "a, b", an empty list
// gives "", and {"", "b"} gives "b".
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty())
      out += separator;
    out += item;
  }
  return out;
}

// Builds the report line by line in out_. ChatRoom, UserName and KeywordBox leave in
// chatRoomBroken_, userBroken_ and keywordBroken_ why their locator broke, and Verdict reads them.
// It keeps references to the snapshot and findings, so both must outlive it.
class Reporter {
 public:
  Reporter(const Snapshot& snapshot, const Findings& findings)
      : snapshot_(snapshot), findings_(findings) {}

  // The sections run in a fixed order, and Verdict comes last because it depends on the strings
  // the earlier sections set.
  std::string Render() {
    Line("Stormcrest² client probe (snapshot format " + std::to_string(kSnapshotVersion) + ")");
    Line("windows walked: " + std::to_string(snapshot_.windows.size()) + " under " +
         std::to_string(findings_.frames) + " \"AOL Frame25\" and " +
         std::to_string(findings_.errorBoxes) + " \"America Online\" error box(es)");
    ChatRoom();
    UserName();
    MemberList();
    Conversation();
    KeywordBox();
    MemberWindow();
    ImWindow();
    if (!snapshot_.notes.empty()) {
      Line("notes:");
      for (const std::string& note : snapshot_.notes)
        Line("  " + note);
    }
    Verdict();
    return out_;
  }

 private:
  void Line(const std::string& line) { out_ += line + "\n"; }

  // kOutside is checked first because it never matches a captured window; an id not in the
  // snapshot, such as 0, prints only its number, and a found window adds its quoted caption.
  std::string Window(int id) const {
    if (id == kOutside)
      return "a window outside the walked tree";
    const CapturedWindow* window = snapshot_.Find(id);
    if (window == nullptr)
      return "window " + std::to_string(id);
    return "window " + std::to_string(id) + " " + QuoteString(window->caption);
  }

  // A found room leaves chatRoomBroken_ empty, which Verdict takes as the room working.
  void ChatRoom() {
    if (findings_.chatRoom != 0) {
      Line("chat room: " + Window(findings_.chatRoom) +
           " (has RICHCNTL, _AOL_Listbox, _AOL_Icon, _AOL_Static)");
      return;
    }
    chatRoomBroken_ = "chat room: " + WhyNoRoom();
    Line(chatRoomBroken_);
  }

  // Walks the locator's steps in order (frame, MDI client, document windows) and names the first
  // that failed. When closestRoom is not among documents, only its window is named, without a
  // missing list.
  std::string WhyNoRoom() const {
    if (findings_.frame == 0)
      return "no top-level \"AOL Frame25\" window (is the client running?)";
    if (findings_.mdiClient == 0)
      return "the frame (" + Window(findings_.frame) + ") has no direct \"MDIClient\" child";
    if (findings_.documents.empty())
      return "the MDI client has no \"AOL Child\" document window";
    std::string why =
        "no document window has all of RICHCNTL, _AOL_Listbox, _AOL_Icon, _AOL_Static";
    if (findings_.closestRoom != 0) {
      const auto closest = std::ranges::find_if(findings_.documents, [&](const DocumentWindow& d) {
        return d.id == findings_.closestRoom;
      });
      why += "; closest: " + Window(findings_.closestRoom);
      if (closest != findings_.documents.end())
        why += " lacks " + Join(closest->missing, ", ");
    } else {
      why += "; " + std::to_string(findings_.documents.size()) +
             " document window(s), none with more than one of them";
    }
    return why;
  }

  // welcome > 0 excludes kOutside, whose caption is not in the snapshot, so that case gets only
  // the short form. The name is the caption after kWelcomePrefix up to the first '!': a rest of
  // "xyz! more" gives "xyz"; with no '!', substr takes the whole rest.
  void UserName() {
    if (findings_.userNameFound && findings_.welcome > 0) {
      const std::string caption = snapshot_.Find(findings_.welcome)->caption;
      const std::string rest = caption.substr(client::kWelcomePrefix.size());
      std::string line = "user's name: " + QuoteString(rest.substr(0, rest.find('!'))) + " (from " +
                         Window(findings_.welcome) + ")";
      if (rest.find('!') == std::string::npos)
        line += "; the caption has no \"!\": the name runs to its end";
      Line(line);
    } else if (findings_.userNameFound) {
      Line("user's name: found, in " + Window(findings_.welcome));
    } else {
      // userBroken_ is set only on this branch, so Verdict blames the name only when it was not
      // found; near misses are listed only when no Welcome caption exists at all.
      std::string why = "user's name: none: ";
      if (findings_.mdiClient == 0) {
        why += "no MDI client to look in";
      } else if (findings_.welcome != 0) {
        why += "the Welcome caption " + Window(findings_.welcome) + " holds an empty name";
      } else {
        why += "no document window's caption begins with \"Welcome, \"";
        for (const int id : findings_.nearWelcome)
          why += "; near miss: " + Window(id);
      }
      userBroken_ = why;
      Line(why);
    }
  }

  // Each row prints an entry's raw fields (item data, record address and the bytes read near it)
  // so the point where a name stopped being readable is visible.
  void MemberList() {
    if (snapshot_.memberList == 0) {
      Line(findings_.chatRoom != 0 || findings_.closestRoom != 0
               ? "member list: not read (no _AOL_Listbox, or no answer)"
               : "member list: not read (no chat room)");
      return;
    }
    std::string line = "member list: " + Window(snapshot_.memberList) + ", " +
                       std::to_string(snapshot_.memberCount) + " entries";
    if (!findings_.processOpened)
      line += "; the client's process cannot be opened for reading: names read as empty";
    Line(line);
    for (const CapturedEntry& entry : snapshot_.entries) {
      std::string row = "  " + std::to_string(entry.index) + ": D=" + Hex32(entry.itemData);
      row += " P=" + (entry.nameRecord ? Hex32(*entry.nameRecord) : "unreadable");
      row += " P+6=";
      row += entry.nameBytes ? HexBytes(*entry.nameBytes) : "unreadable";
      row += " name " + QuoteString(entry.name);
      Line(row);
    }
  }

  // The printed text is split at CR LF only, like the count; a lone LF or CR stays inside its line
  // and shows as \n or \r through QuoteString. A text ending in CR LF prints no empty last line:
  // "a\r\nb" gives two lines, "a\r\n" one.
  void Conversation() {
    if (findings_.conversation == 0) {
      Line("conversation: no RICHCNTL to read");
      return;
    }
    if (!findings_.conversationRead) {
      Line("conversation: " + Window(findings_.conversation) + " did not answer");
      return;
    }
    Line("conversation: " + std::to_string(findings_.conversationLines) +
         " line(s); line ends: CR LF " + std::to_string(findings_.crLf) + ", lone LF " +
         std::to_string(findings_.loneLf) + ", lone CR " + std::to_string(findings_.loneCr) +
         (findings_.loneLf + findings_.loneCr > 0 ? " (the chat scanner splits lines at CR LF only)"
                                                  : ""));
    const CapturedWindow* window = snapshot_.Find(findings_.conversation);
    if (window != nullptr && window->text) {
      std::string_view text = *window->text;
      while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        Line("  " + QuoteString(text.substr(0, end)));
        if (end == std::string_view::npos)
          break;
        text.remove_prefix(end + 2);
      }
    }
    Line(findings_.inputBox != 0
             ? "input box: " + Window(findings_.inputBox) + " (the room's second RICHCNTL)"
             : "input box: the room has no second RICHCNTL: lines said go "
               "nowhere");
  }

  // keywordChain holds the ids found, one per step of kKeywordChainClasses, so a full chain has
  // five. With n ids found (1 to 4), the last found is step n-1 and the missing child is step n:
  // three found means the "_AOL_Toolbar" window lacks a direct "_AOL_Combobox" child.
  void KeywordBox() {
    const std::size_t found = findings_.keywordChain.size();
    if (found == std::size(kKeywordChainClasses)) {
      Line("keyword box: " + Window(findings_.keywordChain.back()) +
           " (AOL Frame25 > AOL Toolbar > _AOL_Toolbar > _AOL_Combobox > Edit)");
      return;
    }
    std::string why = "keyword box: ";
    if (found == 0) {
      why += "no frame";
    } else {
      why += Window(findings_.keywordChain.back()) + " (\"" +
             std::string(kKeywordChainClasses[found - 1]) + "\") has no direct \"" +
             std::string(kKeywordChainClasses[found]) + "\" child";
    }
    keywordBroken_ = why + "; instant messages cannot be sent";
    Line(keywordBroken_);
  }

  void MemberWindow() {
    if (findings_.memberWindow != 0) {
      Line("member window: open: " + Window(findings_.memberWindow) +
           " (an ignore would take this one at once)");
      return;
    }
    std::string line = "member window: none open";
    for (const DocumentWindow& candidate : findings_.memberCandidates) {
      line += "; " + Window(candidate.id) + " has an _AOL_Checkbox but lacks " +
              Join(candidate.missing, ", ");
    }
    Line(line);
  }

  // Three states: no window, a complete one, or one missing some of the classes the locator asks
  // for.
  void ImWindow() {
    if (findings_.imWindow == 0) {
      Line("IM window: none open");
    } else if (findings_.imMissing.empty()) {
      Line("IM window: open: " + Window(findings_.imWindow));
    } else {
      Line("IM window: " + Window(findings_.imWindow) + " lacks " +
           Join(findings_.imMissing, ", "));
    }
    if (findings_.errorBoxes > 0)
      Line("error box: " + std::to_string(findings_.errorBoxes) + " \"America Online\" box open");
  }

  // Why the ignore commands cannot have the members' names, what that does and what the user can
  // do; nullopt when every name was read. The commands match names read from the client's
  // memory: a name not read is a member they never find.
  struct NamesBroken {
    std::string why;
    std::string effect;
    std::string remedy;
  };
  static constexpr std::string_view kShare = "share the snapshot (stormcrest-probe.exe --mask)";

  // Checks in order: no list, a count of zero or less, a process that cannot be read, then too few
  // names. listed is capped at kMaxMemberListEntries so entries past the cap do not count as
  // unread; read counts non-empty names, so an empty name counts as unread. With 12 listed and 9
  // read: "3 of 12 member names cannot be read", and since some were read, the effect names only
  // those members.
  std::optional<NamesBroken> MemberNamesBroken() const {
    const std::string none = ".x and .unx find nobody";
    if (snapshot_.memberList == 0)
      return NamesBroken{
          "the room's member list cannot be read (it did not answer, or lies outside the windows "
          "walked)",
          none, std::string(kShare)};
    if (snapshot_.memberCount <= 0)
      return NamesBroken{"the room's member list answers " + std::to_string(snapshot_.memberCount) +
                             " entries (a room lists you at least)",
                         none, std::string(kShare)};
    if (!findings_.processOpened)
      return NamesBroken{"the client's process cannot be opened for reading", none,
                         "start stormcrest.exe (and this probe) with at least the client's "
                         "rights: simplest, both normally"};
    const auto listed =
        std::min<std::int64_t>(snapshot_.memberCount, client::kMaxMemberListEntries);
    const auto read = std::ranges::count_if(
        snapshot_.entries, [](const CapturedEntry& entry) { return !entry.name.empty(); });
    if (read >= listed)
      return std::nullopt;
    return NamesBroken{
        std::to_string(listed - read) + " of " + std::to_string(listed) +
            " member names cannot be read from the client's memory",
        read > 0 ? ".x and .unx never find those members" : none,
        "try the other build (the -win32 or the -win64 zip), and " + std::string(kShare)};
  }

  // The first matching case wins, so exactly one verdict line is written; the checks run from what
  // stops the program entirely to what disables only some commands.
  void Verdict() {
    if (!chatRoomBroken_.empty()) {
      Line(
          "verdict: the program finds no chat room: it says nothing in the room and takes no "
          "command");
    } else if (!userBroken_.empty()) {
      Line(
          "verdict: the program finds no user's name: it takes no command (every line is "
          "somebody else's) and its announcements name nobody");
    } else if (findings_.inputBox == 0) {
      Line(
          "verdict: the program finds the room but no input box: nothing it says reaches the "
          "room");
    } else if (findings_.clientStoppedAnswering) {
      Line("verdict: the client stopped answering; look again when it is not busy");
    } else if (const std::optional<NamesBroken> names = MemberNamesBroken()) {
      Line("verdict: " + names->why + ": " + names->effect + "; chat works, " +
           (keywordBroken_.empty() ? "and so do instant messages"
                                   : "instant messages do not (no keyword box)") +
           ". What to do: " + names->remedy);
    } else if (!keywordBroken_.empty()) {
      Line("verdict: chat and ignores work; .imx, .imunx, .imson and .imsoff do not");
    } else {
      Line("verdict: the program can work with this client");
    }
  }

  const Snapshot& snapshot_;
  const Findings& findings_;
  std::string out_;
  std::string chatRoomBroken_;
  std::string userBroken_;
  std::string keywordBroken_;
};

}  // namespace

// A temporary Reporter, so the references it keeps last only for this call.
std::string RenderReport(const Snapshot& snapshot, const Findings& findings) {
  return Reporter(snapshot, findings).Render();
}

// Each report line gets "# " so ParseSnapshot skips it as a comment; taking min with size handles
// a last line with no newline, and a report ending in a newline adds no empty "# " line: "a\nb"
// gives "# a\n# b\n".
std::string SnapshotFile(const ProbeResult& result) {
  std::string out;
  std::string_view report = result.report;
  while (!report.empty()) {
    const std::size_t end = std::min(report.find('\n'), report.size());
    out += "# " + std::string(report.substr(0, end)) + "\n";
    report.remove_prefix(std::min(end + 1, report.size()));
  }
  return out + WriteSnapshot(result.snapshot);
}

}  // namespace stormcrest::probe
