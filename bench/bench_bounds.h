#pragma once
// The benchmarks' own bounds on waiting for the stand-in client, in one place. (The program's
// waits keep theirs from platform/bounds.h.)
#include <chrono>

namespace stormcrest::bench::bench_bounds {

using namespace std::chrono_literals;

// The stand-in client to start and show its room (Wine may be loading its libraries).
inline constexpr std::chrono::milliseconds kStandInReady = 30s;
// The stand-in client to end after it was asked to; it is stopped after that.
inline constexpr std::chrono::milliseconds kStandInExit = 5s;
// A chat line the stand-in said to reach the chat scanner.
inline constexpr std::chrono::milliseconds kChatLineSeen = 5s;
// A window the benchmark closed to be gone.
inline constexpr std::chrono::milliseconds kWindowGone = 5s;
// The program under test to show its window after start (footprint).
inline constexpr std::chrono::milliseconds kProgramStart = 30s;

}  // namespace stormcrest::bench::bench_bounds
