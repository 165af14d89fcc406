// Fuzzes the installer core on an in-memory system: arbitrary program and Windows directory
// names, source files, WININIT.INI texts, the files an earlier installation left, button
// presses and a failing file call. After every run WININIT.INI is its old bytes or exactly
// those with the installer's entry set, VSYNCTL.001 is the earlier copy or the complete new
// one, the success message comes only with a complete copy and the entry, and no file is left
// open.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "installer/installer_core.h"
#include "installer/private_profile.h"
#include "simpc/ini_lines.h"

namespace {

using installer::BOOL;
using installer::HFILE;
using installer::UINT;
using vidsyn_test::FaultKind;

// The result is the key under which a file is stored, so "c:\windows" and "C:\WINDOWS" name one
// file. The inner cast matters because fuzzed names hold bytes above 0x7F, which as negative chars
// would be outside toupper's domain.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Files as byte strings by upper-case path, DOS's rename rule, and the USER side answered
// from the input.
class MemorySystem : public installer::InstallerSystem {
  public:
    // The provider is kept by reference and read again in DialogBox, so it must outlive this
    // object.
    MemorySystem(FuzzedDataProvider& data, std::string module, std::string windows)
        : data_(data), module_(std::move(module)), windows_(std::move(windows)) {}

    // Keys must be in upper case: every lookup goes through Upper, and an entry stored under
    // another spelling would never be found.
    std::map<std::string, std::string> files;
    vidsyn_test::FaultPlan plan;
    std::vector<std::string> messages;
    std::size_t open_count() const { return open_.size(); }

