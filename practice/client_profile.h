#pragma once
// A snapshot's profile played by the stand-in: each switch the probe's watch named, applied as the
// practice tools apply it on their command line.
#include <optional>
#include <vector>

#include "practice/client_options.h"
#include "probe/snapshot.h"

namespace stormcrest::practice {

// Sets `options` from the profile's switches in order. The first switch the stand-in does not
// have, or whose value it refuses, is an error with the switch's line in the snapshot (the
// switches before it are applied).
std::optional<probe::SnapshotError> ApplyProfile(const std::vector<probe::ProfileSwitch>& profile,
                                                 ClientOptions& options);

}  // namespace stormcrest::practice
