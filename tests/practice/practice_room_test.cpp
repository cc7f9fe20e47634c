// The practice room end to end: the program and the stand-in client played from a script.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "practice/practice_room.h"

namespace stormcrest::practice {
namespace {

// Parses the script, fails the check if the parse reports an error, runs the room and returns
// everything the printer wrote. The message after EXPECT_FALSE is built only when the check fails,
// so script.error is dereferenced only when it holds a value.
std::string Play(std::string_view source, Render render, const RoomSettings& settings = {}) {
  const Script script = ParseScript(source);
  EXPECT_FALSE(script.error) << script.error->message;
  std::ostringstream out;
  TranscriptPrinter printer(out, render);
  RunPracticeRoom(script, settings, printer);
  return out.str();
}

// Each member named after ".x" is ignored through a member window: the window opens, its box is
// ticked and it closes, all at one instant, and only then does the program say so. After that,
// jimbob's line at 12 is hidden.
TEST(PracticeRoom, ScriptPlaysToTheWholeTranscript) {
  const std::string transcript =
      Play(R"(# load, a list command, a hidden line, a leaver, a draft kept through "X"
0.5 ok
4 say Rob hi <b>Bob22</b>
5 say Bob22 .x bob
12 say jimbob anyone?
13 leave Rob
14 draft half a tho
15 click Form3.Label3
16 click Form3.Label1
20 say Bobby bye
)",
           Render::kPlain);
  // After Label3 (X) hides Form3, Label1 cannot be clicked and the program unloads. The run ends
  // at 25.000, five seconds after the last action at 20, by printing the input box's text and the
  // ignored names.
  EXPECT_EQ(transcript,
            "0.000 * message box \"Stormcrest\": Welcome to Stormcrest² the xer is always on so if "
            "u know how to use a xer in a c-com thats how you use mine \n"
            "0.500 * you press OK\n"
            "0.500 * Form3 shown\n"
            "0.500 Bob22: ¯¨˜  '*·~-.¸·²°˜¨Stormcrest² by Qorvane\n"
            // The start of the pause is 0.5 s rounded half to even: 0, so it lasts 0.5 s.
            "1.000 Bob22: ¯¨˜  '*·~-.¸·²°˜ loaded By \"Bob22\"\n"
            "2.000 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"< a href= \"http://stormcrest.example/>\"Get It "
            "Here\"\"\n"
            "4.000 Rob: hi Bob22\n"
            "5.000 Bob22: .x bob\n"
            "6.000 * member window of Bobby opened\n"
            "6.000 * Bobby is now ignored\n"
            "6.000 * member window of Bobby closed\n"
            "7.000 Bob22: \"˜˜'*·~-.¸·²°˜¨ Bobby is now  ( X )ed \"\n"
            "9.000 * member window of jimbob opened\n"
            "9.000 * jimbob is now ignored\n"
            "9.000 * member window of jimbob closed\n"
            "10.000 Bob22: \"˜˜'*·~-.¸·²°˜¨ jimbob is now  ( X )ed \"\n"
            "12.000 * line from jimbob hidden (ignored)\n"
            "13.000 * Rob left the room\n"
            "14.000 * you type half a tho into the room's input box\n"
            "15.000 * you click Form3.Label3 (X)\n"
            "15.000 * Form3 hidden\n"
            "15.000 Bob22: ¯¨˜  '*·~-.¸·²°˜¨Stormcrest²  by Qorvane\n"
            "16.000 * you click Form3.Label1 (Options)\n"
            "16.000 * click Form3.Label1: cannot be clicked now\n"
            "16.000 Bob22: ¯¨˜  '*·~-.¸·²°˜ Un-loaded By \"Bob22\"\n"
            "17.000 Bob22: ¯¨˜  '*·~-.¸·²°˜¨\"< a href= \"http://stormcrest.example/>\"Get It "
            "Here\"\"\n"
            "17.000 * program ended\n"
            // The room goes on after the program; Bobby is still ignored.
            "20.000 * line from Bobby hidden (ignored)\n"
            "25.000 * input: half a tho\n"
            "25.000 * ignored: Bobby, jimbob\n");
}

TEST(PracticeRoom, NobodySignedOnAndASlowClient) {
  RoomSettings settings;
  // An empty user means nobody is signed on. The program's own lines are then reported as not
  // said, rather than shown under a speaker.
  settings.user = "";
  settings.members = {"Rob"};
  settings.clockSeconds = 23 * 3600 + 59 * 60 + 59.5;  // the load's pauses span midnight
  settings.delay = std::chrono::milliseconds(1500);
  const std::string transcript =
      Play("0 ok\n1 say Rob hi\n1.2 draft typing\n4 end\n", Render::kPlain, settings);
  const std::string notSaid = " * line not said (nobody is signed on): ¯¨˜  '*·~-.¸·²°˜";
  // The pause starts at 23:59:59.5 rounded half to even, midnight, and ends a second later.
  EXPECT_NE(transcript.find("0.000" + notSaid + "¨Stormcrest² by Qorvane\n"), std::string::npos)
      << transcript;
  // Rob's line still shows at its own time, 1.000.
  EXPECT_NE(transcript.find("1.000 Rob: hi\n"), std::string::npos) << transcript;
  // Load line 2 names nobody.
  EXPECT_NE(transcript.find("1.500" + notSaid + " loaded By \"\"\n"), std::string::npos)
      << transcript;
  // The end action at 4 stops the run there, not five seconds later. The draft stays in the input
  // box, and the ignored list is empty.
  EXPECT_TRUE(transcript.ends_with("4.000 * input: typing\n4.000 * ignored:\n")) << transcript;
}

}  // namespace
}  // namespace stormcrest::practice
