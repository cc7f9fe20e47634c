#pragma once
// The stand-in client rebuilt from a snapshot: the captured window tree, captions, texts and
// member records, with the stand-in's usual behaviour for what a snapshot cannot hold (a
// double-click on the member list, a click on an ignore box, a keyword, a send).
#include <memory>

#include "platform/sim/sim_desktop.h"
#include "practice/sim_client.h"
#include "probe/snapshot.h"

namespace stormcrest::practice {

struct ReplayedClient {
  std::unique_ptr<SimClient> client;
  // The room the stand-in plays its part in: the document window holding the conversation
  // (the chat room when the program can find one). 0 when the snapshot has none.
  RoomId room = 0;
};

ReplayedClient ReplaySnapshot(sim::SimDesktop& desktop, sim::VirtualClock& clock,
                              const probe::Snapshot& snapshot);

}  // namespace stormcrest::practice
