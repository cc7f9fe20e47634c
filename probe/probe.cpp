/*
 * Walks the client's top-level frames and error boxes into a numbered window tree, then runs the
 * program's own locators on the live desktop and records, by those numbers, what they find and
 * what each candidate window lacks. A window's number is its position in the snapshot plus one,
 * and a handle-to-number map built during the walk lets every finding name the windows. Only the
 * conversation, the input box and the member list are asked for more than class and caption. Every
 * question that waits for the client is timed, and one slow answer, or the run's time running out,
 * ends all later questions. RunProbe then masks the snapshot when asked and renders the report
 * from it.
 */
#include "probe/probe.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "client/ignore.h"
#include "client/room.h"
#include "client/window_locators.h"
#include "platform/bounds.h"
#include "platform/messages.h"

namespace stormcrest::probe {
namespace {

namespace wc = client::window_class;

// Captions are read up to this many bytes: enough for any the program reads, and a window that
// claims megabytes costs nothing.
constexpr int kMaxCaptionBytes = 4096;
// The conversation kept, from its end, at most.
constexpr std::size_t kMaxConversationBytes = 64 * 1024;
// Top-level frames and error boxes looked at, at most.
constexpr int kMaxTopLevel = 64;
// A question the client takes this long to answer counts as one it did not answer.
constexpr auto kSlowAnswer = bounds::kSendMessage / 2;

// Used once per run: Run moves the snapshot and findings out. Walk must come before Diagnose,
// because IdOf only knows the handles the walk recorded.
class Prober {
 public:
  // start_ reads the clock through options_, which is declared, and so initialised, before it.
  Prober(Desktop& desktop, const ProbeOptions& options)
      : desktop_(desktop), options_(options), start_(Now()) {}

  ProbeResult Run() {
    Walk();
    Diagnose();
    ProbeResult result;
    result.snapshot = std::move(snapshot_);
    result.findings = std::move(findings_);
    return result;
  }

 private:
  // Without a clock every instant is 0, so neither the run limit nor a slow answer is ever
  // detected.
  Instant Now() const { return options_.now ? options_.now() : Instant{0}; }

  // Whether the client may still be asked something that waits for its answer.
  bool MayAsk() {
    // Once stopped, asking stays stopped: every later Ask, AskText and entry read returns at once.
    if (findings_.clientStoppedAnswering)
      return false;
    if (Now() - start_ >= bounds::kProbeRun) {
      StopAsking("the probe's time (" + std::to_string(bounds::kProbeRun.count() / 1000) +
                 " s) ran out");
      return false;
    }
    return true;
  }

  // Only the first reason is kept, so the snapshot carries one such note.
  void StopAsking(const std::string& why) {
    if (findings_.clientStoppedAnswering)
      return;
    findings_.clientStoppedAnswering = true;
    snapshot_.notes.push_back("the client stopped answering (" + why +
                              "): what needed its answers is incomplete");
  }

  // A message sent to the client, timed: a slow answer ends all further questions.
  std::optional<LResult> Ask(WindowHandle window, std::uint32_t message, WParam wParam) {
    // The answer is judged after it arrives. A reply that came too slowly is thrown away even
    // though it came, and lParam is always 0.
    if (!MayAsk())
      return std::nullopt;
    const Instant before = Now();
    const LResult answer = desktop_.SendMessage(window, message, wParam, 0);
    if (Now() - before >= kSlowAnswer) {
      // The duration's count is divided by a million to print milliseconds.
      StopAsking("a message took " + std::to_string((Now() - before).count() / 1'000'000) + " ms");
      return std::nullopt;
    }
    return answer;
  }

  std::optional<std::string> AskText(WindowHandle window) {
    if (!MayAsk())
      return std::nullopt;
    const Instant before = Now();
    std::string text = desktop_.SendGetText(window);
    if (Now() - before >= kSlowAnswer) {
      StopAsking("reading a text took " + std::to_string((Now() - before).count() / 1'000'000) +
                 " ms");
      return std::nullopt;
    }
    return text;
  }

  // 0 for no handle, kOutside for a handle the walk never recorded (one beyond maxWindows, or one
  // that appeared later), otherwise its snapshot number.
  int IdOf(WindowHandle window) const {
    if (window == 0)
      return 0;
    const auto found = ids_.find(window);
    return found == ids_.end() ? kOutside : found->second;
  }

