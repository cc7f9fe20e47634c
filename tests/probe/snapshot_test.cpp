// The snapshot's text format: what it writes reads back the same, and a malformed file is refused
// with its line number.
#include <gtest/gtest.h>

#include "probe/snapshot.h"

namespace stormcrest::probe {
namespace {

TEST(SnapshotFormat, AwkwardTextsAndFailedReadsComeBackAsWritten) {
  Snapshot snapshot;
  // The caption carries quotes and a backslash the writer must escape, and std::nullopt as the
  // last field is an unread text that must come back absent, not empty.
  snapshot.windows.push_back({1, 0, "AOL Frame25", "America \"Online\" \\ 2.0", std::nullopt});
  snapshot.windows.push_back(
      {2, 1, "RICHCNTL", "", std::string("a\r\nb\nc\rd\te\x01\x7f Zoë²\0x", 22)});
  snapshot.windows.push_back({3, 1, "_AOL_Listbox", "", std::nullopt});
  // The member list points at window 3, the listbox, and a count of -1 has to be written and read
  // back as it is.
  snapshot.memberList = 3;
  snapshot.memberCount = -1;
  CapturedEntry readable{0, 0x00410020, 0x00410000, {}, "Bob22"};
  // Bytes past the seventh are zero; the 0xFF after the terminator checks that bytes past the name
  // are kept.
  readable.nameBytes = std::array<std::uint8_t, kNameFieldBytes>{'B', 'o', 'b', '2', '2', 0, 0xFF};
  snapshot.entries.push_back(readable);
  // Neither name record nor bytes here, and a record without bytes next: missing fields must stay
  // missing.
  snapshot.entries.push_back({1, 0xFFFFFFFF, std::nullopt, std::nullopt, ""});
  snapshot.entries.push_back({2, 0x10, 0x20, std::nullopt, ""});
  snapshot.notes.push_back("a \"note\"\n");

  const std::string written = WriteSnapshot(snapshot);
  const ParsedSnapshot parsed = ParseSnapshot(written);
  ASSERT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message;
  // Writing what was read gives the same text byte for byte, which covers every field at once.
  EXPECT_EQ(WriteSnapshot(parsed.snapshot), written);
  EXPECT_EQ(parsed.snapshot.windows[1].text, snapshot.windows[1].text);
  EXPECT_FALSE(parsed.snapshot.entries[1].nameRecord);
  EXPECT_EQ(parsed.snapshot.entries[2].nameRecord, 0x20u);
  EXPECT_FALSE(parsed.snapshot.entries[2].nameBytes);
  EXPECT_EQ(parsed.snapshot.entries[0].nameBytes, readable.nameBytes);
  // CR LF inside texts never splits a record.
  EXPECT_EQ(written.find("a\r\n"), std::string::npos);
}

// Any cut at a line boundary loses the end line, and the file is refused at its last line.
TEST(SnapshotFormat, AFileCutAtAnyLineIsRefused) {
  Snapshot snapshot;
  snapshot.windows.push_back({1, 0, "AOL Frame25", "x", std::nullopt});
  snapshot.windows.push_back({2, 1, "RICHCNTL", "", "hello"});
  snapshot.notes.push_back("a note");
  const std::string written = WriteSnapshot(snapshot);
  ASSERT_FALSE(ParseSnapshot(written).error);
  int lines = 0;
  // Each cut ends just after a newline and the file's last newline is never reached, so the whole
  // file is never tried; lines counts the lines each cut keeps.
  for (std::size_t end = written.find('\n'); end + 1 < written.size();
       end = written.find('\n', end + 1)) {
    ++lines;
    const ParsedSnapshot cut = ParseSnapshot(written.substr(0, end + 1));
    ASSERT_TRUE(cut.error) << written.substr(0, end + 1);
    EXPECT_EQ(cut.error->line, lines);
    EXPECT_NE(cut.error->message.find("no end line"), std::string::npos) << cut.error->message;
  }
  EXPECT_EQ(lines, 5);  // the header, two windows, a text and a note
}

TEST(SnapshotFormat, CommentsBlankLinesAndCrLfEndsAreRead) {
  // Version 1 needs no end line, so this text is whole; the CR before each LF must go, or the
  // caption would read back with a CR.
  const ParsedSnapshot parsed = ParseSnapshot(
      "# the report\r\nstormcrest-snapshot 1\r\n\r\nwindow 1 0 \"AOL Frame25\" \"x\"\r\n");
  ASSERT_FALSE(parsed.error);
  ASSERT_EQ(parsed.snapshot.windows.size(), 1u);
  EXPECT_EQ(parsed.snapshot.windows[0].caption, "x");
}

TEST(SnapshotFormat, MalformedFilesAreRefusedWithTheirLine) {
  struct Case {
    std::string source;
    int line;
    std::string says;
  };
  // Version 1 files stop at their last record; version 2 ones need an end line, which version 1
  // reads as an unknown kind.
  const std::string head = "stormcrest-snapshot 1\n";
  const std::string v2 = "stormcrest-snapshot 2\n";
  const std::vector<Case> cases = {
      {"", 0, "empty"},
      {"window 1 0 \"a\" \"b\"\n", 1, "not a snapshot"},
      {"stormcrest-snapshot 9\n", 1, "version 9; this program reads 1 to"},
      {"stormcrest-snapshot 0\n", 1, "version 0"},
      {head + "button 1\n", 2, "unknown line kind"},
      {head + "window 1 0 \"a\" \"b\"\nend\n", 3, "unknown line kind \"end\""},
      {v2 + "window 1 0 \"a\" \"b\"\n\n# a comment\n", 4, "no end line"},
      {v2, 1, "no end line"},
      {v2 + "end\nwindow 1 0 \"a\" \"b\"\n", 3, "after the end line (line 2)"},
      {v2 + "end 1\n", 2, "\"end\" alone"},
      {v2 + "window 1 2 \"a\" \"b\"\nwindow 2 0 \"a\" \"b\"\nend\n", 2,
       "its parent 2 comes after it"},
      {v2 + "window 1 0 \"a\" \"b\"\nwindow 2 7 \"a\" \"b\"\nend\n", 3,
       "window 2: its parent 7 is not in the snapshot"},
      {head + "window 1 0 \"a\" \"b\"\nwindow 1 0 \"a\" \"b\"\n", 3, "unique"},
      {head + "window 1 0 \"a\" \"b\n", 2, "window ID"},
      {head + "window 1 0 \"a\\q\" \"b\"\n", 2, "window ID"},
      {head + "text 4 \"x\"\n", 2, "not in the snapshot"},
      {head + "list 4 1\n", 2, "list ID COUNT"},
      {head + "entry 0 0x10 - 00ff \"\"\n", 2, "32 hex digits"},
      {head + "entry 0 0x10 0xZZ - \"\"\n", 2, "P is an address"},
      {head + "entry 0 0x10 - -\n", 2, "entry INDEX"},
  };
  for (const Case& c : cases) {
    const ParsedSnapshot parsed = ParseSnapshot(c.source);
    ASSERT_TRUE(parsed.error) << c.source;
    EXPECT_EQ(parsed.error->line, c.line) << c.source;
    EXPECT_NE(parsed.error->message.find(c.says), std::string::npos)
        << c.source << " -> " << parsed.error->message;
  }
}

}  // namespace
}  // namespace stormcrest::probe
