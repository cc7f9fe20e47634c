#pragma once
// The stand-in client's member records as they lie in its memory: an entry record pointing at a
// name record, and the bytes of each.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/desktop.h"

namespace stormcrest::practice {

// Entry record: 24 bytes the reader skips, then the name record's 32-bit address.
// Name record: 6 bytes the reader skips, then the 16-byte ANSI screen name (zero-terminated when
// shorter), then bytes that are no part of the name.
inline constexpr std::size_t kEntryRecordSize = 32;
inline constexpr std::size_t kNameRecordAddressOffset = 24;
inline constexpr std::size_t kNameRecordSize = 24;
inline constexpr std::size_t kScreenNameOffset = 6;
inline constexpr std::size_t kScreenNameBytes = 16;

// Where the records of a client with highRecords begin: the first address whose item data has
// the sign bit set.
inline constexpr RemoteAddress kHighRecordsFrom = 0x80000000;

std::array<std::byte, kEntryRecordSize> EntryRecordBytes(std::uint32_t nameRecordAddress);
// The name is given in ANSI bytes; more than 16 are cut to 16.
std::array<std::byte, kNameRecordSize> NameRecordBytes(std::string_view ansiName);

}  // namespace stormcrest::practice
