// What a program that hosts the library calls before anything else: it attaches the library
// to the platform it runs on and starts it, as the system does when it loads the library.
//
// A host implements the platform interface (vidsyn/platform/platform.h: the system services
// and the card bus, in one object or two) or takes one that exists, such as the simulated PC
// of the vidsyn-simpc library, and then calls the entries VIDSYN and VSC declared in
// vidsyn/vidsyn.h. A host that shows what the library reads also attaches an observer of the
// profile reader (vidsyn/profile/profile_lookup.h).
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"

namespace vidsyn::profile {
class ProfileLookupObserver;
}

namespace vidsyn {

// Starts the library afresh on platform: its whole state goes back to what it is at load time,
// then start-up identifies the card and builds the display profiles through the platform. The
// platform (and the lookup observer, when given) must stay alive while the library is in use;
// starting again (with another platform, or null to leave the library without one) is how a
// host lets it go. Returns 1.
std::int16_t StartLibrary(PlatformLinks platform,
                          profile::ProfileLookupObserver* lookup_observer = nullptr);

}  // namespace vidsyn