  // --- The walk ---

  void Walk() {
    // Top-level windows of a class, and optionally a caption, are listed by asking for the next
    // after the previous one. The list stops at 0, at kMaxTopLevel, or at a repeat.
    const auto topLevel = [&](std::string_view className, std::optional<std::string_view> caption) {
      std::vector<WindowHandle> found;
      for (WindowHandle window = desktop_.FindWindowEx(0, 0, className, caption);
           window != 0 && found.size() < kMaxTopLevel;
           window = desktop_.FindWindowEx(0, window, className, caption)) {
        // A handle seen twice would otherwise keep the loop going until the cap.
        if (std::ranges::find(found, window) != found.end())
          break;  // the list came round again
        found.push_back(window);
      }
      return found;
    };
    // The frames are walked first, so their windows get the lower numbers, and the error boxes
    // follow.
    const std::vector<WindowHandle> frames = topLevel(wc::kFrame, std::nullopt);
    findings_.frames = static_cast<int>(frames.size());
    for (const WindowHandle frame : frames)
      WalkWindow(frame, 0, 0);
    const std::vector<WindowHandle> boxes = topLevel(wc::kDialog, client::kErrorBoxCaption);
    findings_.errorBoxes = static_cast<int>(boxes.size());
    for (const WindowHandle box : boxes)
      WalkWindow(box, 0, 0);
  }

  void WalkWindow(WindowHandle window, int parentId, int depth) {
    // The limit is checked before anything is captured, and cut_ keeps it to one note; cut_ also
    // stops the sibling loops above.
    if (static_cast<int>(snapshot_.windows.size()) >= options_.maxWindows) {
      if (!cut_) {
        snapshot_.notes.push_back("the walk stopped at " + std::to_string(options_.maxWindows) +
                                  " windows: the rest of the tree is not in the snapshot");
        cut_ = true;
      }
      return;
    }
    CapturedWindow captured;
    // The number is taken from the size before the push. A window that turns out to be gone is not
    // pushed, so numbers stay equal to position plus one, which Captured relies on.
    captured.id = static_cast<int>(snapshot_.windows.size()) + 1;
    captured.parent = parentId;
    captured.className = desktop_.GetClassName(window);
    // A caption that reaches kMaxCaptionBytes is noted as cut, since a longer one would read the
    // same.
    captured.caption = desktop_.GetWindowText(window, kMaxCaptionBytes + 1);
    // An empty class name is taken to mean the window went away between the lookup and the read.
    if (captured.className.empty()) {
      snapshot_.notes.push_back("a window went during the walk (under window " +
                                std::to_string(parentId) + ")");
      return;
    }
    if (captured.caption.size() >= static_cast<std::size_t>(kMaxCaptionBytes)) {
      snapshot_.notes.push_back("window " + std::to_string(captured.id) + ": caption cut at " +
                                std::to_string(kMaxCaptionBytes) + " bytes");
    }
    const int id = captured.id;
    // The handle is recorded before its children are walked, so a child list that leads back to it
    // is caught below.
    ids_[window] = id;
    snapshot_.windows.push_back(std::move(captured));

    // The first child is looked up before the depth check, so the note appears only when there are
    // children left out.
    WindowHandle child = desktop_.FindWindowEx(window, 0, std::nullopt, std::nullopt);
    if (child != 0 && depth >= options_.maxDepth) {
      snapshot_.notes.push_back("window " + std::to_string(id) + ": deeper than " +
                                std::to_string(options_.maxDepth) +
                                " levels; its children are not walked");
      return;
    }
    while (child != 0 && !cut_) {
      if (ids_.contains(child)) {
        snapshot_.notes.push_back("window " + std::to_string(id) +
                                  ": its children came round to a window already seen; the walk "
                                  "of its children stopped there");
        return;
      }
      WalkWindow(child, id, depth + 1);
      // The next sibling is asked for relative to the child just walked. If that child has gone,
      // the answer is 0 and the siblings after it are lost, which the note records.
      const WindowHandle next = desktop_.FindWindowEx(window, child, std::nullopt, std::nullopt);
      if (next == 0 && desktop_.GetClassName(child).empty()) {
        snapshot_.notes.push_back("window " + std::to_string(id) +
                                  ": a child went during the walk; children after it may be "
                                  "missing");
      }
      child = next;
    }
  }

