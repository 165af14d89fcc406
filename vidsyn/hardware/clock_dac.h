// Pixel clock, DAC control and memory clock: the card file holds the exact register values
// per mode and per card; writers are chosen by the card's DAC and clock-synthesizer
// identifiers through three handler tables.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::hardware {

enum class ClockKind { kPixel, kMemory };

// A writer takes the key's value text in the common value buffer; it reads the numbers with
// the shared number parser and relies on its scan position.
using ValueWriter = void (*)(LibraryState& lib, const char* value);

// One entry of a handler table; identifier 0 ends a table.
struct HandlerEntry {
    std::int16_t id;
    ValueWriter write;
};

extern const HandlerEntry DacHandlerTable[];
extern const HandlerEntry PixelClockHandlerTable[];
extern const HandlerEntry MemoryClockHandlerTable[];

// The handler of id, or null when the table does not hold it.
ValueWriter FindHandler(const HandlerEntry* table, std::int16_t id);

// 1 when pll is not in the pixel clock table (nothing written), otherwise 0, also when the
// mode section has no "pll" key.
std::int16_t ProgramPixelClock(LibraryState& lib, DisplayProfile& profile);
// Refreshes dac_type from [CARD] "DAC"; 1 when it is not in the DAC table, otherwise 0.
std::int16_t ProgramDac(LibraryState& lib, DisplayProfile& profile);
// 1 when [MCFG] has no "default" key or pll is not in the memory clock table, otherwise 0.
std::int16_t ProgramMemoryClock(LibraryState& lib, DisplayProfile& profile);
// SR0B <- the value's first number.
void WriteDacControl(LibraryState& lib, const char* value);
// Memory clock: SR11, SR10 from the start of the value. Pixel clock: SR13, SR12 from the
// scan position (the caller has stepped over the first number). Then SR15 (and again with
// bits 0-1 set), a 250-tick settling delay, and SR18.
void WriteClockSynthesizer(LibraryState& lib, const char* value, ClockKind which);

}  // namespace vidsyn::hardware
