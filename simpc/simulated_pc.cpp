// Loading a machine folder, the trace, the video BIOS, and the card's ports and memory-mapped
// registers; the Windows side of the PC is in simulated_windows.cpp.
#include "simpc/simulated_pc.h"

#include <system_error>

#include "simpc/text_format.h"
#include "simpc/virtual_time.h"
#include "vidsyn/vidsyn.h"

namespace simpc {
namespace fs = std::filesystem;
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

}  // namespace

std::unique_ptr<SimulatedPc> SimulatedPc::Load(const fs::path& folder, LoadErrors& errors) {
    const std::size_t before = errors.size();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back({folder.string(), 0, "not a machine folder (no such folder)"});
        return nullptr;
    }
    MachineConfig config = LoadMachineConfig(folder / "machine.ini", errors);
    Registry registry;
    std::string registry_text;
    if (ReadWholeFile(folder / "registry.reg", registry_text))
        registry = Registry::Parse(registry_text, (folder / "registry.reg").string(), errors);
    DosDrives drives(folder);
    if (errors.size() == before && !drives.HostPath(config.windows_directory.c_str(), false))
        errors.push_back({(folder / "machine.ini").string(), 0,
                          "the Windows directory " + config.windows_directory +
                              " does not exist on the machine's drives"});
    if (errors.size() != before) return nullptr;
    return std::make_unique<SimulatedPc>(std::move(drives), std::move(config), std::move(registry));
}

std::unique_ptr<SimulatedPc> SimulatedPc::ForHostFiles() {
    return std::make_unique<SimulatedPc>(DosDrives::HostFiles(), MachineConfig{});
}

SimulatedPc::SimulatedPc(DosDrives drives, MachineConfig config, Registry registry)
    : folder_(drives.machine_root()),
      drives_(std::move(drives)),
      config_(std::move(config)),
      registry_(std::move(registry)) {}

bool SimulatedPc::SaveRegistry() const {
    return !folder_.empty() && registry_.Save(folder_ / "registry.reg");
}

std::string SimulatedPc::TraceText() const {
    return FoldTrace(trace_,
                     TraceContext{&aux_.messages(), &aux_.clock_words(), config_.mmio_selector});
}

std::string SimulatedPc::TakeTraceText() {
    std::string text = TraceText();
    trace_.Take();
    return text;
}

void SimulatedPc::Note(std::string text) {
    trace_.Event(now_ns_, std::move(text));
}

// ----- BIOS ----------------------------------------------------------------------------------

void SimulatedPc::Int10(BiosRegisters& registers) {
    SkipRepeatedPoll(0, false, 0);  // any other access ends a polling loop
    const BiosRegisters in = registers;
    const std::uint64_t when = Tick();
    std::string meaning;
    if (in.ax == 0x4F80) {
        if (config_.bios_signature) {
            registers.ax = VIDSYN_SIGNATURE_LOW;
            registers.dx = VIDSYN_SIGNATURE_HIGH;
            meaning = "vendor signature";
        } else {
            meaning = "not supported";
        }
    } else if (in.ax == 0x4F02) {
        card_.ResetToTextMode();
        registers.ax = 0x004F;
        meaning = Format("set VESA mode %03Xh%s", in.bx & 0x3FFF,
                         (in.bx & 0x8000) ? ", keep memory" : "");
    } else if ((in.ax >> 8) == 0x00) {
        card_.ResetToTextMode();
        meaning = Format("set mode %02Xh", in.ax & 0xFF);
    } else {
        meaning = "not supported";
    }
    bios_calls_.push_back({in, registers, when});
    trace_.Event(when, Format("INT 10h AX=%04X BX=%04X -> AX=%04X DX=%04X: ", in.ax, in.bx,
                              registers.ax, registers.dx) +
                           meaning);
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
void SimulatedPc::SkipRepeatedPoll(std::uint16_t port, bool is_read, std::uint8_t value) {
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

std::uint64_t SimulatedPc::Tick() {
    const std::uint64_t now = now_ns_;
    now_ns_ += kAccessCostNs;
    return now;
}

void SimulatedPc::RecordPort(TraceKind kind, std::uint16_t port, std::uint32_t value,
                             std::uint64_t now, std::uint8_t index, bool index_write,
                             bool ignored) {
    TraceEntry entry;
    entry.time_ns = now;
    entry.kind = kind;
    entry.port = port;
    entry.value = value;
    entry.index = index;
    entry.index_write = index_write;
    entry.ignored = ignored;
    trace_.Record(entry);
}

std::uint8_t SimulatedPc::ReadPort(std::uint16_t port, std::uint64_t now) {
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
bool SimulatedPc::WritePort(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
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

std::uint8_t SimulatedPc::InByte(std::uint16_t port) {
    SkipRepeatedPoll(port, true, 0);
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const std::uint8_t value = ReadPort(port, now);
    RecordPort(TraceKind::kIn, port, value, now, index, false, false);
    return value;
}

void SimulatedPc::OutByte(std::uint16_t port, std::uint8_t value) {
    SkipRepeatedPoll(port, false, value);
    const std::uint64_t now = Tick();
    const std::uint8_t index = card_.CurrentIndex(port);
    const bool index_write = IsIndexPort(port) || (port == 0x3C0 && !card_.attribute_data_next());
    const bool ignored = WritePort(port, value, now);
    RecordPort(TraceKind::kOut, port, value, now, index, index_write, ignored);
}

std::uint16_t SimulatedPc::InWord(std::uint16_t port) {
    SkipRepeatedPoll(0, true, 0);
    const std::uint64_t now = Tick();
    const std::uint8_t low = ReadPort(port, now);
    const std::uint8_t high = ReadPort(static_cast<std::uint16_t>(port + 1), now);
    const auto value = static_cast<std::uint16_t>(low | high << 8);
    RecordPort(TraceKind::kIn16, port, value, now, 0, false, false);
    return value;
}

void SimulatedPc::OutWord(std::uint16_t port, std::uint16_t value) {
    SkipRepeatedPoll(0, false, 0);
    const std::uint64_t now = Tick();
    const bool low_ignored = WritePort(port, static_cast<std::uint8_t>(value), now);
    const bool high_ignored =
        WritePort(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8), now);
    RecordPort(TraceKind::kOut16, port, value, now, 0, false, low_ignored || high_ignored);
}

// ----- Memory-mapped registers ---------------------------------------------------------------

// Only the selector that the card's window was given answers, and only at whole 32-bit
// registers; anything else reaches no register and is counted.
bool SimulatedPc::MmioReachable(std::uint16_t selector, std::uint16_t offset) {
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

std::uint32_t SimulatedPc::ReadMmio32(std::uint16_t selector, std::uint16_t offset) {
    SkipRepeatedPoll(0, false, 0);  // any other access ends a polling loop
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

void SimulatedPc::WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) {
    SkipRepeatedPoll(0, false, 0);  // any other access ends a polling loop
    const std::uint64_t now = Tick();
    const bool reachable = MmioReachable(selector, offset);
    if (reachable) mmio_[offset] = value;
    RecordPort(TraceKind::kMmioWrite, offset, value, now, 0, false, !reachable);
}

}  // namespace simpc
