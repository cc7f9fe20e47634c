#pragma once
// The message-sequence check: the simulated desktop's message log against a table, in the manner
// of Wine's ok_sequence. An entry says whether the message was sent or posted, the receiving
// window's class and the message; its wParam, lParam and text count unless the entry's flags set
// them aside, and an entry may be optional. A failure shows the table and the log side by side
// and marks where they parted.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"

namespace stormcrest::test_support {

// An entry's flags: kSent or kPosted (both: either), and any of the others.
using MessageFlags = unsigned;
inline constexpr MessageFlags kSent = 1u << 0;
inline constexpr MessageFlags kPosted = 1u << 1;
inline constexpr MessageFlags kOptional = 1u << 2;  // may be missing from the log
inline constexpr MessageFlags kAnyWParam = 1u << 3;
inline constexpr MessageFlags kAnyLParam = 1u << 4;
inline constexpr MessageFlags kAnyText = 1u << 5;

// One row of a table: {kSent, "RICHCNTL", wm::kChar, kCharReturn}, {kSent, "Edit",
// wm::kSetText, "the text"}; a last argument names the very window, where the class alone does
// not tell which one was meant.
struct ExpectedMessage {
  ExpectedMessage(MessageFlags how, std::string_view receiverClass, std::uint32_t id, WParam w = 0,
                  LParam l = 0, std::optional<WindowHandle> receiver = std::nullopt)
      : flags(how), className(receiverClass), message(id), wParam(w), lParam(l), window(receiver) {}
  ExpectedMessage(MessageFlags how, std::string_view receiverClass, std::uint32_t id,
                  std::string_view setText, std::optional<WindowHandle> receiver = std::nullopt)
      : flags(how), className(receiverClass), message(id), text(setText), window(receiver) {}

  MessageFlags flags;
  std::string className;
  std::uint32_t message;
  WParam wParam = 0;
  LParam lParam = 0;
  std::string text;  // what WM_SETTEXT carried
  std::optional<WindowHandle> window;
};

using MessageLog = std::vector<sim::LoggedMessage>;
using MessageTable = std::vector<ExpectedMessage>;

enum class LogPart {
  kWhole,  // the table is the whole log
  kEnd,    // the table is how the log ends; what came before is not its concern
};

::testing::AssertionResult MatchesSequence(const MessageLog& log, const MessageTable& expected,
                                           LogPart part = LogPart::kWhole);

// The table is the whole log.
void ExpectSequence(const MessageLog& log, const MessageTable& expected,
                    std::source_location caller = std::source_location::current());
// The log ends as the table says.
void ExpectLogEndsWith(const MessageLog& log, const MessageTable& expected,
                       std::source_location caller = std::source_location::current());

// How many messages of this kind were posted.
int PostedCount(const MessageLog& log, std::uint32_t message);

}  // namespace stormcrest::test_support
