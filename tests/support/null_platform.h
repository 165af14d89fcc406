// The tests' platform on which nothing exists is the library's own null platform: test fakes
// derive from it and override only the operations a test is about.
#pragma once

#include "vidsyn/platform/null_platform.h"

namespace vidsyn_test {

using NullPlatform = vidsyn::NullPlatform;

}  // namespace vidsyn_test
