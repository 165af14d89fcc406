// System services that pass every operation on to another object's: the base of a wrapper,
// which overrides only the operations it changes (a fault-injecting platform's file calls, the
// check's view of the files it read) and leaves the rest to this one list.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"

namespace simpc {

class PassThroughSystemServices : public vidsyn::SystemServices {
  public:
    explicit PassThroughSystemServices(vidsyn::SystemServices& inner) : inner_(inner) {}
    // Not copied: a wrapper handed in as the inner services must be wrapped, not copied.
    PassThroughSystemServices(const PassThroughSystemServices&) = delete;
    PassThroughSystemServices& operator=(const PassThroughSystemServices&) = delete;

    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override {
        return inner_.Lopen(path, mode);
    }
    vidsyn::HFILE Lcreat(const char* path, std::uint16_t attributes) override {
        return inner_.Lcreat(path, attributes);
    }
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override {
        return inner_.Lread(file, buffer, count);
    }
    std::uint16_t Lwrite(vidsyn::HFILE file, const void* buffer, std::uint16_t count) override {
        return inner_.Lwrite(file, buffer, count);
    }
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override {
        return inner_.Llseek(file, offset, origin);
    }
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override { return inner_.Lclose(file); }
    vidsyn::HFILE CommitFile(vidsyn::HFILE file) override { return inner_.CommitFile(file); }
    std::int16_t RemoveFile(const char* path) override { return inner_.RemoveFile(path); }
    std::int16_t RenameFile(const char* from, const char* to) override {
        return inner_.RenameFile(from, to);
    }
    std::int16_t ReplaceFile(const char* from, const char* to) override {
        return inner_.ReplaceFile(from, to);
    }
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

  protected:
    vidsyn::SystemServices& inner() { return inner_; }

  private:
    vidsyn::SystemServices& inner_;
};

}  // namespace simpc
