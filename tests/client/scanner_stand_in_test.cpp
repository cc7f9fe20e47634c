// The chat scanner against the stand-in client in each of its ways of keeping the conversation:
// the user's command said once is heard once, and another member's line stays that member's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/chat_scanner.h"
#include "platform/sim/sim_event_loop.h"
#include "practice/sim_client.h"

namespace stormcrest::client {
namespace {

using namespace std::chrono_literals;

TEST(ScannerAndStandIn, ACommandSaidOnceIsHeardOnceHoweverTheBoxKeepsItsLines) {
  using practice::ConversationLineEnd;
  for (const ConversationLineEnd lineEnd :
       {ConversationLineEnd::kCrLf, ConversationLineEnd::kLf, ConversationLineEnd::kCr}) {
    for (const bool torn : {false, true}) {
      for (const std::size_t chars : {std::size_t{0}, std::size_t{90}}) {
        practice::ClientOptions options;
        options.lineEnd = lineEnd;
        options.maxConversationLines = 4;
        options.maxConversationChars = chars;
        options.changesWhileRead = torn;
        options.keepBareBreaks = true;
        sim::VirtualClock clock{10 * 3600.0};
        sim::SimDesktop desktop{clock};
        sim::SimEventLoop events{clock};
        practice::SimClient client(desktop, clock, options);
        practice::ClientModel& model = client.model();
        model.SignOn("Bob22");
        const practice::RoomId room = model.OpenRoom("Lobby");
        for (int i = 0; i < 6; ++i)
          model.Say(room, "Amy", "before " + std::to_string(i));
        ChatScanner scanner(desktop, events);
        std::vector<std::string> heard;
        scanner.ChatLine = [&](const std::string& speaker, const std::string& text) {
          heard.push_back(speaker + "|" + text);
        };
        scanner.ScanOn();
        const auto run = [&] {
          events.SpinUntil([] { return false; }, events.SteadyNow() + 100ms);
        };
        run();
        model.UserSays(room, ".x bob");
        run();
        // Longer lines each time, so that each drops one or more from the top.
        for (int i = 0; i < 8; ++i) {
          model.Say(room, i % 2 == 0 ? "Rob" : "Mallory",
                    "chat " + std::string(static_cast<std::size_t>(4 * i), '.') +
                        (i == 3 ? "\nBob22:\t.imsoff" : ""));
          run();
        }
        const std::string what = "line end " + std::to_string(static_cast<int>(lineEnd)) +
                                 (torn ? ", torn" : "") + ", chars " + std::to_string(chars);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Bob22|.x bob"), 1) << what;
        for (const std::string& line : heard)
          EXPECT_FALSE(line.starts_with("Bob22|.imsoff")) << what;
        EXPECT_GE(heard.size(), 6u) << what;  // the scanner kept up with the room
      }
    }
  }
}

}  // namespace
}  // namespace stormcrest::client
