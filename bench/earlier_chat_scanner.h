#pragma once
// The chat scanner as it was before its quiet pace stepped down (one pair of looks every 80 ms
// however long the room stays quiet, the length and the start asked at each), with its pacing
// frozen here. Kept for the benchmark only, measured beside the program's.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::bench {

// One look at the room per tick for every scanner on it: the room is found and its conversation
// read once, and each scanner decides on its own which lines are new to it. A look asks the
// conversation's length, then its first characters, and reads it whole only when either changed
// or a whole reading is due (kWholeReadingInterval). The looks come at
// kScanInterval while lines come, at kQuietScanInterval after a quiet
// spell, and at the fast pace again from the first look that finds a change. Where the client
// raises window events for its conversation box, an event wakes a look at once; once the box's
// changes have come announced a few times in a row (kEventsTrustedAfter), the looks
// wait for the events and come on their own only at kTrustedScanInterval, until such
// a look finds a change no event announced.
class EarlierChatRoomWatch {
 public:
  EarlierChatRoomWatch(Desktop& desktop, EventLoop& events);
  ~EarlierChatRoomWatch();
  EarlierChatRoomWatch(const EarlierChatRoomWatch&) = delete;
  EarlierChatRoomWatch& operator=(const EarlierChatRoomWatch&) = delete;

 private:
  friend class EarlierChatScanner;
  struct State;
  std::unique_ptr<State> state_;
};

class EarlierChatScanner {
 public:
  // A scanner with a watch of its own.
  EarlierChatScanner(Desktop& desktop, EventLoop& events);
  // A scanner sharing `watch`'s looks with the other scanners on it.
  explicit EarlierChatScanner(std::shared_ptr<EarlierChatRoomWatch> watch);
  ~EarlierChatScanner();
  EarlierChatScanner(const EarlierChatScanner&) = delete;
  EarlierChatScanner& operator=(const EarlierChatScanner&) = delete;

  // Starts watching. Lines already in the room (or in a room first seen later) are not reported.
  void ScanOn();

  // Raised for every new line: the speaker's screen name, then the line's text.
  std::function<void(const std::string& screenName, const std::string& text)> ChatLine;

  // What the scanner has done so far, for tests and benchmarks.
  struct Figures {
    std::size_t looks = 0;       // looks at a room's conversation
    std::size_t wokenLooks = 0;  // of them, looks the client's window events brought
    std::size_t readings = 0;    // whole readings taken (the other looks found no change)
    std::size_t rereads = 0;     // readings repeated because the text outgrew the room left
    std::size_t unreadable = 0;  // looks that got no whole reading (no answer, or ever growing)
    std::size_t resyncs = 0;     // times the place was lost and taken again at the box's end
    std::size_t lines = 0;       // lines reported
  };
  const Figures& figures() const;

 private:
  friend class EarlierChatRoomWatch;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::bench
