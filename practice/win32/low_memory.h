#pragma once
// Memory for the stand-in client's records at addresses below 4 GiB, so that the 32-bit fields
// of the records and of the member list's item data can hold them. One region is reserved at a
// chosen low address; every record gets pages of its own with an uncommitted page after them,
// so that a read past a record, or of a record that was freed, fails as it would in the client.
// (Wine lets another process read even uncommitted low pages: there such a read gives zeros, so
// a freed record still yields no name. Freed pages are reused only once the region is used up.)
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/desktop.h"

namespace stormcrest::practice::win32 {

class LowMemory {
 public:
  static constexpr std::size_t kPageBytes = 4096;

  // Reserves `pages` pages at the first of a few low addresses that is free; with `aboveTwoGiB`,
  // at 0x80000000 or above (still below 4 GiB), as a large-address-aware 32-bit client's heap.
  explicit LowMemory(std::size_t pages, bool aboveTwoGiB = false);
  ~LowMemory();
  LowMemory(const LowMemory&) = delete;
  LowMemory& operator=(const LowMemory&) = delete;

  // False when no region below 4 GiB could be reserved: every Allocate then gives 0.
  bool Ready() const { return base_ != 0; }
  RemoteAddress Base() const { return base_; }
  RemoteAddress End() const { return base_ + static_cast<RemoteAddress>(pages_ * kPageBytes); }

  // A zero-filled block; 0 when the region is full.
  RemoteAddress Allocate(std::size_t size);
  // Writes only inside a live block; anything else is ignored.
  void Write(RemoteAddress address, std::span<const std::byte> bytes);
  // The block's pages are decommitted: reads of them fail from now on.
  void Free(RemoteAddress address);

 private:
  struct Span {
    std::size_t firstPage = 0;
    std::size_t pages = 0;
  };
  std::optional<std::size_t> TakePages(std::size_t pages);

  RemoteAddress base_ = 0;
  std::size_t pages_ = 0;
  std::size_t nextPage_ = 0;
  std::vector<Span> freed_;                    // reused only once the region has been used up
  std::map<RemoteAddress, std::size_t> live_;  // block address -> its size in bytes
};

}  // namespace stormcrest::practice::win32
