// The card's ports and memory-mapped registers, the video BIOS and the virtual devices of
// the simulated PC, on its virtual clock and trace.
#include "simpc/simulated_hardware.h"

#include <algorithm>
#include <cstring>

#include "simpc/text_format.h"
#include "simpc/virtual_time.h"
#include "vidsyn/vidsyn.h"

namespace simpc {
using namespace vidsyn;

namespace {

// Ports that the PC itself decodes rather than the card.
constexpr std::uint16_t kTimerCounter = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerGate = 0x61;
constexpr std::uint16_t kAuxPort = 0xE2;
constexpr std::uint16_t kInputStatus1 = 0x3DA;

bool IsIndexPort(std::uint16_t port) {
    return port == 0x3C4 || port == 0x3D4 || port == 0x3CE;
}

// Protected-mode entry points of the virtual devices.
constexpr std::uint32_t kDisplayEntry = 0x00280100;
constexpr std::uint32_t kConfigManagerEntry = 0x00280200;
constexpr std::uint16_t kSystemVm = 1;

// Configuration Manager results.
constexpr std::uint16_t CR_SUCCESS = 0x00;
constexpr std::uint16_t CR_NO_SUCH_DEVNODE = 0x0D;
constexpr std::uint16_t CR_FAILURE = 0x13;
constexpr std::uint16_t CR_BUFFER_SMALL = 0x1A;

constexpr std::size_t kDisplayInfoSize = 50;

void Put16(std::uint8_t* record, std::size_t offset, std::uint16_t value) {
    record[offset] = static_cast<std::uint8_t>(value);
    record[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* record, std::size_t offset, std::uint32_t value) {
    Put16(record, offset, static_cast<std::uint16_t>(value));
    Put16(record, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string SimulatedHardware::TraceText() const {
    return FoldTrace(trace_,
                     TraceContext{&aux_.messages(), &aux_.clock_words(), config_.mmio_selector});
}

std::string SimulatedHardware::TakeTraceText() {
    std::string text = TraceText();
    trace_.Take();
    return text;
}

void SimulatedHardware::Note(std::string text) {
    trace_.Event(now_ns_, std::move(text));
}

// ----- BIOS ----------------------------------------------------------------------------------

void SimulatedHardware::Int10(BiosRegisters& registers) {
    EndPollingLoop();  // any other access ends a polling loop
    const BiosRegisters in = registers;
    const std::uint64_t when = Tick();
    // What the call did is put into words only for the trace; with it off, the event is
    // counted and nothing is allocated.
    const bool tracing = trace_.enabled;
    std::string meaning;
    if (in.ax == 0x4F80) {
        if (config_.bios_signature) {
            registers.ax = VIDSYN_SIGNATURE_LOW;
            registers.dx = VIDSYN_SIGNATURE_HIGH;
            if (tracing) meaning = "vendor signature";
        } else if (tracing) {
            meaning = "not supported";
        }
    } else if (in.ax == 0x4F02) {
        card_.ResetToTextMode();
        registers.ax = 0x004F;
        if (tracing)
            meaning = Format("set VESA mode %03Xh%s", in.bx & 0x3FFF,
                             (in.bx & 0x8000) ? ", keep memory" : "");
    } else if ((in.ax >> 8) == 0x00) {
        card_.ResetToTextMode();
        if (tracing) meaning = Format("set mode %02Xh", in.ax & 0xFF);
    } else if (tracing) {
        meaning = "not supported";
    }
    if (records_kept_) bios_calls_.push_back({in, registers, when});
    trace_.Event(when, tracing ? Format("INT 10h AX=%04X BX=%04X -> AX=%04X DX=%04X: ", in.ax,
                                        in.bx, registers.ax, registers.dx) +
                                     meaning
                               : std::string());
}

// ----- Ports ---------------------------------------------------------------------------------

// Busy-waiting loops poll one register until its answer changes: the library's timer delay
// latches and reads timer channel 2 until the count reloads, and its retrace wait reads input
// status 1 until bit 3 changes. Every access costs its microsecond of virtual time, so such a
// loop would take as many accesses as microseconds it waits. Instead, a latch command that
// follows a counter read, and a read of input status 1 that follows another, move virtual time
// on to the next point at which the answer changes (the next reload, the next retrace edge),
// never past it. The loop then sees exactly the values it would have seen polling every
// microsecond, and ends at the same point of virtual time give or take an access, with a few
// accesses per change instead of hundreds.
void SimulatedHardware::SkipRepeatedPoll(std::uint16_t port, bool is_read, std::uint8_t value) {
    const bool repeats_timer_poll = !is_read && port == kTimerControl && value == 0x80 &&
                                    last_was_read_ && last_port_ == kTimerCounter;
    const bool repeats_status_poll =
        is_read && port == kInputStatus1 && last_was_read_ && last_port_ == kInputStatus1;
    last_port_ = port;
    last_was_read_ = is_read;
    std::uint64_t next = now_ns_;
    if (repeats_timer_poll) next = timer_.NextReloadAfter(now_ns_);
    if (repeats_status_poll)
        next = NextRetraceEdge(ComputeFrameTiming(card_), now_ns_, config_.card_retrace);
    if (next > now_ns_) now_ns_ = next;
}

std::uint64_t SimulatedHardware::Tick() {
    const std::uint64_t now = now_ns_;
    now_ns_ += kAccessCostNs;
    return now;
}

void SimulatedHardware::RecordPort(TraceKind kind, std::uint16_t port, std::uint32_t value,
                                   std::uint64_t now, std::uint8_t index, bool index_write,
                                   bool ignored) {
    trace_.Record(now, kind, port, value, index, index_write, ignored);
}

std::uint8_t SimulatedHardware::ReadPort(std::uint16_t port, std::uint64_t now) {
    switch (port) {
        case kTimerCounter:
            return timer_.ReadCounter(now);
        case kTimerControl:
            return 0xFF;  // write-only
        case kTimerGate:
            return timer_.ReadPort61(now);
        case kAuxPort:
            return aux_.Read();
        default:
            break;
    }
    std::uint8_t status = 0;
    if (port == kInputStatus1)
        status = InputStatus1(ComputeFrameTiming(card_), now, config_.card_retrace);
    std::uint8_t value = 0xFF;
    if (!card_.Read(port, status, &value)) ++card_.counters.unknown_port_accesses;
    return value;
}

// Returns whether a lock refused the write.
bool SimulatedHardware::WritePort(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
    switch (port) {
        case kTimerCounter:
            timer_.WriteCounter(value, now);
            return false;
        case kTimerControl:
            timer_.WriteControl(value, now);
            return false;
        case kTimerGate:
            timer_.WritePort61(value, now);
            return false;
        case kAuxPort:
            aux_.Write(value, trace_.next_seq());
            return false;
        default:
            break;
    }
    bool ignored = false;
    if (!card_.Write(port, value, &ignored)) ++card_.counters.unknown_port_accesses;
    return ignored;
}

std::uint8_t SimulatedHardware::InByte(std::uint16_t port) {
    SkipRepeatedPoll(port, true, 0);
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const std::uint8_t value = ReadPort(port, now);
    RecordPort(TraceKind::kIn, port, value, now, index, false, false);
    return value;
}

void SimulatedHardware::OutByte(std::uint16_t port, std::uint8_t value) {
    SkipRepeatedPoll(port, false, value);
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const bool index_write = IsIndexPort(port) || (port == 0x3C0 && !card_.attribute_data_next());
    const bool ignored = WritePort(port, value, now);
    RecordPort(TraceKind::kOut, port, value, now, index, index_write, ignored);
}

std::uint16_t SimulatedHardware::InWord(std::uint16_t port) {
    EndPollingLoop();
    const std::uint64_t now = Tick();
    const std::uint8_t low = ReadPort(port, now);
    const std::uint8_t high = ReadPort(static_cast<std::uint16_t>(port + 1), now);
    const auto value = static_cast<std::uint16_t>(low | high << 8);
    RecordPort(TraceKind::kIn16, port, value, now, 0, false, false);
    return value;
}

void SimulatedHardware::OutWord(std::uint16_t port, std::uint16_t value) {
    EndPollingLoop();
    const std::uint64_t now = Tick();
    const bool low_ignored = WritePort(port, static_cast<std::uint8_t>(value), now);
    const bool high_ignored =
        WritePort(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8), now);
    RecordPort(TraceKind::kOut16, port, value, now, 0, false, low_ignored || high_ignored);
}

// ----- Memory-mapped registers ---------------------------------------------------------------

// Only the selector that the card's window was given answers, and only at whole 32-bit
// registers; anything else reaches no register and is counted.
bool SimulatedHardware::MmioReachable(std::uint16_t selector, std::uint16_t offset) {
    if (selector != config_.mmio_selector) {
        ++card_.counters.bad_selector_accesses;
        return false;
    }
    if (offset % 4 != 0) {
        ++card_.counters.misaligned_mmio_accesses;
        return false;
    }
    return true;
}

std::uint32_t SimulatedHardware::ReadMmio32(std::uint16_t selector, std::uint16_t offset) {
    EndPollingLoop();  // any other access ends a polling loop
    const std::uint64_t now = Tick();
    std::uint32_t value = 0xFFFFFFFFu;
    const bool reachable = MmioReachable(selector, offset);
    if (reachable) {
        auto it = mmio_.find(offset);
        value = it == mmio_.end() ? 0 : it->second;
    }
    RecordPort(TraceKind::kMmioRead, offset, value, now, 0, false, !reachable);
    return value;
}

void SimulatedHardware::WriteMmio32(std::uint16_t selector, std::uint16_t offset,
                                    std::uint32_t value) {
    EndPollingLoop();  // any other access ends a polling loop
    const std::uint64_t now = Tick();
    const bool reachable = MmioReachable(selector, offset);
    if (reachable) mmio_[offset] = value;
    RecordPort(TraceKind::kMmioWrite, offset, value, now, 0, false, !reachable);
}

// ----- Virtual devices -----------------------------------------------------------------------

std::uint32_t SimulatedHardware::GetVxdEntryPoint(std::uint16_t device_id) {
    std::uint32_t entry = 0;
    if (device_id == kVxdDisplay && config_.display_device) entry = kDisplayEntry;
    if (device_id == kVxdConfigManager) entry = kConfigManagerEntry;
    NoteFormatted("INT 2Fh AX=1684h BX=%04Xh: entry point %04X:%04X", device_id, entry >> 16,
                  entry & 0xFFFF);
    return entry;
}

std::uint16_t SimulatedHardware::GetCurrentVmId() {
    return kSystemVm;
}

// The display device fills as much of DISPLAYINFO as ECX says the record holds (at most its
// 50 bytes) and answers EAX = 0; any other call leaves the registers alone.
void SimulatedHardware::CallVxd(std::uint32_t entry, VxdRegisters& registers) {
    if (entry != kDisplayEntry || !config_.display_device ||
        registers.eax != VDD_GET_DISPLAY_CONFIG || !registers.es_di)
        return;
    std::uint8_t record[kDisplayInfoSize] = {};
    const std::size_t filled = std::min<std::size_t>(registers.ecx, kDisplayInfoSize);
    Put16(record, 0, static_cast<std::uint16_t>(filled));
    Put16(record, 2, config_.display_flags);
    Put32(record, 4, config_.adapter_devnode);
    Put32(record, 44, config_.monitor_devnode);
    std::memcpy(registers.es_di, record, filled);
    registers.eax = 0;
    NoteFormatted(
        "VDD_GET_DISPLAY_CONFIG: %zu bytes, flags 0x%04X, adapter devnode %u, monitor devnode %u",
        filled, config_.display_flags, config_.adapter_devnode, config_.monitor_devnode);
}

std::uint16_t SimulatedHardware::CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                                   std::uint32_t devnode, void* buffer,
                                                   std::uint32_t length, std::uint32_t) {
    if (entry != kConfigManagerEntry || function != CM_GET_DEVICE_ID || !buffer) return CR_FAILURE;
    auto it = config_.devnodes.find(devnode);
    if (it == config_.devnodes.end()) return CR_NO_SUCH_DEVNODE;
    if (it->second.size() + 1 > length) return CR_BUFFER_SMALL;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return CR_SUCCESS;
}

}  // namespace simpc
