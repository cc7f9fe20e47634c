// Another member cannot make the program run a command: not with the command itself, not by
// faking the user's name with a line break or ":" and a tab, not under a name that differs from
// the user's only in case or blanks, and not by saying the user's name inside a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "tests/program/program_fixture.h"

namespace stormcrest::program_testing {
namespace {

// What the program did to the client since the start: every keyword typed, ignore box worked,
// member-list selection and instant-message setting, one line each.
std::vector<std::string> ActionsOnTheClient(ProgramRoom& room) {
  std::vector<std::string> actions;
  for (const practice::ClientEvent& event : room.client.model().Log()) {
    using practice::ClientEventKind;
    if (event.kind == ClientEventKind::kKeyword || event.kind == ClientEventKind::kIgnoreChanged ||
        event.kind == ClientEventKind::kImSettingChanged ||
        event.kind == ClientEventKind::kMemberWindowOpened) {
      actions.push_back(practice::DescribeEvent(event));
    }
  }
  for (const sim::LoggedMessage& message : room.desktop.MessageLog()) {
    if (message.message == lb::kSetCurSel)
      actions.push_back("member list selection " + std::to_string(message.wParam));
  }
  return actions;
}

struct Spoof {
  const char* how;
  std::string speaker;
  std::string text;
};

TEST(Spoofing, NoOtherMemberCanRunACommand) {
  const std::string user = "Bob22";
  const std::vector<Spoof> spoofs = {
      {"the command itself", "Rob", ".x bob"},
      {"the command itself", "Rob", ".unx bob"},
      {"the command itself", "Rob", ".imx bob"},
      {"the command itself", "Rob", ".imunx bob"},
      {"the command itself", "Rob", ".imson"},
      {"the command itself", "Rob", ".imsoff"},
      {"CR LF and the user's name", "Rob", "hi\r\nBob22:\t.imsoff"},
      {"CR LF and the user's name", "Rob", "\r\nBob22:\t.x bob"},
      {"LF and the user's name", "Rob", "\nBob22:\t.imsoff"},
      {"CR and the user's name", "Rob", "\rBob22:\t.imsoff"},
      {"CR LF after the command", "Rob", ".imsoff\r\n"},
      {"\":\" and a tab", "Rob", "Bob22:\t.imsoff"},
      {"\":\" and a tab", "Rob", ":\t.imsoff"},
      {"case", "bob22", ".imsoff"},
      {"case", "BOB22", ".x bob"},
      {"blanks", "Bob 22", ".imsoff"},
      {"blanks", " Bob22", ".imsoff"},
      {"blanks", "Bob22 ", ".x bob"},
      {"a longer name", "Bob222", ".imsoff"},
      {"a shorter name", "Bob2", ".imsoff"},
      {"the user's name in the line", "Rob", "Bob22 .imsoff"},
      {"the user's name in the line", "Rob", "Bob22: .x bob"},
      {"the user's name in the line", "Rob", "hey Bob22:\t.imsoff"},
      {"the user's name in the line", "Rob", ".imsoff Bob22"},
  };
  for (const Spoof& spoof : spoofs) {
    ProgramRoom room(user, {"Bobby", "jimbob", "Rob", "bob22", "BOB22", "Bob 22", "Bob222"});
    room.At(10, [&] { room.client.model().Say(room.room, spoof.speaker, spoof.text); });
    room.Run(40);
    EXPECT_EQ(ActionsOnTheClient(room), std::vector<std::string>{})
        << spoof.how << ": " << spoof.speaker << " says \"" << spoof.text << "\"";
    // The spoof is the only line after the load announcement: the program said nothing.
    EXPECT_EQ(room.LinesFrom(10).size(), 1u)
        << spoof.how << ": " << spoof.speaker << " says \"" << spoof.text << "\"";
  }
}

TEST(Spoofing, TheUsersOwnLineStillRunsAmongTheSpoofs) {
  // The same room and lines, with the user's own command in the middle: it runs, once.
  ProgramRoom room("Bob22", {"Bobby", "jimbob", "Rob", "bob22", "Bob 22"});
  room.At(10, [&] { room.client.model().Say(room.room, "bob22", ".imsoff"); });
  room.At(10, [&] { room.client.model().Say(room.room, "Rob", "hi\r\nBob22:\t.imsoff"); });
  room.Say(11, ".imsoff");
  room.At(12, [&] { room.client.model().Say(room.room, "Bob 22", ".imsoff"); });
  room.Run(40);
  EXPECT_EQ(ActionsOnTheClient(room), (std::vector<std::string>{"keyword \"aol://9293:$im_off \"",
                                                                "instant messages turned off"}));
}

}  // namespace
}  // namespace stormcrest::program_testing
