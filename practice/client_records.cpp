#include "practice/client_records.h"

#include <algorithm>

namespace stormcrest::practice {

std::array<std::byte, kEntryRecordSize> EntryRecordBytes(std::uint32_t nameRecordAddress) {
  std::array<std::byte, kEntryRecordSize> bytes{};
  // The bytes the reader skips hold something, so that a reader at the wrong offset is caught.
  bytes.fill(std::byte{0xCD});
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[kNameRecordAddressOffset + i] =
        static_cast<std::byte>((nameRecordAddress >> (8 * i)) & 0xFF);
  }
  return bytes;
}

std::array<std::byte, kNameRecordSize> NameRecordBytes(std::string_view ansiName) {
  std::array<std::byte, kNameRecordSize> bytes{};
  bytes.fill(std::byte{'X'});
  const std::size_t length = std::min(ansiName.size(), kScreenNameBytes);
  for (std::size_t i = 0; i < kScreenNameBytes; ++i) {
    bytes[kScreenNameOffset + i] = i < length ? static_cast<std::byte>(ansiName[i]) : std::byte{0};
  }
  return bytes;
}

}  // namespace stormcrest::practice
