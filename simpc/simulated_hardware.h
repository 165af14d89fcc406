// The hardware side of the simulated PC: the card's ports and memory-mapped registers, timer
// channel 2, the aux port's devices, the video BIOS and the Windows 95 virtual devices, with
// the virtual clock and the trace they share.
//
// It is the card bus of the platform interface. SimulatedPc puts the machine folder's Windows
// around it; the Windows build of the library takes it alone, under the real Windows, for
// everything a PC without the card cannot give.
//
// The video BIOS (interrupt 10h): function 00h (AH = 0, mode in AL) and function 4F02h (mode
// in BX) set a mode: the call is recorded and the card's registers go back to the plain text
// mode state (the BIOS's own mode tables are not modelled, so every mode leaves the registers
// of mode 03h); 4F02h answers AX = 004Fh. Function 4F80h answers the vendor signature in AX
// and DX when the machine has [bios] signature=yes. Any other call leaves the registers
// unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simpc/aux_port.h"
#include "simpc/card_registers.h"
#include "simpc/clock_synth.h"
#include "simpc/crtc_timing.h"
#include "simpc/machine_config.h"
#include "simpc/pit_timer.h"
#include "simpc/retrace_model.h"
#include "simpc/text_format.h"
#include "simpc/trace.h"
#include "vidsyn/platform/platform.h"
#include "vidsyn/profile/profile_lookup.h"

namespace simpc {

// One interrupt 10h call: the registers as given and as the BIOS left them.
struct BiosCall {
    vidsyn::BiosRegisters in;
    vidsyn::BiosRegisters out;
    std::uint64_t time_ns = 0;
};

class SimulatedHardware : public vidsyn::CardBus {
  public:
    explicit SimulatedHardware(MachineConfig config) : config_(std::move(config)) {}

    // --- The card bus.
    void Int10(vidsyn::BiosRegisters& registers) override;
    std::uint8_t InByte(std::uint16_t port) override;
    void OutByte(std::uint16_t port, std::uint8_t value) override;
    std::uint16_t InWord(std::uint16_t port) override;
    void OutWord(std::uint16_t port, std::uint16_t value) override;
    std::uint32_t ReadMmio32(std::uint16_t selector, std::uint16_t offset) override;
    void WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) override;
    std::uint32_t GetVxdEntryPoint(std::uint16_t device_id) override;
    std::uint16_t GetCurrentVmId() override;
    void CallVxd(std::uint32_t entry, vidsyn::VxdRegisters& registers) override;
    std::uint16_t CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                    std::uint32_t devnode, void* buffer, std::uint32_t length,
                                    std::uint32_t flags) override;

    // An event of the system around the hardware, traced at the current virtual time.
    void Note(std::string text);
    // The same with its text made from a printf format, only while the trace is on: with it
    // off, the event is counted and nothing is allocated.
    template <typename... Args>
    void NoteFormatted(const char* format, Args... args) {
        Note(trace_.enabled ? Format(format, args...) : std::string());
    }
    // A lookup of the library's profile reader, traced at the current virtual time.
    void NoteProfileLookup(const char* path, const char* section, const char* key,
                           vidsyn::profile::ProfileLookupSource source,
                           std::uint16_t section_length) {
        trace_.ProfileLookup(now_ns_, path, section, key, source, section_length);
    }

    // --- What tests and the tool read back.
    const MachineConfig& config() const { return config_; }
    CardRegisters& card() { return card_; }
    const CardRegisters& card() const { return card_; }
    const std::map<std::uint16_t, std::uint32_t>& mmio() const { return mmio_; }
    const PitTimer& timer() const { return timer_; }
    const AuxPort& aux() const { return aux_; }
    const std::vector<BiosCall>& bios_calls() const { return bios_calls_; }

    std::uint64_t time_ns() const { return now_ns_; }
    void AdvanceTime(std::uint64_t ns) { now_ns_ += ns; }

    const Trace& trace() const { return trace_; }
    std::string TraceText() const;
    std::string TakeTraceText();
    void set_trace_enabled(bool on) { trace_.enabled = on; }
    // Turns off (or on again) the records that grow with the calls and that only tests and
    // the tool read: the BIOS calls and what the aux port's devices received. A host that
    // never reads them (the Windows library) turns them off before the first access.
    void set_records_kept(bool on) {
        records_kept_ = on;
        aux_.set_recording(on);
    }

  private:
    std::uint64_t Tick();  // the time of an access, advancing the clock past it
    // A poll that repeats the previous one skips ahead to when its answer can change.
    void SkipRepeatedPoll(std::uint16_t port, bool is_read, std::uint8_t value);
    // An access that is no poll: the next one repeats nothing. Port 0 is no port a poll reads.
    void EndPollingLoop() {
        last_port_ = 0;
        last_was_read_ = false;
    }
    std::uint8_t ReadPort(std::uint16_t port, std::uint64_t now);
    bool WritePort(std::uint16_t port, std::uint8_t value, std::uint64_t now);
    void RecordPort(TraceKind kind, std::uint16_t port, std::uint32_t value, std::uint64_t now,
                    std::uint8_t index, bool index_write, bool ignored);
    bool MmioReachable(std::uint16_t selector, std::uint16_t offset);

    MachineConfig config_;
    CardRegisters card_;
    PitTimer timer_;
    AuxPort aux_;
    Trace trace_;
    std::uint64_t now_ns_ = 0;
    // The previous port access, for recognising a polling loop.
    std::uint16_t last_port_ = 0;
    bool last_was_read_ = false;
    std::map<std::uint16_t, std::uint32_t> mmio_;
    std::vector<BiosCall> bios_calls_;
    bool records_kept_ = true;
};

}  // namespace simpc
