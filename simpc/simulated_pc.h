// The simulated PC: the platform the library runs on in tests and in the vidsyn tool.
//
// It is composed of parts, each in its own file: the DOS drives of the machine folder, the
// machine settings (machine.ini), the registry (registry.reg), the card's register file, the
// timer, the retrace model, the aux port and the trace. This class routes each platform
// operation to its part, advances virtual time by a fixed cost per port and memory-mapped
// access (virtual_time.h), and keeps the records that tests and the tool read back.
//
// The hardware (card, timer, BIOS, virtual devices) is SimulatedHardware; this class owns one
// and forwards those operations to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simpc/dos_drives.h"
#include "simpc/load_error.h"
#include "simpc/machine_config.h"
#include "simpc/registry.h"
#include "simpc/simulated_hardware.h"
#include "vidsyn/platform/platform.h"

namespace simpc {

// A message the library posted through USER's "PostMessage".
struct PostedMessage {
    std::uint16_t window = 0;
    std::uint16_t message = 0;
    std::uint16_t word_param = 0;
    std::uint32_t long_param = 0;
};

class SimulatedPc : public vidsyn::Platform {
  public:
    // Loads the machine folder (drives, machine.ini, optional registry.reg). Returns null and
    // fills errors ("file:line: message") when the folder is missing or malformed.
    static std::unique_ptr<SimulatedPc> Load(const std::filesystem::path& folder,
                                             LoadErrors& errors);
    // A machine with the default settings and no folder, whose file functions take host paths
    // as they stand (for the tool working on files outside any machine).
    static std::unique_ptr<SimulatedPc> ForHostFiles();

    SimulatedPc(DosDrives drives, MachineConfig config, Registry registry = Registry{});

    // --- The platform operations.
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    std::int16_t ReplaceFile(const char* from, const char* to) override;

    std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                         const char* default_text, char* buffer, std::int16_t size,
                                         const char* file) override;
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override;
    std::uint32_t GetVersion() override;
    void UnlockData() override;

    vidsyn::HMODULE LoadLibrary(const char* name) override;
    vidsyn::FarProc GetProcAddress(vidsyn::HMODULE module, const char* name) override;
    void FreeLibrary(vidsyn::HMODULE module) override;
    vidsyn::HMODULE GetModuleHandle(const char* name) override;
    std::uint16_t CallHwDetect(vidsyn::FarProc proc, std::uint16_t function, std::uint16_t w1,
                               std::uint16_t w2, std::uint16_t w3, void* buffer) override;
    std::int16_t CallPostMessage(vidsyn::FarProc proc, std::uint16_t window, std::uint16_t message,
                                 std::uint16_t word_param, std::uint32_t long_param) override;

    std::int32_t RegOpenKey(vidsyn::HKEY root, const char* subkey, vidsyn::HKEY* result) override;
    std::int32_t RegQueryValueEx(vidsyn::HKEY key, const char* name, std::uint32_t* reserved,
                                 std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) override;
    std::int32_t RegSetValueEx(vidsyn::HKEY key, const char* name, std::uint32_t reserved,
                               std::uint32_t type, const std::uint8_t* data,
                               std::uint32_t size) override;
    std::int32_t RegCloseKey(vidsyn::HKEY key) override;

