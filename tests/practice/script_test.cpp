/*
 * Checks the script reader. ParseScript turns each line of the form TIME VERB ARGS into one
 * ScriptAction, holding the verb, the time as a nanosecond count, and whichever name, form,
 * control and text the verb takes. The first bad line stops the parse and leaves an error with
 * that line's number and a message. When a form, control or menu item is misspelt, the message
 * also names the ones that exist. Comment and blank lines yield no action but still count as
 * lines, and RunLength gives how long a parsed script runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "practice/script.h"

namespace stormcrest::practice {
namespace {

using namespace std::chrono_literals;

TEST(Script, WellFormedLinesBecomeActions) {
  struct Case {
    std::string line;
    ScriptVerb verb;
    std::chrono::nanoseconds at;
    std::string name, form, control, text;
  };
  // Times are decimal seconds down to the nanosecond: "8.000000001" is 8 s plus 1 ns. Blanks, a
  // tab and a trailing CR around a bare verb are trimmed.
  const Case cases[] = {
      {"0 ok", ScriptVerb::kOk, 0s, "", "", "", ""},
      {"1.5 say Bob22 .x bob", ScriptVerb::kSay, 1500ms, "Bob22", "", "", ".x bob"},
      // The text is everything after the one blank that follows NAME, blanks kept.
      {"2 say Rob   two  blanks ", ScriptVerb::kSay, 2s, "Rob", "", "", "  two  blanks "},
      {"2 say \"Jo Ann\" hi", ScriptVerb::kSay, 2s, "Jo Ann", "", "", "hi"},
      {"2 say Rob", ScriptVerb::kSay, 2s, "Rob", "", "", ""},
      {"3 draft half a tho ", ScriptVerb::kDraft, 3s, "", "", "", "half a tho "},
      {"3.5 enter", ScriptVerb::kEnter, 3500ms, "", "", "", ""},
      {"4 click Form3.Label1", ScriptVerb::kClick, 4s, "", "Form3", "Label1", ""},
      {"4 choose Link sender", ScriptVerb::kChoose, 4s, "", "", "", "Link sender"},
      {"4 choose", ScriptVerb::kChoose, 4s, "", "", "", ""},
      {"5 type Form2.Text1 out to lunch", ScriptVerb::kType, 5s, "", "Form2", "Text1",
       "out to lunch"},
      {"5 type Form2.Text1", ScriptVerb::kType, 5s, "", "Form2", "Text1", ""},
      {"6 drag Form2.Picture1", ScriptVerb::kDrag, 6s, "", "Form2", "Picture1", ""},
      {"6 drag Form3", ScriptVerb::kDrag, 6s, "", "Form3", "", ""},
      {"7 join \"Jo Ann\"", ScriptVerb::kJoin, 7s, "Jo Ann", "", "", ""},
      {"7 leave jimbob", ScriptVerb::kLeave, 7s, "jimbob", "", "", ""},
      {"7 open Rob", ScriptVerb::kOpen, 7s, "Rob", "", "", ""},
      {"  8.000000001\tend  \r", ScriptVerb::kEnd, 8s + 1ns, "", "", "", ""},
  };
  // Each line is parsed on its own, as a whole script of one action.
  for (const Case& c : cases) {
    const Script script = ParseScript(c.line);
    ASSERT_FALSE(script.error) << c.line << ": " << script.error->message;
    ASSERT_EQ(script.actions.size(), 1u) << c.line;
    const ScriptAction& action = script.actions.front();
    EXPECT_EQ(action.verb, c.verb) << c.line;
    EXPECT_EQ(action.at, c.at) << c.line;
    EXPECT_EQ(action.name, c.name) << c.line;
    EXPECT_EQ(action.form, c.form) << c.line;
    EXPECT_EQ(action.control, c.control) << c.line;
    EXPECT_EQ(action.text, c.text) << c.line;
  }
}

TEST(Script, MalformedLinesStopWithTheirLineNumber) {
  struct Case {
    std::string source;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"1 ok\n2 shout hi", 2,
       "unknown verb \"shout\"; the verbs are ok, say, draft, click, choose, type, drag, join, "
       "leave, open, end, enter"},
      {"# comment\n\n1 OK", 3,
       "unknown verb \"OK\"; the verbs are ok, say, draft, click, choose, type, drag, join, leave, "
       "open, end, enter"},
      {"1 ok\nsoon ok", 2, "\"soon\" is not a number of seconds"},
      {"-1 ok", 1, "\"-1\" is not a number of seconds"},
      {"1. ok", 1, "\"1.\" is not a number of seconds"},
      {"1.0000000001 ok", 1, "\"1.0000000001\" is not a number of seconds"},
      {"2 ok\n1 ok", 2, "the time goes back (actions must be in time order)"},
      {"3", 1, "a verb is missing after the time"},
      {"1 ok now", 1, "ok: takes no arguments"},
      {"1 enter hello", 1, "enter: takes no arguments"},
      {"1 say", 1, "say: a NAME is missing"},
      {"1 say \"Jo Ann hi", 1, "say: the quoted NAME has no closing \""},
      {"1 say \"Jo Ann\"hi", 1, "say: a blank must follow the quoted NAME"},
      {"1 join Jo Ann", 1, "join: takes one NAME only (quote a name that holds blanks)"},
      {"1 click Label1", 1, "click: expected FORM.CONTROL, e.g. Form3.Label1"},
      {"1 click Form3.", 1, "click: expected FORM.CONTROL, e.g. Form3.Label1"},
      {"1 click Form3.Label1 twice", 1, "click: takes one FORM.CONTROL only"},
      {"1 type Form2 lunch", 1, "type: expected FORM.CONTROL, e.g. Form3.Label1"},
      {"1 drag", 1, "drag: expected FORM.CONTROL, e.g. Form3.Label1"},
      // A misspelt name is the script's fault, not the room's: it names what exists.
      {"1 ok\n2 click Form3.Label9", 2,
       "click: Form3 has no Label9; its controls are Label3 (X), Label2 (-), Label1 (Options)"},
      {"1 click Form9.Label1", 1,
       "click: no form Form9; the forms are Form3 (the main window), Form2 (the Idler), Form1 "
       "(the Link sender)"},
      // Form4 only carries the menu ("choose").
      {"1 drag Form4", 1,
       "drag: no form Form4; the forms are Form3 (the main window), Form2 (the Idler), Form1 "
       "(the Link sender)"},
      {"1 type Form3.Label1 hi", 1,
       "type: Form3.Label1 is not a text box; Form3's controls are Label3 (X), Label2 (-), "
       "Label1 (Options)"},
      {"1 click form3.Label1", 1,
       "click: no form form3; the forms are Form3 (the main window), Form2 (the Idler), Form1 "
       "(the Link sender)"},
      // A misspelt menu item stops the script as a misspelt control does.
      {"1 click Form3.Label1\n2 choose Idlr", 2,
       "choose: the menu has no item Idlr; its items are Idler, Link sender"},
      {"1 choose idler", 1, "choose: the menu has no item idler; its items are Idler, Link sender"},
  };
  // Each case checks both the line the parse stopped at and the exact message.
  for (const Case& c : cases) {
    const Script script = ParseScript(c.source);
    ASSERT_TRUE(script.error) << c.source;
    EXPECT_EQ(script.error->line, c.line) << c.source;
    EXPECT_EQ(script.error->message, c.message) << c.source;
  }
}

TEST(Script, RunEndsAtEndOrFiveSecondsAfterTheLastAction) {
  // 12 s is the last action at 7 plus five. An end at 3 cuts the run even though a say follows it.
  // A script with no actions still runs 5 s.
  EXPECT_EQ(RunLength(ParseScript("1 ok\n7 say Rob hi\n")), 12s);
  EXPECT_EQ(RunLength(ParseScript("1 ok\n3 end\n7 say Rob hi\n")), 3s);
  EXPECT_EQ(RunLength(ParseScript("# nothing\n")), 5s);
  const Script script = ParseScript("1 ok\r\n\r\n  # indented comment\r\n2.25 say Rob hi\r\n");
  ASSERT_FALSE(script.error);
  ASSERT_EQ(script.actions.size(), 2u);
  EXPECT_EQ(script.actions[1].line, 4);
  EXPECT_EQ(script.actions[1].text, "hi");
}

}  // namespace
}  // namespace stormcrest::practice
