// Clock and DAC programming from the card file's values.
#include "vidsyn/hardware/clock_dac.h"

#include "vidsyn/hardware/card_file_access.h"
#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::hardware {

namespace {

using profile::ParseNumber;

constexpr std::uint16_t kMemoryClockKeySize = 128;
constexpr std::uint16_t kClockSettleTicks = 250;  // about 285 ms

// The first number of text, or with text null the next number of the scan.
std::uint8_t NextByte(LibraryState& lib, const char* text) {
    // The cast keeps the low eight bits, so 300 in the card file is written as 44.
    return static_cast<std::uint8_t>(text ? ParseFirstNumber(lib, text, 0)
                                          : ParseNumber(lib, nullptr, 0));
}

// Gives the shared writer the ValueWriter signature for the table. For the pixel clock, value is
// passed on but not parsed again; the numbers come from the scan position.
void WritePixelClock(LibraryState& lib, const char* value) {
    WriteClockSynthesizer(lib, value, ClockKind::kPixel);
}

void WriteMemoryClock(LibraryState& lib, const char* value) {
    WriteClockSynthesizer(lib, value, ClockKind::kMemory);
}

// These ids are matched against dac_type in the DAC table and against pll in the two clock tables.
constexpr std::int16_t kDac325 = 325;
constexpr std::int16_t kDac988 = 988;

}  // namespace

const HandlerEntry DacHandlerTable[] = {
    {kDac325, WriteDacControl}, {kDac988, WriteDacControl}, {0, nullptr}};
const HandlerEntry PixelClockHandlerTable[] = {
    {kDac325, WritePixelClock}, {kDac988, WritePixelClock}, {0, nullptr}};
const HandlerEntry MemoryClockHandlerTable[] = {
    {kDac325, WriteMemoryClock}, {kDac988, WriteMemoryClock}, {0, nullptr}};

// The loop stops at the id 0 entry before comparing it, so id 0 gives null, and a table without
// that entry would be read past its end.
ValueWriter FindHandler(const HandlerEntry* table, std::int16_t id) {
    for (const HandlerEntry* entry = table; entry->id != 0; ++entry)
        if (entry->id == id) return entry->write;
    return nullptr;
}

std::int16_t ProgramPixelClock(LibraryState& lib, DisplayProfile& profile) {
    const ValueWriter write =
        FindHandler(PixelClockHandlerTable, static_cast<std::int16_t>(profile.pll));
    if (!write) return 1;
    if (ReadCardValue(lib, profile, ModeSectionName(profile), "pll", kSectionBufferSize)) {
        ParseFirstNumber(lib, ValueBuffer(lib), 0);  // the clock in MHz, for the reader only
        write(lib, ValueBuffer(lib));
    }
    return 0;
}

std::int16_t ProgramDac(LibraryState& lib, DisplayProfile& profile) {
    if (ReadCardValue(lib, profile, "CARD", "DAC", kSectionBufferSize))
        profile.dac_type =
            static_cast<std::uint16_t>(ParseFirstNumber(lib, ValueBuffer(lib), 0xFFFF));
    const ValueWriter write =
        FindHandler(DacHandlerTable, static_cast<std::int16_t>(profile.dac_type));
    if (!write) return 1;
    // The mode section's value is written last, so it wins over the depth's.
    const char* scopes[] = {DepthSectionName(profile), ModeSectionName(profile)};
    for (const char* scope : scopes) {
        if (ReadCardValue(lib, profile, scope, "DAC", kSectionBufferSize))
            write(lib, ValueBuffer(lib));
    }
    return 0;
}

std::int16_t ProgramMemoryClock(LibraryState& lib, DisplayProfile& profile) {
    if (ReadCardValue(lib, profile, "MCFG", "default", kMemoryClockKeySize) == 0) return 1;
    const ValueWriter write =
        FindHandler(MemoryClockHandlerTable, static_cast<std::int16_t>(profile.pll));
    if (!write) return 1;
    write(lib, ValueBuffer(lib));
    return 0;
}

void WriteDacControl(LibraryState& lib, const char* value) {
    // The key in SR08 opens the extended sequencer registers; each writer sets it itself and so
    // does not depend on an earlier call.
    WriteSequencer(lib, kSr08Unlock, kSr08UnlockKey);
    WriteSequencer(lib, kSr0BDacControl, NextByte(lib, value));
}

// A value list shorter than expected writes 0 for each missing number.
void WriteClockSynthesizer(LibraryState& lib, const char* value, ClockKind which) {
    WriteSequencer(lib, kSr08Unlock, kSr08UnlockKey);
    // ORing into the value read back keeps the other bits, among them the sync polarity set
    // earlier in the mode set.
    sys::OutByte(lib, kMiscOutputWrite,
                 static_cast<std::uint8_t>(sys::InByte(lib, kMiscOutputRead) | kMiscClockSelect));
    if (which == ClockKind::kMemory) {
        WriteSequencer(lib, kSr11MemoryClockM, NextByte(lib, value));  // from the start
        WriteSequencer(lib, kSr10MemoryClockN, NextByte(lib, nullptr));
    } else {
        // Each NextByte call moves the shared scan, so the order of these writes must match the
        // order of the numbers in the card file.
        WriteSequencer(lib, kSr13PixelClockM, NextByte(lib, nullptr));
        WriteSequencer(lib, kSr12PixelClockN, NextByte(lib, nullptr));
    }
    WriteSequencer(lib, kSr15ClockControl, NextByte(lib, nullptr));
    // Starts from the SR15 value just written, so the list's bits stay set while the load bits are
    // added after M and N are in place.
    WriteSequencer(lib, kSr15ClockControl, ReadSequencer(lib, kSr15ClockControl) | kSr15LoadClocks);
    TimerDelay(lib, kClockSettleTicks);
    WriteSequencer(lib, kSr18ClockControl, NextByte(lib, nullptr));
}

}  // namespace vidsyn::hardware
