// The tests' wrappers of system services start from the simulated PC's pass-through base.
#pragma once

#include "simpc/pass_through_services.h"

namespace vidsyn_test {

using simpc::PassThroughSystemServices;

}  // namespace vidsyn_test
