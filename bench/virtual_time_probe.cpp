// Linked into copies of the simulated test suites, with the linker routing every call of
// VirtualClock::AdvanceTo through here (-Wl,--wrap): adds up how far the tests moved their
// virtual clocks, and says so on the error stream when the suite ends.
#include <cstdio>

#include "platform/sim/sim_desktop.h"

namespace {

using stormcrest::Instant;
using stormcrest::sim::VirtualClock;

// The sum has to outlive every test and be read at exit, and the linker's hook is a free
// function: a function-level static is the one place it can live.
struct VirtualTimeTotal {
  Instant total{0};
  ~VirtualTimeTotal() {
    std::fprintf(stderr, "virtual time: %.3f s\n", std::chrono::duration<double>(total).count());
  }
};

VirtualTimeTotal& Total() {
  static VirtualTimeTotal total;
  return total;
}

}  // namespace

// The member function's mangled name: `this` comes first, the instant after it.
extern "C" {
void __real__ZN10stormcrest3sim12VirtualClock9AdvanceToENSt6chrono8durationIlSt5ratioILl1ELl1000000000EEEE(
    VirtualClock* clock, Instant when);

void __wrap__ZN10stormcrest3sim12VirtualClock9AdvanceToENSt6chrono8durationIlSt5ratioILl1ELl1000000000EEEE(
    VirtualClock* clock, Instant when) {
  const Instant before = clock->Now();
  __real__ZN10stormcrest3sim12VirtualClock9AdvanceToENSt6chrono8durationIlSt5ratioILl1ELl1000000000EEEE(
      clock, when);
  Total().total += clock->Now() - before;
}
}
