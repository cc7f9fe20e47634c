#include "practice/win32/low_memory.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace stormcrest::practice::win32 {
namespace {

constexpr RemoteAddress kFourGiB = RemoteAddress{1} << 32;
// Low addresses that programs seldom use, tried in turn; the first free one wins.
constexpr RemoteAddress kCandidates[] = {0x10000000, 0x20000000, 0x30000000, 0x40000000,
                                         0x50000000, 0x60000000, 0x70000000, 0x08000000};
// The upper half of a 32-bit space: addresses whose item data has the sign bit set. The first
// is the very edge.
constexpr RemoteAddress kHighCandidates[] = {0x80000000, 0x90000000, 0xA0000000,
                                             0xC0000000, 0xE0000000, 0xF0000000};

LPVOID AsPointer(RemoteAddress address) {
  return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
}

}  // namespace

LowMemory::LowMemory(std::size_t pages, bool aboveTwoGiB) {
  const std::size_t bytes = pages * kPageBytes;
  const std::span<const RemoteAddress> candidates =
      aboveTwoGiB ? std::span<const RemoteAddress>(kHighCandidates)
                  : std::span<const RemoteAddress>(kCandidates);
  for (const RemoteAddress candidate : candidates) {
    if (candidate + bytes > kFourGiB)
      continue;
    void* reserved = VirtualAlloc(AsPointer(candidate), bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (reserved == nullptr)
      continue;
    const auto address = static_cast<RemoteAddress>(reinterpret_cast<std::uintptr_t>(reserved));
    // The system may round the address; what counts is that the whole region is below 4 GiB.
    if (address + bytes > kFourGiB) {
      VirtualFree(reserved, 0, MEM_RELEASE);
      continue;
    }
    base_ = address;
    pages_ = pages;
    return;
  }
}

LowMemory::~LowMemory() {
  if (base_ != 0)
    VirtualFree(AsPointer(base_), 0, MEM_RELEASE);
}

std::optional<std::size_t> LowMemory::TakePages(std::size_t pages) {
  // One more page stays uncommitted behind the block.
  const std::size_t withGuard = pages + 1;
  if (nextPage_ + withGuard <= pages_) {
    const std::size_t first = nextPage_;
    nextPage_ += withGuard;
    return first;
  }
  const auto reusable = std::find_if(freed_.begin(), freed_.end(),
                                     [pages](const Span& span) { return span.pages == pages; });
  if (reusable == freed_.end())
    return std::nullopt;
  const std::size_t first = reusable->firstPage;
  freed_.erase(reusable);
  return first;
}

RemoteAddress LowMemory::Allocate(std::size_t size) {
  if (base_ == 0 || size == 0)
    return 0;
  const std::size_t pages = (size + kPageBytes - 1) / kPageBytes;
  const std::optional<std::size_t> first = TakePages(pages);
  if (!first)
    return 0;
  const RemoteAddress address = base_ + static_cast<RemoteAddress>(*first * kPageBytes);
  // Committed pages come zero-filled.
  if (VirtualAlloc(AsPointer(address), pages * kPageBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    freed_.push_back({*first, pages});
    return 0;
  }
  live_[address] = size;
  return address;
}

void LowMemory::Write(RemoteAddress address, std::span<const std::byte> bytes) {
  // The block that starts at or before the address must hold the whole write.
  auto block = live_.upper_bound(address);
  if (block == live_.begin())
    return;
  --block;
  const RemoteAddress blockEnd = block->first + block->second;
  if (address + bytes.size() > blockEnd)
    return;
  std::memcpy(AsPointer(address), bytes.data(), bytes.size());
}

void LowMemory::Free(RemoteAddress address) {
  const auto block = live_.find(address);
  if (block == live_.end())
    return;
  const std::size_t pages = (block->second + kPageBytes - 1) / kPageBytes;
  VirtualFree(AsPointer(address), pages * kPageBytes, MEM_DECOMMIT);
  freed_.push_back({static_cast<std::size_t>((address - base_) / kPageBytes), pages});
  live_.erase(block);
}

}  // namespace stormcrest::practice::win32
