#pragma once
// The chat scanner as it was before it shared one look between instances and tested for a
// change before reading: a look every 40 ms that walks to the room and reads the whole
// conversation, one scanner on its own. Kept for the benchmark only, as the measured baseline.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace stormcrest::bench {

class BaselineChatScanner {
 public:
  BaselineChatScanner(Desktop& desktop, EventLoop& events);
  ~BaselineChatScanner();
  BaselineChatScanner(const BaselineChatScanner&) = delete;
  BaselineChatScanner& operator=(const BaselineChatScanner&) = delete;

  // Starts watching. Lines already in the room (or in a room first seen later) are not reported.
  void ScanOn();

  // Raised for every new line: the speaker's screen name, then the line's text.
  std::function<void(const std::string& screenName, const std::string& text)> ChatLine;

  // What the scanner has done so far, for tests and benchmarks.
  struct Figures {
    std::size_t looks = 0;       // looks at a room's conversation
    std::size_t rereads = 0;     // readings repeated because the text outgrew the room left
    std::size_t unreadable = 0;  // looks that got no whole reading (no answer, or ever growing)
    std::size_t resyncs = 0;     // times the place was lost and taken again at the box's end
    std::size_t lines = 0;       // lines reported
  };
  const Figures& figures() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stormcrest::bench
