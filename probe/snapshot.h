#pragma once
// A snapshot of the client as the program sees it: the client's window trees, the member list's
// records and the texts the program reads, in a small text format that the probe writes and the
// practice room replays.
//
// The format, version 2 (UTF-8, one record a line; blank lines and lines starting with '#' are
// skipped; STRING is double-quoted with \\ \" \r \n \t and \xHH for other control bytes):
//
//   stormcrest-snapshot 2                 first line: the format and its version
//   window ID PARENT CLASS CAPTION        ID from 1 in walk order; PARENT 0 for a top-level window.
//                                         Parents come before their children, and siblings in
//                                         Z order, topmost first. CLASS and CAPTION are STRINGs.
//   text ID STRING                        what WM_GETTEXT answered for that window (the room's
//                                         conversation and input boxes)
//   list ID COUNT                         the member list (a window ID) and its LB_GETCOUNT answer
//   entry INDEX D P BYTES NAME            entry INDEX: item data D, the name record address P read
//                                         at D + 24 ("-": the read failed), the 16 bytes read at
//                                         P + 6 as 32 hex digits ("-": the read failed), and the
//                                         name as the program decodes it (STRING)
//   note STRING                           something the probe met (a cut walk, a window gone)
//   profile OPTION VALUE                  one of the stand-in's switches that behaves as the
//                                         probe's watch saw the client behave (--line-end lf)
//   end                                   the last line: a file cut short lacks it and is refused
//
// Lines of a kind the version does not know are refused, so that an old reader never half-reads
// a newer snapshot. Version 1 is still read: the same lines, without profile and end lines.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stormcrest::probe {

inline constexpr int kSnapshotVersion = 2;
// The oldest version still read.
inline constexpr int kOldestSnapshotVersion = 1;
inline constexpr std::string_view kSnapshotMagic = "stormcrest-snapshot";
inline constexpr std::size_t kNameFieldBytes = 16;

struct CapturedWindow {
  int id = 0;
  int parent = 0;  // 0: top-level
  std::string className;
  std::string caption;
  std::optional<std::string> text;  // what WM_GETTEXT answered, where the probe asked
};

struct CapturedEntry {
  int index = 0;
  std::uint32_t itemData = 0;               // D
  std::optional<std::uint32_t> nameRecord;  // P; nullopt when the read at D + 24 failed
  std::optional<std::array<std::uint8_t, kNameFieldBytes>> nameBytes;  // read at P + 6
  std::string name;                                                    // as the program decodes it
};

// A stand-in switch and its value, as the practice tools take them on their command line.
struct ProfileSwitch {
  std::string option;  // "--line-end"
  std::string value;   // "lf"
  int line = 0;        // in the file it was read from; 0 when not read from one
};

struct Snapshot {
  std::vector<CapturedWindow> windows;  // parents first; siblings in Z order
  int memberList = 0;                   // window id; 0 when no list was read
  std::int64_t memberCount = 0;
  std::vector<CapturedEntry> entries;
  std::vector<std::string> notes;
  // What the watch saw of the client's behaviour, as the stand-in's switches; empty without one.
  std::vector<ProfileSwitch> profile;

  const CapturedWindow* Find(int id) const;
  // Direct children of `parent` (0: top-level), in Z order.
  std::vector<const CapturedWindow*> Children(int parent) const;
};

std::string WriteSnapshot(const Snapshot& snapshot);

struct SnapshotError {
  int line = 0;
  std::string message;
};
struct ParsedSnapshot {
  Snapshot snapshot;
  std::optional<SnapshotError> error;
};
ParsedSnapshot ParseSnapshot(std::string_view source);

// STRING as the format writes it.
std::string QuoteString(std::string_view text);
// An address as the format and the report write it: "0x" and eight lower-case hex digits.
std::string Hex32(std::uint32_t value);
// Bytes as two lower-case hex digits each, nothing between.
std::string HexBytes(const std::array<std::uint8_t, kNameFieldBytes>& bytes);

}  // namespace stormcrest::probe
