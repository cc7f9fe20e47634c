// The record memory of the stand-in client: below 4 GiB, zero-filled, and unreadable where no
// record lives.
#include "practice/win32/low_memory.h"

#include "platform/win32/windows_api.h"
#include "tests/win32_support/address_space.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <gtest/gtest.h>

namespace stormcrest::practice::win32 {
namespace {

constexpr RemoteAddress kFourGiB = RemoteAddress{1} << 32;

// Reads this process's own memory the way the program reads the client's, through the system.
bool Readable(RemoteAddress address, std::size_t size, std::array<std::byte, 64>& buffer) {
  HANDLE self = OpenProcess(PROCESS_VM_READ, FALSE, GetCurrentProcessId());
  SIZE_T read = 0;
  const bool ok =
      ReadProcessMemory(self, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                        buffer.data(), size, &read) != 0 &&
      read == size;
  CloseHandle(self);
  return ok;
}

bool Readable(RemoteAddress address, std::size_t size) {
  std::array<std::byte, 64> buffer{};
  return Readable(address, size, buffer);
}

// Where no record lives a read fails on Windows; Wine maps the whole low range and gives zeros.
bool HoldsNothing(RemoteAddress address, std::size_t size) {
  std::array<std::byte, 64> buffer{};
  buffer.fill(std::byte{0x55});
  if (!Readable(address, size, buffer))
    return true;
  return std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size),
                     [](std::byte b) { return b == std::byte{0}; });
}

TEST(LowMemory, BlocksLieBelowFourGiBZeroFilledWithNothingReadableBehindThem) {
  LowMemory memory(64);
  ASSERT_TRUE(memory.Ready());
  EXPECT_LE(memory.End(), kFourGiB);

  const RemoteAddress first = memory.Allocate(32);
  const RemoteAddress second = memory.Allocate(24);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  for (const RemoteAddress block : {first, second}) {
    EXPECT_GE(block, memory.Base());
    EXPECT_LT(block, kFourGiB);
    EXPECT_TRUE(Readable(block, 24));
    std::array<std::byte, 24> zeros{};
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(block)),
                          zeros.data(), zeros.size()),
              0);
  }
  // The page after a block is never committed: a read past the record finds no other record.
  const std::array<std::byte, 4> word{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  memory.Write(second, word);
  EXPECT_TRUE(HoldsNothing(first + LowMemory::kPageBytes, 4));
  EXPECT_TRUE(HoldsNothing(second - 4, 4));
}

TEST(LowMemory, WritesStayInsideTheirBlockAndFreedBlocksCannotBeRead) {
  LowMemory memory(64);
  ASSERT_TRUE(memory.Ready());
  const RemoteAddress block = memory.Allocate(32);
  ASSERT_NE(block, 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(block));

  const std::array<std::byte, 4> word{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  memory.Write(block + 24, word);
  EXPECT_EQ(bytes[24], 1);
  EXPECT_EQ(bytes[27], 4);
  // Past the block's end (32 bytes), and outside any block: ignored.
  memory.Write(block + 30, word);
  EXPECT_EQ(bytes[30], 0);
  memory.Write(memory.Base() + 40 * LowMemory::kPageBytes, word);

  memory.Free(block);
  EXPECT_TRUE(HoldsNothing(block + 24, 4));
  memory.Write(block, word);  // a freed block takes no writes (and does not crash)
  memory.Free(block);         // nor a second free
}

TEST(LowMemory, AFullRegionGivesZeroAndReusesFreedPagesOnlyThen) {
  // Four pages: two blocks of one page, each with its guard page.
  LowMemory memory(4);
  ASSERT_TRUE(memory.Ready());
  const RemoteAddress first = memory.Allocate(16);
  const RemoteAddress second = memory.Allocate(16);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(memory.Allocate(16), 0u);
  memory.Free(first);
  const RemoteAddress again = memory.Allocate(16);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(Readable(again, 16));
  EXPECT_EQ(memory.Allocate(0), 0u);
}

TEST(LowMemory, AboveTwoGiBWhenAsked) {
  STORMCREST_SKIP_UNLESS_ABOVE_TWO_GIB();
  // A large-address-aware 32-bit client's heap: the upper half of the 32-bit space.
  LowMemory memory(16, /*aboveTwoGiB=*/true);
  ASSERT_TRUE(memory.Ready());
  EXPECT_GE(memory.Base(), RemoteAddress{0x80000000});
  EXPECT_LE(memory.End(), kFourGiB);
  const RemoteAddress block = memory.Allocate(32);
  ASSERT_NE(block, 0u);
  EXPECT_GE(block, RemoteAddress{0x80000000});
  EXPECT_TRUE(Readable(block, 32));
}

}  // namespace
}  // namespace stormcrest::practice::win32
