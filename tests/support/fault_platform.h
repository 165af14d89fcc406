// System services that pass every operation on to another's and make chosen file calls fail
// as a FaultPlan says: the n-th call of one kind (create, open, read, write, seek, close,
// remove, rename), either that call only or every call from it on, as an error or (reads and
// writes) a short count. Tests count the calls of a clean run, then fail call 1, 2, 3 ... in
// turn and check after each run that the data is intact. The card bus is not wrapped: the
// library is attached to the faults beside the inner platform's own card bus. Free of any
// test framework.
#pragma once

#include <cstdint>

#include "tests/support/fault_plan.h"
#include "vidsyn/platform/platform.h"

namespace vidsyn_test {

class FaultPlatform : public vidsyn::SystemServices {
  public:
    explicit FaultPlatform(vidsyn::SystemServices& inner) : inner_(inner) {}
    virtual ~FaultPlatform() = default;
    // Not copied: a FaultPlatform handed in as the inner platform must be wrapped, not copied.
    FaultPlatform(const FaultPlatform&) = delete;
    FaultPlatform& operator=(const FaultPlatform&) = delete;

    // Fails call number `call` (1 = the next one) of the kind, and with persistent every
    // later one too. Counting restarts at each Arm.
    void Arm(FaultKind kind, int call, bool persistent = false,
             FaultForm form = FaultForm::kError) {
        plan_.Arm(kind, call, persistent, form);
    }
    void Disarm() { plan_.Disarm(); }
    bool FaultHit() const { return plan_.FaultHit(); }
    // Calls of the armed kind seen since Arm.
    int Calls() const { return plan_.Calls(); }
    FaultPlan& plan() { return plan_; }

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override;
    // A short read or write moves half of what it is asked; a failed one nothing.
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    // A failing close releases the handle but reports that the data was not written out.
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;
    std::int16_t RemoveFile(const char* path) override;
    std::int16_t RenameFile(const char* from, const char* to) override;
    // Replacements count as renames.
    std::int16_t ReplaceFile(const char* from, const char* to) override;
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override;

    std::int16_t GetPrivateProfileString(const char* section, const char* key,
                                         const char* default_text, char* buffer, std::int16_t size,
                                         const char* file) override {
        return inner_.GetPrivateProfileString(section, key, default_text, buffer, size, file);
    }
    std::uint16_t GetWindowsDirectory(char* buffer, std::uint16_t size) override {
        return inner_.GetWindowsDirectory(buffer, size);
    }
    std::uint32_t GetVersion() override { return inner_.GetVersion(); }
    void UnlockData() override { inner_.UnlockData(); }

    vidsyn::HMODULE LoadLibrary(const char* name) override { return inner_.LoadLibrary(name); }
    vidsyn::FarProc GetProcAddress(vidsyn::HMODULE module, const char* name) override {
        return inner_.GetProcAddress(module, name);
    }
    void FreeLibrary(vidsyn::HMODULE module) override { inner_.FreeLibrary(module); }
    vidsyn::HMODULE GetModuleHandle(const char* name) override {
        return inner_.GetModuleHandle(name);
    }
    std::uint16_t CallHwDetect(vidsyn::FarProc proc, std::uint16_t function, std::uint16_t w1,
                               std::uint16_t w2, std::uint16_t w3, void* buffer) override {
        return inner_.CallHwDetect(proc, function, w1, w2, w3, buffer);
    }
    std::int16_t CallPostMessage(vidsyn::FarProc proc, std::uint16_t window, std::uint16_t message,
                                 std::uint16_t word_param, std::uint32_t long_param) override {
        return inner_.CallPostMessage(proc, window, message, word_param, long_param);
    }

    std::int32_t RegOpenKey(vidsyn::HKEY root, const char* subkey, vidsyn::HKEY* result) override {
        return inner_.RegOpenKey(root, subkey, result);
    }
    std::int32_t RegQueryValueEx(vidsyn::HKEY key, const char* name, std::uint32_t* reserved,
                                 std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) override {
        return inner_.RegQueryValueEx(key, name, reserved, type, data, size);
    }
    std::int32_t RegSetValueEx(vidsyn::HKEY key, const char* name, std::uint32_t reserved,
                               std::uint32_t type, const std::uint8_t* data,
                               std::uint32_t size) override {
        return inner_.RegSetValueEx(key, name, reserved, type, data, size);
    }
    std::int32_t RegCloseKey(vidsyn::HKEY key) override { return inner_.RegCloseKey(key); }

  private:
    vidsyn::SystemServices& inner_;
    FaultPlan plan_;
};

}  // namespace vidsyn_test