    // The hardware answers these.
    std::uint32_t GetVxdEntryPoint(std::uint16_t device_id) override {
        return hardware_.GetVxdEntryPoint(device_id);
    }
    std::uint16_t GetCurrentVmId() override { return hardware_.GetCurrentVmId(); }
    void CallVxd(std::uint32_t entry, vidsyn::VxdRegisters& registers) override {
        hardware_.CallVxd(entry, registers);
    }
    std::uint16_t CallConfigManager(std::uint32_t entry, std::uint16_t function,
                                    std::uint32_t devnode, void* buffer, std::uint32_t length,
                                    std::uint32_t flags) override {
        return hardware_.CallConfigManager(entry, function, devnode, buffer, length, flags);
    }
    void Int10(vidsyn::BiosRegisters& registers) override { hardware_.Int10(registers); }
    std::uint8_t InByte(std::uint16_t port) override { return hardware_.InByte(port); }
    void OutByte(std::uint16_t port, std::uint8_t value) override {
        hardware_.OutByte(port, value);
    }
    std::uint16_t InWord(std::uint16_t port) override { return hardware_.InWord(port); }
    void OutWord(std::uint16_t port, std::uint16_t value) override {
        hardware_.OutWord(port, value);
    }
    std::uint32_t ReadMmio32(std::uint16_t selector, std::uint16_t offset) override {
        return hardware_.ReadMmio32(selector, offset);
    }
    void WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) override {
        hardware_.WriteMmio32(selector, offset, value);
    }

    // Traced, to show what the library read; no virtual time passes.
    void ProfileLookup(const char* path, const char* section, const char* key,
                       vidsyn::ProfileLookupSource source, std::uint16_t section_length) override {
        hardware_.NoteProfileLookup(path, section, key, source, section_length);
    }

    // --- What tests and the tool read back.
    const MachineConfig& config() const { return hardware_.config(); }
    // The machine folder; empty for ForHostFiles.
    const std::filesystem::path& folder() const { return folder_; }
    DosDrives& drives() { return drives_; }
    const DosDrives& drives() const { return drives_; }

    // The card: registers (sr, cr, gr, ar, misc, dac_mask), lock and selector counters.
    CardRegisters& card() { return hardware_.card(); }
    const CardRegisters& card() const { return hardware_.card(); }
    const CardCounters& counters() const { return hardware_.card().counters; }
    // Memory-mapped registers written so far, by offset.
    const std::map<std::uint16_t, std::uint32_t>& mmio() const { return hardware_.mmio(); }
    // The selector through which the memory-mapped window answers ([card] selector).
    std::uint16_t mmio_selector() const { return config().mmio_selector; }
    ProgrammedClocks clocks() const { return ReadProgrammedClocks(card()); }
    CrtcTiming crtc_timing() const { return DecodeCrtcTiming(card()); }
    FrameTiming frame_timing() const { return ComputeFrameTiming(card()); }
    const PitTimer& timer() const { return hardware_.timer(); }

    // Virtual time since power-on.
    std::uint64_t time_ns() const { return hardware_.time_ns(); }
    double time_us() const { return static_cast<double>(time_ns()) / 1000.0; }
    void AdvanceTime(std::uint64_t ns) { hardware_.AdvanceTime(ns); }

    // What the aux port's devices received, in order.
    const std::vector<BusMessage>& bus_messages() const { return hardware_.aux().messages(); }
    const std::vector<ClockWord>& clock_words() const { return hardware_.aux().clock_words(); }

    const std::vector<BiosCall>& bios_calls() const { return hardware_.bios_calls(); }
    const std::vector<PostedMessage>& posted_messages() const { return posted_; }
    int loaded_module_count() const { return hw_detect_loads_; }

    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    // Writes the registry back to the folder's registry.reg; false on failure or without a
    // folder.
    bool SaveRegistry() const;

    // The trace since the last Take: raw entries, and the folded text.
    const Trace& trace() const { return hardware_.trace(); }
    std::string TraceText() const { return hardware_.TraceText(); }
    // The folded text of the trace since the last call, which then starts afresh.
    std::string TakeTraceText() { return hardware_.TakeTraceText(); }
    // Turns recording off (or on again), for long runs that need no trace.
    void set_trace_enabled(bool on) { hardware_.set_trace_enabled(on); }

  private:
    void Note(std::string text) { hardware_.Note(std::move(text)); }
    // With the trace off, an event's text is not made: the event is only counted, as Note
    // counts it, and the call allocates nothing.
    bool tracing() const { return hardware_.trace().enabled; }
    std::int32_t Untraced(std::int32_t status) {
        hardware_.Note(std::string());
        return status;
    }

    std::filesystem::path folder_;
    DosDrives drives_;
    Registry registry_;
    SimulatedHardware hardware_;
    int hw_detect_loads_ = 0;  // LoadLibrary("tavkhw.dll") not yet freed
    std::vector<PostedMessage> posted_;
};

}  // namespace simpc
