/*
 * Writes a Snapshot as line-based text and reads it back. Each line starts with a kind word (the
 * header, window, text, list, entry, note, profile, end), and its fields are separated by spaces;
 * text fields are double-quoted, with the backslash escapes QuoteString produces. Fields splits
 * one line for ParseSnapshot. WriteSnapshot emits every window before any line that refers to one,
 * and the parser checks ids, parents and order, stopping at the first error with its line number.
 * Hex32 and HexBytes write lowercase hex that HexValue and Fields::Integer read back.
 */
#include "probe/snapshot.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace stormcrest::probe {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes either case, so hand-edited files with uppercase hex still read; -1 lets callers reject a
// non-digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads one field of a line: a STRING or a bare word. Moves `rest` past it and the blanks after.
class Fields {
 public:
  // Leading blanks are skipped here so the first Word or String starts on a field; only spaces
  // count as blanks, not tabs.
  explicit Fields(std::string_view line) : rest_(line) { SkipBlanks(); }

  bool AtEnd() const { return rest_.empty(); }

  // Refuses a field opening with a quote, so a quoted field is never split as a bare word; the
  // word runs to the next space or the line's end, e.g. "0x1f rest" gives "0x1f".
  std::optional<std::string> Word() {
    if (rest_.empty() || rest_.front() == '"')
      return std::nullopt;
    const std::size_t end = std::min(rest_.find(' '), rest_.size());
    std::string word(rest_.substr(0, end));
    rest_.remove_prefix(end);
    SkipBlanks();
    return word;
  }

