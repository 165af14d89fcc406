// The control applet's entry: the table of 26 function slots behind VSC, the result codes its
// functions share, the dispatch with its two checks (slot filled, card identified) and
// QueryFunction, which answers those two checks for a function number without calling it.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"
#include "vidsyn/vidsyn.h"

namespace vidsyn::adjust {

// Results shared by every VSC function (signed 32-bit).
constexpr std::int32_t kVscDone = 0;
constexpr std::int32_t kVscNoFunction = -1;     // above 25, empty slot, or not provided
constexpr std::int32_t kVscNoCardOrState = -2;  // no identified card; adjustment in wrong state
constexpr std::int32_t kVscNotAcceptable = -3;  // argument, record, count or value refused
constexpr std::int32_t kVscNotStored = -4;      // EndAdjust: ADJUST.INI could not be written
constexpr std::int32_t kVscNotProvided = -5;    // sub-function not provided

constexpr std::uint16_t kVscSlotCount = 26;  // function numbers 0 .. 25

// Function numbers of the filled slots, as callers know them (vidsyn.h).
enum VscFunctionNumber : std::uint16_t {
    kVscQueryFunction = VSC_QUERY_FUNCTION,
    kVscGetLibraryVersion = VSC_GET_LIBRARY_VERSION,
    kVscGetStatusText = VSC_GET_STATUS_TEXT,
    kVscGetCardInfo = VSC_GET_CARD_INFO,
    kVscGetModeInfo = VSC_GET_MODE_INFO,
    kVscSetNotify = VSC_SET_NOTIFY,
    kVscFunction10 = VSC_FUNCTION_10,
    kVscListResolutions = VSC_LIST_RESOLUTIONS,
    kVscFunction12 = VSC_FUNCTION_12,
    kVscListDepths = VSC_LIST_DEPTHS,
    kVscGetModeRates = VSC_GET_MODE_RATES,
    kVscBeginAdjust = VSC_BEGIN_ADJUST,
    kVscAdjust = VSC_ADJUST,
    kVscEndAdjust = VSC_END_ADJUST,
    kVscGetMonitorInfo = VSC_GET_MONITOR_INFO,
};

// The shape of every slot: (state, function number, window, parameter, data) -> result.
using VscFunction = std::int32_t (*)(LibraryState& lib, std::uint16_t function,
                                     std::uint16_t window, std::uint32_t parameter, void* data);

// The function in a slot; null for an empty slot or a number above 25.
VscFunction VscSlot(std::uint16_t function);

// VSC on a given library state: -1 for a number above 25 or an empty slot, -2 when the active
// profile has no identified card (before the function runs), else the function's result.
std::int32_t CallVsc(LibraryState& lib, std::uint16_t window, std::uint16_t function,
                     std::uint32_t parameter, void* data);

// For the function number in the parameter's low word: -1 no such function, -2 no identified
// card, 0 available.
std::int32_t QueryFunction(LibraryState& lib, std::uint32_t parameter);

}  // namespace vidsyn::adjust
