#pragma once
// What the fuzz targets share: the check that stops a run, and a started hand-built client (the
// one the client tests use), so that every caption, text and record is the fuzzer's.
#include <cstdlib>

#include "tests/support/hand_built_client.h"

namespace stormcrest::fuzzing {

namespace wc = test_support::wc;

inline void Check(bool holds) {
  if (!holds)
    std::abort();
}

// The client's frame and MDI client, with no document window yet.
struct BareClient : test_support::HandBuiltClient {
  BareClient() { StartClient(); }
};

}  // namespace stormcrest::fuzzing