  // Undoes QuoteString: \\, \", \r, \n, \t and \xHH with two hex digits. Any other escape, a
  // backslash at the line's end, a missing closing quote or a non-space right after the closing
  // quote makes the whole field fail; e.g. "a\x41" gives aA.
  std::optional<std::string> String() {
    if (rest_.empty() || rest_.front() != '"')
      return std::nullopt;
    std::string out;
    std::size_t i = 1;
    for (; i < rest_.size() && rest_[i] != '"'; ++i) {
      if (rest_[i] != '\\') {
        out += rest_[i];
        continue;
      }
      if (++i >= rest_.size())
        return std::nullopt;
      switch (rest_[i]) {
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'x': {
          // Needs both hex digits and still one character after them for the closing quote.
          if (i + 2 >= rest_.size())
            return std::nullopt;
          const int high = HexValue(rest_[i + 1]);
          const int low = HexValue(rest_[i + 2]);
          if (high < 0 || low < 0)
            return std::nullopt;
          out += static_cast<char>(high * 16 + low);
          i += 2;
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The loop stops either on the closing quote or at the line's end; only the first means a
    // complete string.
    if (i >= rest_.size())
      return std::nullopt;  // no closing quote
    rest_.remove_prefix(i + 1);
    if (!rest_.empty() && rest_.front() != ' ')
      return std::nullopt;
    SkipBlanks();
    return out;
  }

  // A "0x" prefix switches to base 16, the form Hex32 writes; otherwise decimal. The whole word
  // must be digits: "12ab" fails because from_chars stops before "ab", and "0x" alone leaves no
  // digits and fails too.
  template <typename Number>
  std::optional<Number> Integer() {
    const std::optional<std::string> word = Word();
    if (!word)
      return std::nullopt;
    std::string_view digits = *word;
    int base = 10;
    if (digits.starts_with("0x")) {
      digits.remove_prefix(2);
      base = 16;
    }
    Number value{};
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
      return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (!rest_.empty() && rest_.front() == ' ')
      rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

}  // namespace

// Linear scan returning the first match; the parser keeps ids unique, so there is at most one.
const CapturedWindow* Snapshot::Find(int id) const {
  const auto found =
      std::ranges::find_if(windows, [id](const CapturedWindow& w) { return w.id == id; });
  return found == windows.end() ? nullptr : &*found;
}

// Keeps the order of windows; a parent of 0 gives the top-level windows.
std::vector<const CapturedWindow*> Snapshot::Children(int parent) const {
  std::vector<const CapturedWindow*> children;
  for (const CapturedWindow& window : windows) {
    if (window.parent == parent)
      children.push_back(&window);
  }
  return children;
}

// Escapes backslash, quote, CR, LF and tab by letter, and other bytes below 0x20 plus 0x7F as
// \xHH, so the result never spans lines. Bytes 0x80 and up are copied unchanged, keeping code-page
// text byte for byte.
std::string QuoteString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Always ten characters, e.g. 31 gives "0x0000001f".
std::string Hex32(std::uint32_t value) {
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
  return out;
}

// Two digits per byte and no prefix: 2 * kNameFieldBytes characters, the length the parser's BYTES
// check expects.
std::string HexBytes(const std::array<std::uint8_t, kNameFieldBytes>& bytes) {
  std::string out;
  for (const std::uint8_t byte : bytes) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
  }
  return out;
}

// Windows come first, in vector order, because text and list lines must name a window that already
// exists. A "-" stands for an absent nameRecord or nameBytes. Profile options and values go out
// bare, so one holding a space would not read back. The closing "end" is what version 2 and later
// require.
std::string WriteSnapshot(const Snapshot& snapshot) {
  std::string out = std::string(kSnapshotMagic) + " " + std::to_string(kSnapshotVersion) + "\n";
  for (const CapturedWindow& window : snapshot.windows) {
    out += "window " + std::to_string(window.id) + " " + std::to_string(window.parent) + " " +
           QuoteString(window.className) + " " + QuoteString(window.caption) + "\n";
  }
  for (const CapturedWindow& window : snapshot.windows) {
    if (window.text)
      out += "text " + std::to_string(window.id) + " " + QuoteString(*window.text) + "\n";
  }
  if (snapshot.memberList != 0) {
    out += "list " + std::to_string(snapshot.memberList) + " " +
           std::to_string(snapshot.memberCount) + "\n";
  }
  for (const CapturedEntry& entry : snapshot.entries) {
    out += "entry " + std::to_string(entry.index) + " " + Hex32(entry.itemData) + " ";
    out += entry.nameRecord ? Hex32(*entry.nameRecord) : "-";
    out += " ";
    out += entry.nameBytes ? HexBytes(*entry.nameBytes) : "-";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary.
    out += " ";
    out += QuoteString(entry.name);
    out += "\n";
  }
  for (const std::string& note : snapshot.notes) {
    out += "note ";
    out += QuoteString(note);
    out += "\n";
  }
  for (const ProfileSwitch& profile : snapshot.profile) {
    out += "profile ";
    out += profile.option;
    out += " ";
    out += profile.value;
    out += "\n";
  }
  return out + "end\n";
}

// Returns at the first error with the line it was found on; the snapshot in the result keeps
// whatever was read before that line.
ParsedSnapshot ParseSnapshot(std::string_view source) {
  ParsedSnapshot parsed;
  Snapshot& snapshot = parsed.snapshot;
  int lineNumber = 0;
  int version = 0;  // 0: no header yet
  int endLine = 0;  // 0: no end line yet
  // Windows whose parent had not come yet, with their lines: the parent may come later (out of
  // order) or never.
  std::vector<std::pair<int, int>> orphans;
  const auto fail = [&](std::string message) {
    parsed.error = SnapshotError{lineNumber, std::move(message)};
    return parsed;
  };
  while (!source.empty()) {
    // Taking min with size lets a last line without a newline be read the same way.
    const std::size_t end = std::min(source.find('\n'), source.size());
    std::string_view line = source.substr(0, end);
    source.remove_prefix(std::min(end + 1, source.size()));
    ++lineNumber;
    // Stripping a trailing CR lets files with CR LF line ends read.
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    // Blank and # lines are skipped before the header and even after the end line, which is how
    // the report lines SnapshotFile prepends get through.
    if (line.empty() || line.front() == '#')
      continue;
    Fields fields(line);
    const std::optional<std::string> kind = fields.Word();
    if (!kind)
      return fail("a line starts with its kind");
    if (version == 0) {
      if (*kind != kSnapshotMagic)
        return fail("not a snapshot: the first line is \"stormcrest-snapshot VERSION\"");
      const auto read = fields.Integer<int>();
      if (!read || !fields.AtEnd())
        return fail("the first line is \"stormcrest-snapshot VERSION\"");
      if (*read < kOldestSnapshotVersion || *read > kSnapshotVersion) {
        return fail("snapshot version " + std::to_string(*read) + "; this program reads " +
                    std::to_string(kOldestSnapshotVersion) + " to " +
                    std::to_string(kSnapshotVersion));
      }
      version = *read;
      continue;
    }
    // Any line other than a comment or blank after "end" means two files were joined or the file
    // was edited past its end.
    if (endLine != 0)
      return fail("a line after the end line (line " + std::to_string(endLine) + ")");
    // In version 1 files, "end" and "profile" fall through to the unknown-kind error.
    if (*kind == "end" && version >= 2) {
      if (!fields.AtEnd())
        return fail("the end line is \"end\" alone");
      endLine = lineNumber;
    } else if (*kind == "window") {
      CapturedWindow window;
      const auto id = fields.Integer<int>();
      const auto parent = fields.Integer<int>();
      const auto className = fields.String();
      const auto caption = fields.String();
      if (!id || !parent || !className || !caption || !fields.AtEnd())
        return fail("window ID PARENT \"CLASS\" \"CAPTION\"");
      // Checked before the push, so a repeated id is caught; 0 is refused because a parent of 0
      // means top-level.
      if (*id <= 0 || snapshot.Find(*id) != nullptr)
        return fail("window " + std::to_string(*id) + ": ids are positive and unique");
      // A parent not seen yet is only recorded; at the end it is decided whether it came later or
      // never.
      if (*parent != 0 && snapshot.Find(*parent) == nullptr)
        orphans.emplace_back(*id, lineNumber);
      window.id = *id;
      window.parent = *parent;
      window.className = *className;
      window.caption = *caption;
      snapshot.windows.push_back(std::move(window));
    } else if (*kind == "text") {
      const auto id = fields.Integer<int>();
      const auto text = fields.String();
      if (!id || !text || !fields.AtEnd())
        return fail("text ID \"TEXT\"");
      // A mutable search here, since Find returns a const pointer and the text is stored into the
      // window.
      auto found = std::ranges::find_if(snapshot.windows,
                                        [&](const CapturedWindow& w) { return w.id == *id; });
      if (found == snapshot.windows.end())
        return fail("text for window " + std::to_string(*id) + ", which is not in the snapshot");
      found->text = *text;
    } else if (*kind == "list") {
      const auto id = fields.Integer<int>();
      const auto count = fields.Integer<std::int64_t>();
      if (!id || !count || !fields.AtEnd() || snapshot.Find(*id) == nullptr)
        return fail("list ID COUNT, with the list's window in the snapshot");
      snapshot.memberList = *id;
      snapshot.memberCount = *count;
    } else if (*kind == "entry") {
      CapturedEntry entry;
      const auto index = fields.Integer<int>();
      const auto itemData = fields.Integer<std::uint32_t>();
      const auto nameRecord = fields.Word();
      const auto bytes = fields.Word();
      const auto name = fields.String();
      if (!index || !itemData || !nameRecord || !bytes || !name || !fields.AtEnd())
        return fail("entry INDEX D P BYTES \"NAME\"");
      entry.index = *index;
      entry.itemData = *itemData;
      // "-" means the address could not be read; otherwise a second Fields reads the word so "0x"
      // hex is accepted.
      if (*nameRecord != "-") {
        Fields address(*nameRecord);
        const auto value = address.Integer<std::uint32_t>();
        if (!value)
          return fail("entry " + std::to_string(*index) + ": P is an address or \"-\"");
        entry.nameRecord = *value;
      }
      if (*bytes != "-") {
        if (bytes->size() != 2 * kNameFieldBytes)
          return fail("entry " + std::to_string(*index) + ": BYTES is 32 hex digits or \"-\"");
        std::array<std::uint8_t, kNameFieldBytes> field{};
        for (std::size_t i = 0; i < kNameFieldBytes; ++i) {
          const int high = HexValue((*bytes)[2 * i]);
          const int low = HexValue((*bytes)[2 * i + 1]);
          if (high < 0 || low < 0)
            return fail("entry " + std::to_string(*index) + ": BYTES is 32 hex digits or \"-\"");
          field[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        entry.nameBytes = field;
      }
      entry.name = *name;
      snapshot.entries.push_back(std::move(entry));
    } else if (*kind == "profile" && version >= 2) {
      const auto option = fields.Word();
      const auto value = fields.Word();
      if (!option || !value || !option->starts_with("--") || !fields.AtEnd())
        return fail("profile --OPTION VALUE");
      snapshot.profile.push_back({*option, *value, lineNumber});
    } else if (*kind == "note") {
      const auto note = fields.String();
      if (!note || !fields.AtEnd())
        return fail("note \"TEXT\"");
      snapshot.notes.push_back(*note);
    } else {
      return fail("unknown line kind \"" + *kind + "\"");
    }
  }
  // A file holding only blank and comment lines counts as empty.
  if (version == 0)
    return fail("empty: no \"stormcrest-snapshot VERSION\" line");
  // Only the first orphan is reported, with lineNumber moved to its line so the error points at
  // that window.
  for (const auto& [id, line] : orphans) {
    lineNumber = line;
    const int parent = snapshot.Find(id)->parent;
    if (snapshot.Find(parent) != nullptr) {
      return fail("window " + std::to_string(id) + ": its parent " + std::to_string(parent) +
                  " comes after it; parents come first");
    }
    return fail("window " + std::to_string(id) + ": its parent " + std::to_string(parent) +
                " is not in the snapshot");
  }
  if (version >= 2 && endLine == 0) {
    lineNumber = std::max(lineNumber, 1);
    return fail("no end line: the file is cut short after line " + std::to_string(lineNumber));
  }
  return parsed;
}

}  // namespace stormcrest::probe
