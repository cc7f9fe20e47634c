// The member list read out of the client's memory, on random memory, random item data (inside,
// across and outside blocks, LB_ERR, values wider than 32 bits), failing reads, names without a
// terminator and nonsense counts. A plain reference reader over the same memory is the oracle.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/room.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_desktop.h"

using namespace stormcrest;
using fuzzing::Check;

namespace {

struct Memory {
  std::map<RemoteAddress, std::vector<std::byte>> blocks;
  std::set<RemoteAddress> failing;

  // As ReadProcessMemory: all of it from one block, or nothing (the buffer stays zero).
  template <std::size_t N>
  std::array<std::byte, N> Read(RemoteAddress address) const {
    std::array<std::byte, N> out{};
    if (failing.contains(address))
      return out;
    for (const auto& [start, bytes] : blocks) {
      if (address >= start && address - start <= bytes.size() &&
          N <= bytes.size() - (address - start)) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(address - start), N, out.begin());
      }
    }
    return out;
  }
};

std::string ExpectedName(const Memory& memory, LResult itemData) {
  const RemoteAddress entry = static_cast<std::uint32_t>(itemData);
  const auto pointer = memory.Read<4>(entry + client::kNameRecordAddressOffset);
  std::uint32_t nameRecord = 0;
  for (int i = 3; i >= 0; --i)
    nameRecord =
        (nameRecord << 8) | std::to_integer<std::uint32_t>(pointer[static_cast<std::size_t>(i)]);
  const auto name = memory.Read<16>(RemoteAddress{nameRecord} + client::kScreenNameOffset);
  std::string ansi;
  for (const std::byte b : name) {
    if (b == std::byte{0})
      break;
    ansi += static_cast<char>(b);
  }
  return text::Cp1252ToUtf8(ansi);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzzing::BareClient client;
  Memory memory;

  std::vector<RemoteAddress> starts;
  const int blockCount = input.ConsumeIntegralInRange<int>(1, 6);
  for (int b = 0; b < blockCount; ++b) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const RemoteAddress start = client.desktop.Allocate(client.process, length);
    std::vector<std::byte> bytes(length);
    for (std::byte& byte : bytes)
      byte = static_cast<std::byte>(input.ConsumeIntegral<std::uint8_t>());
    client.desktop.WriteMemory(client.process, start, bytes);
    memory.blocks[start] = bytes;
    starts.push_back(start);
  }
  // Blocks may hold addresses of one another, as the client's records do.
  const int links = input.ConsumeIntegralInRange<int>(0, 4);
  for (int l = 0; l < links; ++l) {
    const RemoteAddress from =
        starts[input.ConsumeIntegralInRange<std::size_t>(0, starts.size() - 1)];
    const RemoteAddress to =
        starts[input.ConsumeIntegralInRange<std::size_t>(0, starts.size() - 1)] +
        input.ConsumeIntegralInRange<RemoteAddress>(0, 8);
    std::vector<std::byte>& bytes = memory.blocks[from];
    if (bytes.size() < client::kNameRecordAddressOffset + 4)
      continue;
    std::array<std::byte, 4> le{};
    for (std::size_t i = 0; i < 4; ++i)
      le[i] = static_cast<std::byte>((to - client::kScreenNameOffset) >> (8 * i));
    std::copy(le.begin(), le.end(), bytes.begin() + client::kNameRecordAddressOffset);
    client.desktop.WriteMemory(client.process, from + client::kNameRecordAddressOffset, le);
  }

  std::vector<LResult> itemData;
  const int entries = input.ConsumeIntegralInRange<int>(0, 12);
  for (int e = 0; e < entries; ++e) {
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:  // a block, at or a little past its start
      case 1:
        itemData.push_back(static_cast<LResult>(
            starts[input.ConsumeIntegralInRange<std::size_t>(0, starts.size() - 1)] +
            input.ConsumeIntegralInRange<RemoteAddress>(0, 72) - client::kNameRecordAddressOffset));
        break;
      case 2:
        itemData.push_back(lb::kErr);
        break;
      case 3:
        itemData.push_back(static_cast<LResult>(input.ConsumeIntegral<std::uint32_t>()));
        break;
      default:
        itemData.push_back(input.ConsumeIntegral<LResult>());
        break;
    }
  }
  const int countChoice = input.ConsumeIntegralInRange<int>(0, 3);
  const LResult count = countChoice == 0   ? static_cast<LResult>(entries)
                        : countChoice == 1 ? lb::kErr
                        : countChoice == 2 ? static_cast<LResult>(entries) + 3
                                           : input.ConsumeIntegralInRange<LResult>(-1000, 0);

  // Reads at some of the addresses the reader will use fail.
  const int faults = input.ConsumeIntegralInRange<int>(0, 3);
  for (int f = 0; f < faults && !itemData.empty(); ++f) {
    const LResult d = itemData[input.ConsumeIntegralInRange<std::size_t>(0, itemData.size() - 1)];
    memory.failing.insert(RemoteAddress{static_cast<std::uint32_t>(d)} +
                          client::kNameRecordAddressOffset);
  }
  client.desktop.SetReadFault(
      [&memory](ProcessId, RemoteAddress address) { return memory.failing.contains(address); });

  const std::string user = input.ConsumeRandomLengthString(20);
  client.Child(client.mdi, fuzzing::wc::kChild, std::string(client::kWelcomePrefix) + user + "!");
  const std::string self = client::UserScreenName(client.desktop);
  const std::int16_t includeSelf = input.ConsumeBool() ? client::kIncludeSelf : std::int16_t{0};

  fuzzing::BareClient::RoomProcs procs;
  procs.list = [&](WindowHandle, const sim::SimMessage& m) -> std::optional<LResult> {
    if (m.message == lb::kGetCount)
      return count;
    if (m.message == lb::kGetItemData) {
      const auto index = static_cast<std::size_t>(m.wParam);
      return index < itemData.size() ? itemData[index] : lb::kErr;
    }
    return std::nullopt;
  };
  client.BuildRoom(std::move(procs));

  std::vector<std::string> expected;
  const LResult visited = std::clamp<LResult>(count, 0, client::kMaxMemberListEntries);
  for (LResult i = 0; i < visited; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::string name =
        ExpectedName(memory, index < itemData.size() ? itemData[index] : lb::kErr);
    if (name != self || includeSelf == client::kIncludeSelf)
      expected.push_back(name);
  }

  std::vector<std::string> got;
  client::AddRoomToList(
      client.desktop, [&got](const std::string& name) { got.push_back(name); }, includeSelf);
  Check(got == expected);
  for (const std::string& name : got)
    Check(text::CharacterCount(name) <= client::kScreenNameBytes);
  Check(client.desktop.OpenHandleCount() == 0);
  return 0;
}
