// Change notifications: the table of windows that want a message after every mode set,
// the control applet's function that fills it, and the posting after a mode set.
#pragma once

#include <cstdint>

namespace vidsyn {
struct LibraryState;
}

namespace vidsyn::service {

// Result of SetNotify when the request cannot be carried out: window 0, a full table, or no
// entry to remove.
constexpr std::int32_t kNotifyRefused = -3;

// Registers or removes a window (the control applet's function 9).
//   window      the window handle; 0 is refused
//   parameter   bit 0: 1 registers, 0 removes; high word: the message's word parameter
//   data        low word: the message number; when removing, a high word other than 0
//               matches no entry, and a whole value of 0 removes the window's first entry
//               whatever its message
// -> 0, or kNotifyRefused with the table unchanged. A window and message may be registered
// any number of times; entries keep their registration order.
std::int32_t SetNotify(LibraryState& lib, std::uint16_t window, std::uint32_t parameter,
                       std::uint32_t data);

// Posts each registered entry's message (window, message, word parameter, long parameter 0)
// in table order. USER's "PostMessage" is looked up at the first call and kept; while it
// cannot be found nothing is posted and the next call looks again.
// -> the number of entries, or 0 when the posting function is not available.
std::uint16_t NotifyWindows(LibraryState& lib);

}  // namespace vidsyn::service
