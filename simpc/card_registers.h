// The register file of the simulated card: the VGA-compatible controllers with the card's
// extensions, decoded from port accesses.
//
// All device state is in this one record: a byte array per controller (sequencer, CRT
// controller, graphics, attribute) with its index byte, the attribute flip-flop, the
// miscellaneous output and the DAC pixel mask. Modelled quirks:
//   - reading input status 1 (0x3DA) resets the attribute flip-flop, so the next write to
//     0x3C0 is an index;
//   - CR11 bit 7 write-protects CR00-CR07, except bit 4 of CR07, as on any VGA;
//   - CR35 bit 5 locks the horizontal timing registers (CR00-CR05), CR35 bit 4 the vertical
//     ones (CR06, CR07, CR09, CR10, CR11 bits 0-3, CR12, CR15, CR16);
//   - the extended CRT controller registers (every index from 0x19 up except the keys CR38
//     and CR39) take writes only while CR38 holds 0x48 and CR39 holds 0xA5;
//   - the extended sequencer registers (every index from 0x09 up) take writes only while SR08
//     holds 0x06;
//   - a write to SR15 with bits 0 and 1 set latches the pixel and memory clocks from the
//     current SR10-SR13.
// The CRT controller's locks are a table of locked bits per register: a write that would
// change a locked bit is counted as refused, and its other bits are written. Any other
// write refused by a lock changes nothing and is counted. Reads are never locked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace simpc {

// Counters of accesses that reached no register.
struct CardCounters {
    int locked_extended_crtc = 0;       // extended CR written without the CR38/CR39 keys
    int locked_extended_sequencer = 0;  // extended SR written without the SR08 key
    int locked_crtc_protect = 0;        // CR00-CR07 written while CR11 bit 7 is set
    int locked_crtc_timing = 0;         // timing register written while CR35 locks it
    int bad_selector_accesses = 0;      // memory-mapped access through another selector
    int misaligned_mmio_accesses = 0;   // memory-mapped offset not a multiple of 4
    int unknown_port_accesses = 0;      // a port that nothing on the simulated PC decodes

    int locked_writes() const {
        return locked_extended_crtc + locked_extended_sequencer + locked_crtc_protect +
               locked_crtc_timing;
    }
};

// The clock registers as a write of SR15 latched them.
struct ClockLatch {
    std::uint8_t sr10 = 0, sr11 = 0, sr12 = 0, sr13 = 0;
};

class CardRegisters {
  public:
    CardRegisters() { ResetToTextMode(); }

    // The state a BIOS mode set leaves: the registers of the 80 x 25 colour text mode, the
    // extension keys withdrawn (CR38, CR39, SR08 cleared), the flip-flop at index, the DAC
    // mask at 0xFF. Other extended registers and the latched clocks keep their values.
    void ResetToTextMode();

    // Port decoding. Both return false for a port that is not one of the card's VGA ports.
    // A write returns through *ignored whether a lock refused it.
    bool Write(std::uint16_t port, std::uint8_t value, bool* ignored);
    // status1 is the input status 1 value that a read of 0x3DA returns.
    bool Read(std::uint16_t port, std::uint8_t status1, std::uint8_t* value);

    // The register that a data port reaches now (for the trace): the index byte of its
    // controller, or 0 for ports without one.
    std::uint8_t CurrentIndex(std::uint16_t port) const;
    // Whether the next write to 0x3C0 is a data write.
    bool attribute_data_next() const { return ar_data_next_; }

    bool ExtendedCrtcUnlocked() const { return cr[0x38] == 0x48 && cr[0x39] == 0xA5; }
    bool ExtendedSequencerUnlocked() const { return sr[0x08] == 0x06; }

    std::array<std::uint8_t, 256> sr{}, cr{}, gr{}, ar{};
    std::uint8_t sr_index = 0, cr_index = 0, gr_index = 0, ar_index = 0;
    std::uint8_t misc = 0;
    std::uint8_t dac_mask = 0xFF;
    std::uint8_t feature_control = 0;
    std::optional<ClockLatch> latched_clocks;  // none until SR15 latches them
    CardCounters counters;

  private:
    bool WriteSequencer(std::uint8_t value);
    bool WriteCrtc(std::uint8_t value);
    void WriteAttribute(std::uint8_t value);

    bool ar_data_next_ = false;  // the attribute flip-flop: false, the next write is an index
};

}  // namespace simpc
