#include "tests/support/message_sequence.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/messages.h"

namespace stormcrest::test_support {
namespace {

std::string MessageName(std::uint32_t message) {
  struct Named {
    std::uint32_t message;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {wm::kSetText, "WM_SETTEXT"},
      {wm::kGetText, "WM_GETTEXT"},
      {wm::kGetTextLength, "WM_GETTEXTLENGTH"},
      {wm::kClose, "WM_CLOSE"},
      {wm::kKeyDown, "WM_KEYDOWN"},
      {wm::kKeyUp, "WM_KEYUP"},
      {wm::kChar, "WM_CHAR"},
      {wm::kSysCommand, "WM_SYSCOMMAND"},
      {wm::kLButtonDown, "WM_LBUTTONDOWN"},
      {wm::kLButtonUp, "WM_LBUTTONUP"},
      {wm::kLButtonDblClk, "WM_LBUTTONDBLCLK"},
      {lb::kSetCurSel, "LB_SETCURSEL"},
      {lb::kGetCount, "LB_GETCOUNT"},
      {lb::kGetItemData, "LB_GETITEMDATA"},
      {bm::kGetCheck, "BM_GETCHECK"},
  };
  for (const Named& named : kNames) {
    if (named.message == message)
      return named.name;
  }
  char number[16];
  std::snprintf(number, sizeof number, "0x%04x", static_cast<unsigned>(message));
  return number;
}

std::string Describe(const ExpectedMessage& entry) {
  std::string out = (entry.flags & kOptional) != 0 ? "optional " : "";
  const bool sent = (entry.flags & kSent) != 0;
  const bool posted = (entry.flags & kPosted) != 0;
  out += sent && posted ? "sent/posted" : sent ? "sent" : posted ? "posted" : "?";
  out += " \"" + entry.className + "\"";
  if (entry.window)
    out += "@" + std::to_string(*entry.window);
  out += " " + MessageName(entry.message);
  out += " w=" + ((entry.flags & kAnyWParam) != 0 ? "*" : std::to_string(entry.wParam));
  out += " l=" + ((entry.flags & kAnyLParam) != 0 ? "*" : std::to_string(entry.lParam));
  if ((entry.flags & kAnyText) != 0) {
    out += " text=*";
  } else if (!entry.text.empty()) {
    out += " text=\"" + entry.text + "\"";
  }
  return out;
}

std::string Describe(const sim::LoggedMessage& m) {
  std::string out = m.posted ? "posted" : "sent";
  out += " \"" + m.className + "\"@" + std::to_string(m.window) + " " + MessageName(m.message);
  out += " w=" + std::to_string(m.wParam) + " l=" + std::to_string(m.lParam);
  if (!m.text.empty())
    out += " text=\"" + m.text + "\"";
  return out;
}

bool Fits(const ExpectedMessage& entry, const sim::LoggedMessage& m) {
  return (entry.flags & (m.posted ? kPosted : kSent)) != 0 && entry.className == m.className &&
         entry.message == m.message && (!entry.window || *entry.window == m.window) &&
         ((entry.flags & kAnyWParam) != 0 || entry.wParam == m.wParam) &&
         ((entry.flags & kAnyLParam) != 0 || entry.lParam == m.lParam) &&
         ((entry.flags & kAnyText) != 0 || entry.text == m.text);
}

// One row of the side-by-side report: a table entry, a logged message, or both.
struct Step {
  std::optional<std::size_t> entry;
  std::optional<std::size_t> logged;
};

// Finds a way through the table that takes every logged message from `start` to the log's end,
// each optional entry either taken or passed over. Remembers the attempt that got furthest into
// the table, for the report.
class Search {
 public:
  Search(const MessageLog& log, const MessageTable& expected) : log_(log), expected_(expected) {}

  bool From(std::size_t start) {
    path_.clear();
    for (std::size_t i = 0; i < start; ++i)
      path_.push_back({std::nullopt, i});
    return Match(0, start);
  }

