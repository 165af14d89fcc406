// The function table of the control applet's entry and its dispatch.
//
// The table is constant: each filled slot adapts the common (function, window, parameter,
// data) shape to its function's own arguments. Slots 3, 4, 5, 8, 15 to 18 and 22 to 24 are
// empty.
#include "vidsyn/adjust/vsc_entry.h"

#include "vidsyn/adjust/geometry_adjustment.h"
#include "vidsyn/adjust/query_functions.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/service/notifications.h"

namespace vidsyn::adjust {

namespace {

using W = std::uint16_t;
using P = std::uint32_t;

// SetNotify's data argument is a plain 32-bit number passed as a pointer.
std::uint32_t DataNumber(void* data) {
    // The cast goes through uintptr_t because a pointer cannot be cast directly to a narrower
    // integer. Where pointers are 64 bits wide, only the low 32 bits remain.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
}

std::uint16_t LowWord(std::uint32_t parameter) {
    return static_cast<std::uint16_t>(parameter & 0xFFFF);
}

// A slot's position is its function number, so empty slots must stay as nullptr: dropping one
// would shift every later function. The lambdas capture nothing, which lets them convert to plain
// function pointers; state reaches them only through lib.
constexpr VscFunction kSlots[kVscSlotCount] = {
    /* 0 */ [](LibraryState& lib, W, W, P parameter, void*) {
        return QueryFunction(lib, parameter);
    },
    /* 1 */
    [](LibraryState&, W, W, P parameter, void* data) { return GetLibraryVersion(parameter, data); },
    /* 2 */
    [](LibraryState& lib, W, W, P, void* data) {
        // No size travels with data here, so the caller's buffer must hold kStatusTextSize bytes.
        return GetStatusText(lib, static_cast<char*>(data));
    },
    /* 3 */ nullptr,
    /* 4 */ nullptr,
    /* 5 */ nullptr,
    /* 6 */
    [](LibraryState& lib, W, W, P parameter, void* data) {
        return GetCardInfo(lib, parameter, data);
    },
    /* 7 */
    [](LibraryState& lib, W, W, P parameter, void* data) {
        return GetModeInfo(lib, parameter, data);
    },
    /* 8 */ nullptr,
    /* 9 */
    [](LibraryState& lib, W, W window, P parameter, void* data) {
        return service::SetNotify(lib, window, parameter, DataNumber(data));
    },
    /* 10 */ [](LibraryState&, W, W, P, void*) { return Function10(); },
    /* 11 */
    [](LibraryState& lib, W, W window, P parameter, void* data) {
        return ListResolutions(lib, window, data, LowWord(parameter));
    },
    /* 12 */ [](LibraryState&, W, W window, P, void*) { return Function12(window); },
    /* 13 */
    [](LibraryState& lib, W, W window, P parameter, void* data) {
        // The low word is the buffer's size in bytes: 0x0001000A gives 10, room for five 16-bit
        // depths.
        return ListDepths(lib, window, data, LowWord(parameter));
    },
    /* 14 */
    [](LibraryState& lib, W, W window, P, void* data) { return GetModeRates(lib, window, data); },
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 */ nullptr,
    /* 19 */ [](LibraryState& lib, W, W, P, void* data) { return BeginAdjust(lib, data); },
    /* 20 */
    [](LibraryState& lib, W, W, P parameter, void* data) {
        return Adjust(lib, LowWord(parameter), data);
    },
    /* 21 */
    [](LibraryState& lib, W, W, P parameter, void*) { return EndAdjust(lib, LowWord(parameter)); },
    /* 22 */ nullptr,
    /* 23 */ nullptr,
    /* 24 */ nullptr,
    /* 25 */
    [](LibraryState& lib, W, W window, P, void* data) { return GetMonitorInfo(lib, window, data); },
};

bool CardIdentified(LibraryState& lib) {
    // ValidateCardId leaves -1 for an identifier it does not know, so an unknown card counts as
    // none.
    return ActiveProfile(lib).card_id != -1;
}

}  // namespace

VscFunction VscSlot(std::uint16_t function) {
    // The bound is tested before the table is indexed: 25 reaches the last slot, 26 gives null.
    return function < kVscSlotCount ? kSlots[function] : nullptr;
}

std::int32_t CallVsc(LibraryState& lib, std::uint16_t window, std::uint16_t function,
                     std::uint32_t parameter, void* data) {
    const VscFunction slot = VscSlot(function);
    // The slot is tested before the card, so function 3 gives -1 even when no card is identified.
    // QueryFunction keeps the same order, so both give the same answer.
    if (!slot) return kVscNoFunction;
    if (!CardIdentified(lib)) return kVscNoCardOrState;
    // Slots take function before window, the reverse of CallVsc. Both are 16-bit, so a swap would
    // compile unnoticed.
    return slot(lib, function, window, parameter, data);
}

std::int32_t QueryFunction(LibraryState& lib, std::uint32_t parameter) {
    // The upper half of parameter is ignored: 0x00010007 asks about function 7.
    if (!VscSlot(LowWord(parameter))) return kVscNoFunction;
    if (!CardIdentified(lib)) return kVscNoCardOrState;
    return kVscDone;
}

}  // namespace vidsyn::adjust
