// Masking a snapshot: every screen name and chat text replaced by a placeholder of the same length
// in the client's code page (one byte a character), the same original always by the same
// placeholder.
#include <algorithm>
#include <map>
#include <set>

#include "client/window_locators.h"
#include "platform/text.h"
#include "probe/probe.h"

namespace stormcrest::probe {
namespace {

constexpr std::string_view kSpeakerEnd = ":\t";
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Placeholder number k of `length` characters: the letter, filler and k ("Nxx3"); too short for
// that, k written in base 62 to exactly that length.
std::string Placeholder(char letter, int k, std::size_t length) {
  if (length == 0)
    return {};
  const std::string number = std::to_string(k);
  if (length >= number.size() + 1)
    return letter + std::string(length - number.size() - 1, 'x') + number;
  std::string out(length, '0');
  for (std::size_t i = length; i-- > 0 && k > 0; k /= 62)
    out[i] = kDigits[k % 62];
  return out;
}

class Masker {
 public:
  explicit Masker(Snapshot& snapshot) : snapshot_(snapshot) {}

  void Run() {
    CollectNames();
    for (CapturedEntry& entry : snapshot_.entries)
      MaskEntry(entry);
    for (CapturedWindow& window : snapshot_.windows) {
      if (window.text)
        window.text = MaskConversation(*window.text);
    }
    const int room = RoomWindow();
    for (CapturedWindow& window : snapshot_.windows) {
      if (window.id == room) {
        window.caption = TextPlaceholder(window.caption);
      } else if (window.text || window.className == client::window_class::kRichText) {
        // A text box's caption may be its text (the conversation, a draft, a message).
        window.caption = MaskConversation(window.caption);
      } else if (IsTypedInto(window.className)) {
        // The keyword last typed, an IM's recipient: they may name anybody.
        window.caption = TextPlaceholder(window.caption);
      } else {
        window.caption = ReplaceNames(window.caption);
      }
    }
  }

 private:
  void CollectNames() {
    for (const CapturedEntry& entry : snapshot_.entries) {
      if (!entry.name.empty())
        originals_.insert(entry.name);
    }
    for (const CapturedWindow& window : snapshot_.windows) {
      // The Welcome caption, and look-alikes in any case: the name runs to the first "!".
      if (window.caption.size() > client::kWelcomePrefix.size() &&
          text::ToLower(window.caption.substr(0, 8)) == "welcome,") {
        std::string rest = window.caption.substr(8);
        rest.erase(0, rest.find_first_not_of(' '));
        rest = rest.substr(0, rest.find('!'));
        if (!rest.empty())
          originals_.insert(rest);
      }
      if (window.text) {
        for (const std::string& line : SplitKeepingEnds(*window.text)) {
          const std::size_t end = line.find(kSpeakerEnd);
          if (end != std::string::npos && end > 0)
            originals_.insert(line.substr(0, end));
        }
      }
    }
  }

  std::string NamePlaceholder(const std::string& name) { return Fresh(names_, name, 'N'); }
  std::string TextPlaceholder(const std::string& said) { return Fresh(texts_, said, 'T'); }

  std::string Fresh(std::map<std::string, std::string>& map, const std::string& original,
                    char letter) {
    if (original.empty())
      return original;
    if (const auto found = map.find(original); found != map.end())
      return found->second;
    const std::size_t length = text::CharacterCount(original);
    std::string placeholder;
    // Never one of the originals, never one given to another original.
    do {
      placeholder = Placeholder(letter, ++counter_, length);
    } while ((originals_.contains(placeholder) || given_.contains(placeholder)) &&
             counter_ < 1'000'000);
    given_.insert(placeholder);
    map[original] = placeholder;
    return placeholder;
  }

  void MaskEntry(CapturedEntry& entry) {
    if (!entry.name.empty())
      entry.name = NamePlaceholder(entry.name);
    if (!entry.nameBytes)
      return;
    // The field holds the placeholder where the name stood, and zeros after it: what stood
    // behind the terminator may be an older name.
    auto& bytes = *entry.nameBytes;
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - bytes.begin());
    const std::string masked = text::Utf8ToCp1252(entry.name);
    bytes.fill(0);
    for (std::size_t i = 0; i < std::min(length, masked.size()); ++i)
      bytes[i] = static_cast<std::uint8_t>(masked[i]);
    // A name the decoding turned into something else (unreadable bytes) still loses its bytes.
    for (std::size_t i = masked.size(); i < length; ++i)
      bytes[i] = 'x';
  }

  static std::vector<std::string> SplitKeepingEnds(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        pieces.emplace_back(text.substr(start, i - start));
        std::size_t endLength =
            (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        pieces.emplace_back(text.substr(i, endLength));
        i += endLength - 1;
        start = i + 1;
      }
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
  }

  // Each line: the speaker as a name, the rest as a text; the line ends stay.
  std::string MaskConversation(const std::string& text) {
    std::string out;
    for (const std::string& piece : SplitKeepingEnds(text)) {
      if (piece == "\r\n" || piece == "\r" || piece == "\n") {
        out += piece;
        continue;
      }
      const std::size_t end = piece.find(kSpeakerEnd);
      if (end != std::string::npos && end > 0) {
        out += NamePlaceholder(piece.substr(0, end));
        out += kSpeakerEnd;
        out += TextPlaceholder(piece.substr(end + kSpeakerEnd.size()));
      } else {
        out += TextPlaceholder(piece);
      }
    }
    return out;
  }

  // Every known name inside a caption, longest first. A name of one character only as the whole
  // caption: inside others it would eat their letters.
  std::string ReplaceNames(const std::string& caption) {
    if (originals_.contains(caption))
      return NamePlaceholder(caption);
    std::vector<std::string> byLength(originals_.begin(), originals_.end());
    std::ranges::sort(
        byLength, [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out = caption;
    for (const std::string& name : byLength) {
      if (name.size() < 2)
        continue;
      const std::string placeholder = NamePlaceholder(name);
      for (std::size_t at = out.find(name); at != std::string::npos;
           at = out.find(name, at + placeholder.size())) {
        out.replace(at, name.size(), placeholder);
      }
    }
    return out;
  }

  static bool IsTypedInto(std::string_view className) {
    return text::ToLower(className) == "edit" || text::ToLower(className) == "_aol_edit";
  }

  // The window that holds the conversation: its caption is the room's name.
  int RoomWindow() const {
    for (const CapturedWindow& window : snapshot_.windows) {
      if (window.text && window.className == client::window_class::kRichText)
        return window.parent;
    }
    return 0;
  }

  Snapshot& snapshot_;
  std::set<std::string> originals_;
  std::map<std::string, std::string> names_;
  std::map<std::string, std::string> texts_;
  std::set<std::string> given_;
  int counter_ = 0;
};

}  // namespace

void MaskSnapshot(Snapshot& snapshot) {
  Masker(snapshot).Run();
}

}  // namespace stormcrest::probe
