// The desktops' contract on Windows; tests/sim/contract_test.cpp runs the same cases on the
// simulated desktop.
#include "tests/win32/contract_world.h"

#include "tests/contract/desktop_contract.h"
#include "tests/contract/loop_contract.h"
#include "tests/contract/toolkit_contract.h"

namespace stormcrest::contract {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, DesktopContract, win32::ContractWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LoopContract, win32::ContractWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ToolkitContract, win32::ContractWorld);

}  // namespace stormcrest::contract