  // --- What the program's locators find ---

  void Diagnose() {
    // These lookups run on the live desktop, not on the snapshot; a window that appeared after the
    // walk shows as kOutside.
    const WindowHandle frame = desktop_.FindWindow(wc::kFrame, std::nullopt);
    findings_.frame = IdOf(frame);
    const WindowHandle mdiClient =
        frame != 0 ? client::FindChild(desktop_, frame, wc::kMdiClient) : 0;
    findings_.mdiClient = IdOf(mdiClient);

    // The document windows, with what each lacks of the chat room's four kinds of child.
    std::vector<WindowHandle> documents;
    if (mdiClient != 0) {
      // The document windows are listed like the top-level ones: capped at maxWindows, and stopped
      // at the first repeat.
      for (WindowHandle child = client::FindChild(desktop_, mdiClient, wc::kChild);
           child != 0 && documents.size() < static_cast<std::size_t>(options_.maxWindows);
           child = client::FindChild(desktop_, mdiClient, wc::kChild, child)) {
        if (std::ranges::find(documents, child) != documents.end())
          break;
        documents.push_back(child);
      }
    }
    WindowHandle closest = 0;
    // Five is more than the four kinds, so the first document always becomes the closest, and on a
    // tie the earlier one stays.
    std::size_t fewestMissing = 5;
    for (const WindowHandle document : documents) {
      DocumentWindow described{IdOf(document), {}};
      for (const std::string_view cls : {wc::kRichText, wc::kListbox, wc::kIcon, wc::kStatic}) {
        if (client::FindChild(desktop_, document, cls) == 0)
          described.missing.emplace_back(cls);
      }
      if (described.missing.size() < fewestMissing) {
        fewestMissing = described.missing.size();
        closest = document;
      }
      findings_.documents.push_back(std::move(described));

      // A caption that looks like the Welcome window's but is not one to the locator.
      const std::string caption = desktop_.GetWindowText(document, kMaxCaptionBytes + 1);
      // Only ASCII letters are folded, while the prefix test is exact, so "welcome, name!" in
      // lower case is reported as near-Welcome.
      const std::string lower = LowerAscii(caption);
      if (lower.find("welcome") != std::string::npos &&
          !caption.starts_with(client::kWelcomePrefix)) {
        findings_.nearWelcome.push_back(IdOf(document));
      }
    }

    // The program's own locators.
    const WindowHandle room = client::FindChatRoom(desktop_);
    findings_.chatRoom = IdOf(room);
    // The closest document is reported only when the locator found no room and that document has
    // at least one of the four kinds (fewer than four missing).
    if (room == 0 && fewestMissing < 4)
      findings_.closestRoom = IdOf(closest);
    const std::string user = client::UserScreenName(desktop_);
    findings_.userNameFound = !user.empty();
    for (const WindowHandle document : documents) {
      if (desktop_.GetWindowText(document, kMaxCaptionBytes + 1)
              .starts_with(client::kWelcomePrefix)) {
        findings_.welcome = IdOf(document);
        break;
      }
    }

    // Without a room found, the closest candidate is read instead, so the conversation and member
    // list can still be captured.
    const WindowHandle readFrom = room != 0 ? room : (findings_.closestRoom != 0 ? closest : 0);
    if (readFrom != 0) {
      ReadConversation(readFrom);
      ReadMemberList(readFrom);
    }

    // The keyword box chain.
    WindowHandle link = frame;
    // Entry 0 of kKeywordChainClasses stands for the frame itself; each step looks for a child of
    // the next class, and the chain stops at the first one missing.
    if (link != 0)
      findings_.keywordChain.push_back(IdOf(link));
    for (std::size_t step = 1; link != 0 && step < std::size(kKeywordChainClasses); ++step) {
      link = client::FindChild(desktop_, link, kKeywordChainClasses[step]);
      if (link != 0)
        findings_.keywordChain.push_back(IdOf(link));
    }

    findings_.memberWindow = IdOf(client::FindMemberWindow(desktop_));
    for (const WindowHandle document : documents) {
      if (client::FindChild(desktop_, document, wc::kCheckbox) == 0)
        continue;
      DocumentWindow described{IdOf(document), {}};
      for (const std::string_view cls : {wc::kStatic, wc::kGlyph}) {
        if (client::FindChild(desktop_, document, cls) == 0)
          described.missing.emplace_back(cls);
      }
      const WindowHandle icon = client::FindChild(desktop_, document, wc::kIcon);
      // The second icon is searched for after the first one, so one icon alone still counts as
      // missing.
      if (icon == 0 || client::FindChild(desktop_, document, wc::kIcon, icon) == 0)
        described.missing.emplace_back("a second _AOL_Icon");
      findings_.memberCandidates.push_back(std::move(described));
    }

    const WindowHandle im =
        mdiClient != 0 ? desktop_.FindWindowEx(mdiClient, 0, wc::kChild, client::kImWindowCaption)
                       : 0;
    findings_.imWindow = IdOf(im);
    if (im != 0) {
      if (client::FindChild(desktop_, im, wc::kRichText) == 0)
        findings_.imMissing.emplace_back(wc::kRichText);
      WindowHandle icon = 0;
      int icons = 0;
      // The icons are counted up to nine, stopping at the first that is not found.
      while (icons < 9 && (icon = client::FindChild(desktop_, im, wc::kIcon, icon)) != 0)
        ++icons;
      if (icons < 9)
        findings_.imMissing.push_back("a ninth _AOL_Icon (it has " + std::to_string(icons) + ")");
    }
  }