  // The furthest attempt, then what was left of the table and the log beside each other; the
  // index of the first row left over.
  std::vector<Step> Furthest(std::size_t& parting) const {
    std::vector<Step> rows = best_;
    parting = rows.size();
    std::size_t entry = bestEntry_;
    std::size_t logged = bestLogged_;
    while (entry < expected_.size() || logged < log_.size()) {
      Step row;
      if (entry < expected_.size())
        row.entry = entry++;
      if (logged < log_.size())
        row.logged = logged++;
      rows.push_back(row);
    }
    return rows;
  }

 private:
  bool Match(std::size_t entry, std::size_t logged) {
    Note(entry, logged);
    if (entry == expected_.size())
      return logged == log_.size();
    if (logged < log_.size() && Fits(expected_[entry], log_[logged])) {
      path_.push_back({entry, logged});
      if (Match(entry + 1, logged + 1))
        return true;
      path_.pop_back();
    }
    if ((expected_[entry].flags & kOptional) != 0) {
      path_.push_back({entry, std::nullopt});
      if (Match(entry + 1, logged))
        return true;
      path_.pop_back();
    }
    return false;
  }

  void Note(std::size_t entry, std::size_t logged) {
    if (noted_ && (entry < bestEntry_ || (entry == bestEntry_ && logged <= bestLogged_)))
      return;
    noted_ = true;
    best_ = path_;
    bestEntry_ = entry;
    bestLogged_ = logged;
  }

  const MessageLog& log_;
  const MessageTable& expected_;
  std::vector<Step> path_;
  std::vector<Step> best_;
  std::size_t bestEntry_ = 0;
  std::size_t bestLogged_ = 0;
  bool noted_ = false;
};

// Columns line up by characters, not UTF-8 bytes.
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Report(const MessageLog& log, const MessageTable& expected, LogPart part,
                   const Search& search) {
  std::size_t parting = 0;
  const std::vector<Step> rows = search.Furthest(parting);
  std::vector<std::string> left;
  std::size_t leftWidth = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string cell;
    if (const auto entry = rows[i].entry) {
      cell = std::to_string(*entry) + " " + Describe(expected[*entry]);
      if (i < parting && !rows[i].logged)
        cell += " (absent)";
    }
    leftWidth = std::max(leftWidth, Width(cell));
    left.push_back(std::move(cell));
  }
  std::string out = part == LogPart::kWhole ? "The log is not the table"
                                            : "The log does not end as the table says";
  out += " (table: " + std::to_string(expected.size()) +
         " entries, log: " + std::to_string(log.size()) + " messages):\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += i == parting ? ">> " : "   ";
    out += left[i] + std::string(leftWidth - Width(left[i]), ' ');
    out += " | ";
    if (rows[i].logged)
      out += std::to_string(*rows[i].logged) + " " + Describe(log[*rows[i].logged]);
    out += "\n";
  }
  if (parting == rows.size())
    out += ">> (both end here)\n";
  return out;
}

void ExpectMatch(const MessageLog& log, const MessageTable& expected, LogPart part,
                 std::source_location caller) {
  const ::testing::AssertionResult result = MatchesSequence(log, expected, part);
  if (!result)
    ADD_FAILURE_AT(caller.file_name(), static_cast<int>(caller.line())) << result.message();
}

}  // namespace

::testing::AssertionResult MatchesSequence(const MessageLog& log, const MessageTable& expected,
                                           LogPart part) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if ((expected[i].flags & (kSent | kPosted)) == 0)
      return ::testing::AssertionFailure()
             << "table entry " << i << " says neither kSent nor kPosted";
  }
  Search search(log, expected);
  const std::size_t lastStart = part == LogPart::kWhole ? 0 : log.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (search.From(start))
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Report(log, expected, part, search);
}

void ExpectSequence(const MessageLog& log, const MessageTable& expected,
                    std::source_location caller) {
  ExpectMatch(log, expected, LogPart::kWhole, caller);
}

void ExpectLogEndsWith(const MessageLog& log, const MessageTable& expected,
                       std::source_location caller) {
  ExpectMatch(log, expected, LogPart::kEnd, caller);
}

int PostedCount(const MessageLog& log, std::uint32_t message) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [message](const auto& m) {
    return m.posted && m.message == message;
  }));
}

}  // namespace stormcrest::test_support