    installer::HINSTANCE PreviousInstance() override { return 0; }
    int GetModuleFileName(installer::HINSTANCE, char* buffer, int size) override {
        const std::size_t n = std::min(module_.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, module_.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    UINT GetWindowsDirectory(char* buffer, UINT size) override {
        if (windows_.size() + 1 > size) return static_cast<UINT>(windows_.size() + 1);
        std::memcpy(buffer, windows_.c_str(), windows_.size() + 1);
        return static_cast<UINT>(windows_.size());
    }
    HFILE Lopen(const char* path, int mode) override {
        if (plan.Fails(FaultKind::kOpen) || !files.count(Upper(path)) || mode > 2)
            return installer::HFILE_ERROR;
        return Attach(Upper(path));
    }
    HFILE Lcreat(const char* path, int) override {
        if (plan.Fails(FaultKind::kCreate) || !*path) return installer::HFILE_ERROR;
        files[Upper(path)].clear();
        return Attach(Upper(path));
    }
    UINT Lread(HFILE file, void* buffer, UINT count) override {
        auto it = open_.find(file);
        if (it == open_.end() || plan.Fails(FaultKind::kRead)) return installer::kFileIoError;
        const std::string& bytes = files[it->second.path];
        const std::size_t n =
            std::min<std::size_t>(count, bytes.size() - std::min(bytes.size(), it->second.at));
        std::memcpy(buffer, bytes.data() + it->second.at, n);
        it->second.at += n;
        return static_cast<UINT>(n);
    }
    UINT Lwrite(HFILE file, const void* buffer, UINT count) override {
        auto it = open_.find(file);
        if (it == open_.end()) return installer::kFileIoError;
        if (plan.Fails(FaultKind::kWrite))
            count = plan.form() == vidsyn_test::FaultForm::kShort ? count / 2 : 0;
        std::string& bytes = files[it->second.path];
        if (bytes.size() < it->second.at + count) bytes.resize(it->second.at + count);
        bytes.replace(it->second.at, count, static_cast<const char*>(buffer), count);
        it->second.at += count;
        return count;
    }
    HFILE Lclose(HFILE file) override {
        const bool open = open_.erase(file) != 0;
        return open && !plan.Fails(FaultKind::kClose) ? 0 : installer::HFILE_ERROR;
    }
    HFILE CommitFile(HFILE file) override {
        const bool open = open_.count(file) != 0;
        return open && !plan.Fails(FaultKind::kCommit) ? 0 : installer::HFILE_ERROR;
    }
    int RemoveFile(const char* path) override {
        if (plan.Fails(FaultKind::kRemove)) return 5;
        return files.erase(Upper(path)) ? 0 : 2;
    }
    BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                   const char* file) override;
    // Windows 95: the replacement goes through WININIT.INI.
    std::uint32_t GetVersion() override { return installer::kVersionNotNt | 95u << 8 | 3u; }
    BOOL MoveFileEx(const char*, const char*, std::uint32_t) override { return 0; }
    void* LocalAlloc(UINT, UINT bytes) override { return new char[bytes]; }
    void LocalFree(void* memory) override { delete[] static_cast<char*>(memory); }

    // Calls the procedure directly, first to initialise and then with up to four button ids from
    // the input, stopping once EndDialog has set ended_. The limit ends the loop even if no press
    // closes the dialog; when the input is used up, the remaining presses are id 0.
    int DialogBox(installer::HINSTANCE, const char*, installer::HWND,
                  installer::DLGPROC procedure) override {
        ended_ = false;
        procedure(kDialog, installer::WM_INITDIALOG, 0, 0);
        for (int press = 0; press < 4 && !ended_; ++press) {
            const int id = data_.ConsumeIntegralInRange(0, 3);
            procedure(kDialog, installer::WM_COMMAND, static_cast<installer::WPARAM>(id), 0);
        }
        return 1;
    }
    BOOL EndDialog(installer::HWND, int) override {
        ended_ = true;
        return 1;
    }
    void SetWindowText(installer::HWND, const char*) override {}
    BOOL GetWindowRect(installer::HWND, installer::RECT* rect) override {
        *rect = installer::RECT{0, 0, 640, 480};
        return 1;
    }
    installer::HWND GetDesktopWindow() override { return 1; }
    BOOL MoveWindow(installer::HWND, int, int, int, int, BOOL) override { return 1; }
    int MessageBox(installer::HWND, const char* text, const char*, UINT) override {
        messages.push_back(text);
        return installer::IDOK;
    }

    bool Exists(const char* path) const { return files.count(Upper(path)) != 0; }
    std::int16_t RenameFile(const char* from, const char* to) { return Move(from, to, false); }
    int ReplaceFile(const char* from, const char* to) override { return Move(from, to, true); }
    std::int16_t Move(const char* from, const char* to, bool replace) {
        if (plan.Fails(FaultKind::kRename)) return 5;
        auto source = files.find(Upper(from));
        if (source == files.end()) return 2;
        if (files.count(Upper(to)) && !replace) return 5;
        std::string bytes = source->second;
        files.erase(source);
        files[Upper(to)] = bytes;
        return 0;
    }

  private:
    static constexpr installer::HWND kDialog = 0x100;
    // A handle holds a path, not the contents, so two handles on one file share its bytes but keep
    // separate positions.
    struct OpenFile {
        std::string path;
        std::size_t at = 0;
    };
    // Hands out the lowest free number from 5 up, since DOS gives 0 to 4 to the standard devices.
    // With 5 and 7 open, the next is 6.
    HFILE Attach(const std::string& path) {
        HFILE handle = 5;
        while (open_.count(handle)) ++handle;
        open_[handle] = OpenFile{path, 0};
        return handle;
    }
    FuzzedDataProvider& data_;
    std::string module_;
    std::string windows_;
    std::map<HFILE, OpenFile> open_;
    bool ended_ = false;
};

installer::BOOL MemorySystem::WritePrivateProfileString(const char* section, const char* key,
                                                        const char* value, const char* file) {
    // A name without a backslash is looked for in the Windows directory, so "WININIT.INI" becomes
    // "C:\WINDOWS\WININIT.INI".
    const std::string path = std::strchr(file, '\\') ? file : windows_ + "\\" + file;
    simpc::ForwardedFiles<MemorySystem> dos(*this);
    return installer::WriteProfileEntry(dos, path.c_str(), section, key, value) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    FuzzedDataProvider data(bytes, length);
    const bool plain_names = data.ConsumeBool();
    const std::string module =
        plain_names ? "A:\\INSTALL.EXE" : data.ConsumeRandomLengthString(200);
    const std::string windows = plain_names ? "C:\\WINDOWS" : data.ConsumeRandomLengthString(200);
    MemorySystem system(data, module, windows);
    const std::string source = data.ConsumeRandomLengthString(9000);
    const std::string wininit = data.ConsumeRandomLengthString(4000);
    const bool has_wininit = data.ConsumeBool();
    if (plain_names) system.files["A:\\VSYNCTL.DLL"] = source;
    if (has_wininit) system.files[Upper(windows + "\\WININIT.INI")] = wininit;
    const bool earlier_copy = data.ConsumeBool();  // an installation before left its files
    if (earlier_copy) {
        system.files[Upper(windows + "\\SYSTEM\\VSYNCTL.001")] = "an earlier copy";
        system.files[Upper(windows + "\\SYSTEM\\VSYNCTL.TMP")] = "a copy cut short";
    }
    const auto kind = static_cast<FaultKind>(
        data.ConsumeIntegralInRange(0, static_cast<int>(FaultKind::kCommit)));
    system.plan.Arm(
        kind, data.ConsumeIntegralInRange(1, 12), data.ConsumeBool(),
        data.ConsumeBool() ? vidsyn_test::FaultForm::kShort : vidsyn_test::FaultForm::kError);

    installer::WINMAIN(system, 1, 0, "", 1);
    system.plan.Disarm();

    REQUIRE(system.open_count() == 0);
    REQUIRE(system.messages.size() <= 1);
    const installer::InstallerState& state = installer::CurrentInstallerState();
    const std::string key = Upper(windows + "\\WININIT.INI");
    const bool now_has = system.files.count(key) != 0;
    const std::string now = now_has ? system.files[key] : std::string();
    const std::string edited = simpc::SetIniEntry(has_wininit ? wininit : std::string(), "rename",
                                                  state.final_target, state.temporary_target);
    const bool old_bytes = now_has == has_wininit && (!now_has || now == wininit);
    REQUIRE(old_bytes || (now_has && now == edited));
    // VSYNCTL.001 is never a partial copy: the earlier one, or the new one complete.
    const auto copy = system.files.find(Upper(state.temporary_target));
    if (copy != system.files.end()) {
        REQUIRE((earlier_copy && copy->second == "an earlier copy") ||
                (plain_names && copy->second == source));
    }
    if (!system.messages.empty() && system.messages[0] == installer::kSuccessText) {
        REQUIRE(now_has && now == edited);
        REQUIRE(plain_names && copy != system.files.end() && copy->second == source);
        REQUIRE(system.files.count(Upper(state.copy_target)) == 0);
    }
    return 0;
}
