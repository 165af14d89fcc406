// The two-wire bus and the clock-word sender on the auxiliary port.
#include "vidsyn/hardware/aux_port.h"

#include "vidsyn/hardware/ports.h"
#include "vidsyn/hardware/register_access.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::hardware {

namespace {

constexpr int kClockWordBits = 24;

void SetAuxLineSequence(LibraryState& lib, const std::uint8_t* lines, int count) {
    for (int i = 0; i < count; ++i) SetAuxLines(lib, lines[i]);
}

void OutAux(LibraryState& lib, std::uint8_t value) {
    sys::OutByte(lib, kAuxPort, value);
}

}  // namespace

void SetAuxLines(LibraryState& lib, std::uint8_t lines) {
    const std::uint8_t kept = sys::InByte(lib, kAuxPort) & ~(kAuxClock | kAuxData) & 0xFF;
    OutAux(lib, static_cast<std::uint8_t>(kept | (lines & (kAuxClock | kAuxData)) | kAuxEnable));
    TimerDelay(lib, 1);
}

void AuxBusStart(LibraryState& lib) {
    // Data falls while the clock is high, then the clock falls.
    static constexpr std::uint8_t kStart[] = {2, 3, 1, 0};
    SetAuxLineSequence(lib, kStart, 4);
}

void AuxBusStop(LibraryState& lib) {
    // Data rises while the clock is high; the bus is left with both lines high.
    static constexpr std::uint8_t kStop[] = {0, 1, 3, 2, 3};
    SetAuxLineSequence(lib, kStop, 5);
}

void AuxBusSendBit(LibraryState& lib, std::uint8_t bit) {
    const std::uint8_t data = static_cast<std::uint8_t>((bit & 1) * 2);
    SetAuxLines(lib, data);
    SetAuxLines(lib, data | kAuxClock);
    SetAuxLines(lib, data);
}

void AuxBusSendByte(LibraryState& lib, std::uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) AuxBusSendBit(lib, (byte >> bit) & 1);
    SetAuxLines(lib, kAuxData | kAuxClock);  // data released high, clock high: acknowledge
    TimerDelay(lib, 5);
    SetAuxLines(lib, kAuxData);
}

// Written straight to the port, without read-back or delays.
void SendClockWord(LibraryState& lib, std::uint32_t word, std::uint16_t select) {
    if (select == 1) word |= 1u << 21;
    if (select == 2) word |= 1u << 22;

    OutAux(lib, kAuxData);         // the only write without the enable bit
    for (int i = 0; i < 5; ++i) {  // unlock: five 1 bits
        OutAux(lib, kAuxEnable | kAuxData);
        OutAux(lib, kAuxEnable | kAuxData | kAuxClock);
    }
    for (int i = 0; i < 2; ++i) {  // start bit: data low for two clock pulses
        OutAux(lib, kAuxEnable);
        OutAux(lib, kAuxEnable | kAuxClock);
    }
    for (int i = 0; i < kClockWordBits; ++i) {  // bit 0 first: inverted, then true
        const std::uint8_t bit = static_cast<std::uint8_t>((word >> i) & 1);
        const std::uint8_t inverted = static_cast<std::uint8_t>((1 - bit) * 2);
        const std::uint8_t data = static_cast<std::uint8_t>(bit * 2);
        OutAux(lib, kAuxEnable | kAuxClock | inverted);
        OutAux(lib, kAuxEnable | inverted);
        OutAux(lib, kAuxEnable | data);
        OutAux(lib, kAuxEnable | kAuxClock | data);
    }
    OutAux(lib, kAuxEnable | kAuxData | kAuxClock);  // stop bit
    OutAux(lib, kAuxEnable | kAuxData);
    OutAux(lib, kAuxEnable | kAuxData | kAuxClock);
}

}  // namespace vidsyn::hardware