  static std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }

  // Only positive numbers index the snapshot, at position number minus one.
  CapturedWindow* Captured(WindowHandle window) {
    const int id = IdOf(window);
    if (id <= 0)
      return nullptr;
    return &snapshot_.windows[static_cast<std::size_t>(id - 1)];
  }

  void ReadConversation(WindowHandle room) {
    const WindowHandle conversation = client::FindChild(desktop_, room, wc::kRichText);
    // The input box is the second rich-text child, searched for after the conversation.
    const WindowHandle input =
        conversation != 0 ? client::FindChild(desktop_, room, wc::kRichText, conversation) : 0;
    findings_.conversation = IdOf(conversation);
    findings_.inputBox = IdOf(input);
    if (conversation != 0) {
      // The conversation counts as read only when its text came back in time; the snapshot keeps
      // only its tail.
      if (const std::optional<std::string> text = AskText(conversation)) {
        findings_.conversationRead = true;
        if (CapturedWindow* captured = Captured(conversation))
          captured->text = Tail(*text);
      }
    }
    if (input != 0) {
      if (const std::optional<std::string> text = AskText(input)) {
        if (CapturedWindow* captured = Captured(input))
          captured->text = *text;
      }
    }
  }

  // The conversation's last lines; counts its line ends on the way.
  std::string Tail(const std::string& text) {
    // Each line end adds the start of the next line, and CR LF counts once, as crLf.
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++findings_.crLf;
        lineStarts.push_back(i + 2);
        ++i;
      } else if (text[i] == '\n') {
        ++findings_.loneLf;
        lineStarts.push_back(i + 1);
      } else if (text[i] == '\r') {
        ++findings_.loneCr;
        lineStarts.push_back(i + 1);
      }
    }
    // The line count is the number of line ends plus one for non-empty text: "a\r\nb" gives 2, and
    // "a\n" also gives 2, the last line being empty.
    findings_.conversationLines = text.empty() ? 0 : lineStarts.size();
    std::size_t from = 0;
    // Keeps the last lastLines lines. With 10 line starts and lastLines 3, the text is kept from
    // lineStarts[7].
    if (lineStarts.size() > options_.lastLines)
      from = lineStarts[lineStarts.size() - options_.lastLines];
    // The byte cap comes second. The cut point then moves forward past any 10xxxxxx continuation
    // bytes.
    if (text.size() - from > kMaxConversationBytes) {
      from = text.size() - kMaxConversationBytes;
      // Not in the middle of a UTF-8 character.
      while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    }
    if (from > 0) {
      snapshot_.notes.push_back("the conversation is cut to its last lines (" +
                                std::to_string(text.size() - from) + " of " +
                                std::to_string(text.size()) + " bytes)");
    }
    return text.substr(from);
  }

  void ReadMemberList(WindowHandle room) {
    client::OpenedMemberList opened;
    opened.list = client::FindChild(desktop_, room, wc::kListbox);
    if (opened.list == 0)
      return;
    const int listId = IdOf(opened.list);
    if (listId <= 0)
      return;
    ProcessId owner = 0;
    desktop_.GetWindowThreadProcessId(opened.list, &owner);
    // The list's owner is opened for reading. Without that access the count is still asked for by
    // message; only the records are skipped.
    opened.process = desktop_.OpenProcess(access::kProcessVmRead | access::kStandardRightsRequired,
                                          /*inheritHandle=*/false, owner);
    findings_.processOpened = static_cast<bool>(opened.process);
    const std::optional<LResult> count = Ask(opened.list, lb::kGetCount, 0);
    if (!count)
      return;
    snapshot_.memberList = listId;
    snapshot_.memberCount = *count;
    if (!opened.process)
      return;
    // A negative count is clamped to 0 entries, and a count beyond kMaxMemberListEntries is cut to
    // it.
    opened.count =
        static_cast<std::int32_t>(std::clamp<LResult>(*count, 0, client::kMaxMemberListEntries));
    findings_.recordsRead = true;
    for (std::int32_t i = 0; i < opened.count; ++i) {
      const std::optional<LResult> itemData = Ask(opened.list, lb::kGetItemData, i);
      if (!itemData)
        break;
      CapturedEntry entry;
      entry.index = i;
      entry.itemData = static_cast<std::uint32_t>(*itemData);
      // The item data is taken as an address in the client. The four bytes at
      // kNameRecordAddressOffset are put together little-endian: bytes 78 56 34 12 give
      // 0x12345678.
      std::array<std::byte, 4> address{};
      if (desktop_.ReadProcessMemory(
              opened.process, RemoteAddress{entry.itemData} + client::kNameRecordAddressOffset,
              address, nullptr)) {
        std::uint32_t p = 0;
        for (std::size_t b = address.size(); b-- > 0;)
          p = (p << 8) | std::to_integer<std::uint32_t>(address[b]);
        entry.nameRecord = p;
        // The name field is read at kScreenNameOffset of that record and kept raw, beside the name
        // as the program decodes it.
        std::array<std::byte, kNameFieldBytes> name{};
        if (desktop_.ReadProcessMemory(opened.process, RemoteAddress{p} + client::kScreenNameOffset,
                                       name, nullptr)) {
          std::array<std::uint8_t, kNameFieldBytes> bytes{};
          for (std::size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = std::to_integer<std::uint8_t>(name[b]);
          entry.nameBytes = bytes;
        }
      }
      // As the program decodes it, through its own reader.
      if (!MayAsk())
        break;
      // ReadEntryName does not go through Ask, so it is timed here. An entry that answered slowly
      // is still kept before the reading stops.
      const Instant before = Now();
      entry.name = client::ReadEntryName(desktop_, opened, i);
      snapshot_.entries.push_back(std::move(entry));
      if (Now() - before >= kSlowAnswer) {
        StopAsking("reading an entry took " + std::to_string((Now() - before).count() / 1'000'000) +
                   " ms");
        break;
      }
    }
    // Any early stop (a slow answer, or an item's data not coming back) leaves fewer entries than
    // the count, which the note records.
    if (static_cast<std::int64_t>(snapshot_.entries.size()) < opened.count) {
      snapshot_.notes.push_back("the member list was read up to entry " +
                                std::to_string(snapshot_.entries.size()) + " of " +
                                std::to_string(opened.count));
    }
  }

  Desktop& desktop_;
  const ProbeOptions& options_;
  Instant start_;
  Snapshot snapshot_;
  Findings findings_;
  std::map<WindowHandle, int> ids_;
  bool cut_ = false;
};

}  // namespace

// The snapshot is masked before the report is rendered from it, so the report is built from the
// masked snapshot.
ProbeResult RunProbe(Desktop& desktop, const ProbeOptions& options) {
  ProbeResult result = Prober(desktop, options).Run();
  if (options.mask)
    MaskSnapshot(result.snapshot);
  result.report = RenderReport(result.snapshot, result.findings);
  return result;
}

}  // namespace stormcrest::probe
