// The bundled example machine for the fuzz targets, with its drives on the in-memory disk:
// the simulated PC's card, timer, BIOS, registry, modules and Windows, and the profile files
// as byte strings, so that starting the library and running its calls costs microseconds
// instead of a copy of a machine folder. Free of any test framework.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_require.h"
#include "simpc/machine_config.h"
#include "simpc/registry.h"
#include "simpc/simulated_pc.h"
#include "tests/support/fault_platform.h"
#include "tests/support/memory_platform.h"

namespace vidsyn_fuzz {

inline constexpr const char kTimingFolder[] = "C:\\WINDOWS\\TAVK\\TIMING\\";

// The example machine's settings and profile files, read once.
struct ExampleMachine {
    simpc::MachineConfig config;
    std::string registry_text;
    std::map<std::string, std::string> files;  // DOS path -> bytes

    static const ExampleMachine& Get() {
        static const ExampleMachine machine = Load();
        return machine;
    }

  private:
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static ExampleMachine Load() {
        const std::filesystem::path root = VIDSYN_SOURCE_DIR "/examples/machine";
        ExampleMachine machine;
        simpc::LoadErrors errors;
        machine.config = simpc::LoadMachineConfig(root / "machine.ini", errors);
        machine.registry_text = Read(root / "registry.reg");
        for (const char* name : {"card021A.ini", "MONITOR.INI", "TIMING.INI"})
            machine.files[std::string(kTimingFolder) + name] =
                Read(root / "C/WINDOWS/TAVK/TIMING" / name);
        machine.files["C:\\WINDOWS\\SYSTEM.INI"] = Read(root / "C/WINDOWS/SYSTEM.INI");
        return machine;
    }
};

// Everything of the simulated PC, except that its file functions reach the in-memory disk.
class MemoryDrivesPc : public vidsyn_test::FaultPlatform {
  public:
    MemoryDrivesPc(vidsyn::SystemServices& pc, vidsyn_test::MemoryPlatform& disk)
        : FaultPlatform(pc), disk_(disk) {}
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override {
        return disk_.Lopen(path, mode);
    }
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override {
        return disk_.Lcreat(path, attributes);
    }
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override {
        return disk_.Lread(file, buffer, count);
    }
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override {
        return disk_.Lwrite(file, buffer, count);
    }
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override {
        return disk_.Llseek(file, offset, origin);
    }
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override { return disk_.Lclose(file); }
    std::int16_t RemoveFile(const char* path) override { return disk_.RemoveFile(path); }
    std::int16_t RenameFile(const char* from, const char* to) override {
        return disk_.RenameFile(from, to);
    }
    std::int16_t ReplaceFile(const char* from, const char* to) override {
        return disk_.ReplaceFile(from, to);
    }
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override { return disk_.CommitFile(file); }

  private:
    vidsyn_test::MemoryPlatform& disk_;
};

// One machine for one run: the example's settings and files, no folder on the host, and a
// fault injector over it all.
struct FuzzMachine {
    FuzzMachine() {
        const ExampleMachine& example = ExampleMachine::Get();
        simpc::LoadErrors errors;
        pc = std::make_unique<simpc::SimulatedPc>(
            simpc::DosDrives("/nonexistent/fuzz-machine"), example.config,
            simpc::Registry::Parse(example.registry_text, "registry.reg", errors));
        pc->set_trace_enabled(false);
        ResetFiles();
        drives = std::make_unique<MemoryDrivesPc>(*pc, disk);
        // As system services: given a FaultPlatform, the constructor would copy it instead.
        faults = std::make_unique<vidsyn_test::FaultPlatform>(
            static_cast<vidsyn::SystemServices&>(*drives));
    }
    // The faults over the drives, beside the simulated PC's card bus.
    vidsyn::PlatformLinks platform() { return {faults.get(), pc.get()}; }
    // The disk back to the example's files.
    void ResetFiles() {
        disk.RemoveAll();
        for (const auto& [path, bytes] : ExampleMachine::Get().files) disk.SetFile(path, bytes);
    }

    std::unique_ptr<simpc::SimulatedPc> pc;
    vidsyn_test::MemoryPlatform disk;
    std::unique_ptr<MemoryDrivesPc> drives;
    std::unique_ptr<vidsyn_test::FaultPlatform> faults;
};

}  // namespace vidsyn_fuzz
