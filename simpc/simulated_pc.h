// The simulated PC: the platform the library runs on in tests and in the vidsyn tool.
//
// It is composed of parts, each in its own file: the DOS drives of the machine folder, the
// machine settings (machine.ini), the registry (registry.reg), the card's register file, the
// timer, the retrace model, the aux port and the trace. This class gives the system services
// from the machine folder's parts and keeps the records that tests and the tool read back.
//
// The card bus (card, timer, BIOS, virtual devices, with the virtual clock and the trace) is
// SimulatedHardware, which this class is built on: a SimulatedPc is both parts of a platform
// and attaches as one (vidsyn::PlatformLinks). It also observes the profile reader's lookups,
// for the trace.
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

class SimulatedPc : public vidsyn::SystemServices,
                    public SimulatedHardware,
                    public vidsyn::profile::ProfileLookupObserver {
  public:
    // Loads the machine folder (drives, machine.ini, optional registry.reg). Returns null and
    // fills errors ("file:line: message") when the folder is missing or malformed.
    static std::unique_ptr<SimulatedPc> Load(const std::filesystem::path& folder,
                                             LoadErrors& errors);
    // A machine with the default settings and no folder, whose file functions take host paths
    // as they stand (for the tool working on files outside any machine).
    static std::unique_ptr<SimulatedPc> ForHostFiles();

    SimulatedPc(DosDrives drives, MachineConfig config, Registry registry = Registry{});
    virtual ~SimulatedPc() = default;

    // --- The system services.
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

    // Traced, to show what the library read; no virtual time passes.
    void ProfileLookup(const char* path, const char* section, const char* key,
                       vidsyn::profile::ProfileLookupSource source,
                       std::uint16_t section_length) override {
        NoteProfileLookup(path, section, key, source, section_length);
    }

    // --- What tests and the tool read back.
    // The machine folder; empty for ForHostFiles.
    const std::filesystem::path& folder() const { return folder_; }
    DosDrives& drives() { return drives_; }
    const DosDrives& drives() const { return drives_; }

    // The card's lock and selector counters.
    const CardCounters& counters() const { return card().counters; }
    // The selector through which the memory-mapped window answers ([card] selector).
    std::uint16_t mmio_selector() const { return config().mmio_selector; }
    ProgrammedClocks clocks() const { return ReadProgrammedClocks(card()); }
    CrtcTiming crtc_timing() const { return DecodeCrtcTiming(card()); }
    FrameTiming frame_timing() const { return ComputeFrameTiming(card()); }

    // Virtual time since power-on.
    double time_us() const { return static_cast<double>(time_ns()) / 1000.0; }

    // What the aux port's devices received, in order.
    const std::vector<BusMessage>& bus_messages() const { return aux().messages(); }
    const std::vector<ClockWord>& clock_words() const { return aux().clock_words(); }

    const std::vector<PostedMessage>& posted_messages() const { return posted_; }
    int loaded_module_count() const { return hw_detect_loads_; }

    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }
    // Writes the registry back to the folder's registry.reg; false on failure or without a
    // folder.
    bool SaveRegistry() const;

  private:
    // With the trace off, an event's text is not made: the event is only counted, as Note
    // counts it, and the call allocates nothing.
    bool tracing() const { return trace().enabled; }
    std::int32_t Untraced(std::int32_t status) {
        Note(std::string());
        return status;
    }

    std::filesystem::path folder_;
    DosDrives drives_;
    Registry registry_;
    int hw_detect_loads_ = 0;  // LoadLibrary("tavkhw.dll") not yet freed
    std::vector<PostedMessage> posted_;
};

}  // namespace simpc
