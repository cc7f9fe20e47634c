/*
 * These tests cover AddRoomToList and RoomCount against the SimClient fixture. RoomWithUser starts
 * the client, signs on as "Bob22", adds a room and joins the given members. ReadRoom appends each
 * name AddRoomToList reports to a list the caller can seed. The cases check the includeSelf
 * handling, the 16-byte name field, how the client process is opened and closed, reads that fail,
 * item data masking, bounded counts, and that only the topmost room is counted.
 */
#include "client/room.h"

#include <gtest/gtest.h>

#include "tests/client/sim_fixture.h"

namespace stormcrest::client {
namespace {

using testing::SimClient;

// The list is taken by value, so a test can seed entries and see where the reported names are
// appended.
std::vector<std::string> ReadRoom(Desktop& desktop, std::int16_t includeSelf,
                                  std::vector<std::string> list = {}) {
  AddRoomToList(
      desktop, [&](const std::string& name) { list.push_back(name); }, includeSelf);
  return list;
}

struct RoomWithUser {
  SimClient c;
  SimClient::Room* room = nullptr;
  RoomWithUser(std::initializer_list<std::string_view> members) {
    c.StartClient();
    c.SignOn("Bob22");
    room = &c.AddRoom();
    for (std::string_view name : members)
      c.Join(*room, name);
  }
};

TEST(AddRoomToList, IncludeSelfOnlyForMinusOne) {
  struct Case {
    std::int16_t includeSelf;
    std::vector<std::string> names;
  };
  // Only kIncludeSelf adds the user's own entry; 1 behaves like 0.
  const Case cases[] = {
      {0, {"bob22", "Rob", "Rob"}},
      {kIncludeSelf, {"Bob22", "bob22", "Rob", "Rob"}},
      {1, {"bob22", "Rob", "Rob"}},
  };
  for (const Case& test : cases) {
    // Case-only differences from the user's name are other members; duplicates stand twice.
    RoomWithUser r({"Bob22", "bob22", "Rob", "Rob"});
    EXPECT_EQ(ReadRoom(r.c.desktop, test.includeSelf), test.names) << test.includeSelf;
  }
}

TEST(AddRoomToList, AppendsAfterWhatTheListHeld) {
  RoomWithUser r({"Amy", "Zed"});
  EXPECT_EQ(ReadRoom(r.c.desktop, 0, {"kept"}), (std::vector<std::string>{"kept", "Amy", "Zed"}));
}

TEST(AddRoomToList, NameFieldIsSixteenAnsiBytes) {
  // The names are 15, 16 and 19 bytes long: the first two come back whole, and the 19-byte name is
  // cut to 16. The non-ASCII bytes of the last name come back as the UTF-8 the expectation shows.
  RoomWithUser r({"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRS", "Zo\xEB\xB2"});
  EXPECT_EQ(ReadRoom(r.c.desktop, 0),
            (std::vector<std::string>{"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP",
                                      "Zoë²"}));
}

TEST(AddRoomToList, OpensTheClientForReadingOnlyAndAlwaysCloses) {
  // Whether or not the room is empty, the client process is opened exactly once, with the access
  // mask shown and no inheritance, and the handle is closed afterwards.
  for (bool empty : {true, false}) {
    RoomWithUser r({});
    if (!empty)
      r.c.Join(*r.room, "Amy");
    ReadRoom(r.c.desktop, 0);
    const auto& opened = r.c.desktop.OpenProcessLog();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].processId, r.c.process);
    EXPECT_EQ(opened[0].access, 0x0010u | 0x000F0000u);
    EXPECT_FALSE(opened[0].inheritHandle);
    EXPECT_EQ(r.c.desktop.OpenHandleCount(), 0);
  }
}

TEST(AddRoomToList, NoRoomLeavesTheListAsItWas) {
  SimClient c;
  c.StartClient();
  c.SignOn("Bob22");
  // With no room open, the seeded list is unchanged, the process is never opened and the count is
  // 0.
  EXPECT_EQ(ReadRoom(c.desktop, kIncludeSelf, {"kept"}), std::vector<std::string>{"kept"});
  EXPECT_TRUE(c.desktop.OpenProcessLog().empty());
  EXPECT_EQ(RoomCount(c.desktop), 0);
}

TEST(AddRoomToList, FailedReadsGiveEmptyNames) {
  RoomWithUser r({"Amy", "Gone", "Zed"});
  // A member who left: records freed, then the list still counting them.
  r.c.desktop.FreeMemory(r.c.process, r.room->nameRecords[1]);
  // Three real entries with a reported count of 4 gives index 3, which answers LB_ERR. Together
  // with the freed record at index 1, this yields two empty names.
  r.room->reportedCount = 4;  // entry 3 answers LB_ERR
  EXPECT_EQ(ReadRoom(r.c.desktop, 0), (std::vector<std::string>{"Amy", "", "Zed", ""}));
  // Not signed on: the user's name is empty too, so empty names are then left out.
  r.c.desktop.DestroyWindow(
      r.c.desktop.FindWindowEx(r.c.mdi, 0, window_class::kChild, "Welcome, Bob22!"));
  // Once the welcome window is gone, the user's name reads as empty, so the empty entries now
  // count as the user and are dropped.
  EXPECT_EQ(ReadRoom(r.c.desktop, 0), (std::vector<std::string>{"Amy", "Zed"}));
}

TEST(AddRoomToList, ItemDataIsAThirtyTwoBitAddress) {
  RoomWithUser r({"Amy"});
  // A list box that hands back its 32-bit item data sign-extended or with junk above.
  r.room->itemData[0] |= static_cast<LResult>(0xFFFFFFFF00000000ULL);
  EXPECT_EQ(ReadRoom(r.c.desktop, 0), std::vector<std::string>{"Amy"});
}

TEST(AddRoomToList, NonsenseCountsAreBounded) {
  RoomWithUser r({"Amy"});
  r.room->reportedCount = lb::kErr;
  EXPECT_TRUE(ReadRoom(r.c.desktop, 0).empty());
  // A count of 2^40 is capped at kMaxMemberListEntries, and an LB_ERR count yields nothing.
  r.room->reportedCount = LResult{1} << 40;
  EXPECT_EQ(ReadRoom(r.c.desktop, kIncludeSelf).size(),
            static_cast<std::size_t>(kMaxMemberListEntries));
}

TEST(RoomCount, CountsTheTopmostRoomsList) {
  RoomWithUser r({"Amy", "Zed"});
  EXPECT_EQ(RoomCount(r.c.desktop), 2);
  SimClient::Room& other = r.c.AddRoom();
  r.c.desktop.BringToTop(other.window);
  // The new room is on top and has no members, so the count follows it to 0.
  EXPECT_EQ(RoomCount(r.c.desktop), 0);
}

}  // namespace
}  // namespace stormcrest::client
