// The desktops' contract on the simulated desktop; tests/win32/contract_test.cpp runs the same
// cases on Windows.
#include "tests/contract/desktop_contract.h"
#include "tests/contract/loop_contract.h"
#include "tests/contract/toolkit_contract.h"
#include "tests/sim/contract_world.h"

namespace stormcrest::contract {

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, DesktopContract, sim::ContractWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, LoopContract, sim::ContractWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, ToolkitContract, sim::ContractWorld);

}  // namespace stormcrest::contract
