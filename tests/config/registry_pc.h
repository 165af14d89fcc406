// A simulated PC whose registry the test fills in directly, and whose video BIOS can be told
// to answer the vendor probe. Files, machine.ini settings, modules and virtual devices are
// those of the machine folder; the registry keeps track of open keys and of every write, so
// that a test can check that each opened key is closed and what was written where.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simpc/simulated_pc.h"
#include "tests/support/machine_folder.h"

namespace vidsyn_test {

class RegistryPc : public simpc::SimulatedPc {
  public:
    using SimulatedPc::SimulatedPc;

    static std::unique_ptr<RegistryPc> Load(const MachineFolder& folder) {
        simpc::LoadErrors errors;
        simpc::MachineConfig config =
            simpc::LoadMachineConfig(folder.path() / "machine.ini", errors);
        for (const auto& error : errors) ADD_FAILURE() << error.Text();
        return std::make_unique<RegistryPc>(simpc::DosDrives(folder.path()), std::move(config));
    }

    // Keys are paths under HKEY_LOCAL_MACHINE, compared without regard to case.
    void AddKey(const std::string& key) { keys_[Upper(key)]; }
    void SetValue(const std::string& key, const std::string& name, const std::string& value) {
        keys_[Upper(key)][Upper(name)] = value;
    }
    std::optional<std::string> Value(const std::string& key, const std::string& name) const {
        auto k = keys_.find(Upper(key));
        if (k == keys_.end()) return std::nullopt;
        auto v = k->second.find(Upper(name));
        if (v == k->second.end()) return std::nullopt;
        return v->second;
    }

    struct Write {
        std::string key, name, data;  // data exactly as many bytes as the caller gave
    };
    const std::vector<Write>& writes() const { return writes_; }
    int open_keys() const { return static_cast<int>(open_.size()); }

    // The two words the video BIOS answers to function 4F80h, or none (AX unchanged).
    std::optional<std::pair<std::uint16_t, std::uint16_t>> bios_answer;

    std::int32_t RegOpenKey(vidsyn::HKEY root, const char* subkey, vidsyn::HKEY* result) override {
        if (root != vidsyn::HKEY_LOCAL_MACHINE || !subkey || !keys_.count(Upper(subkey)))
            return vidsyn::ERROR_BADKEY;
        *result = next_handle_++;
        open_[*result] = Upper(subkey);
        return vidsyn::ERROR_SUCCESS;
    }
    std::int32_t RegQueryValueEx(vidsyn::HKEY key, const char* name, std::uint32_t*,
                                 std::uint32_t* type, std::uint8_t* data,
                                 std::uint32_t* size) override {
        auto k = open_.find(key);
        if (k == open_.end()) return vidsyn::ERROR_BADKEY;
        auto value = Value(k->second, name);
        if (!value) return vidsyn::ERROR_BADKEY;
        const auto needed = static_cast<std::uint32_t>(value->size() + 1);
        if (type) *type = vidsyn::REG_SZ;
        if (*size < needed) {
            *size = needed;
            return vidsyn::ERROR_MORE_DATA;
        }
        std::memcpy(data, value->c_str(), needed);
        *size = needed;
        return vidsyn::ERROR_SUCCESS;
    }
    std::int32_t RegSetValueEx(vidsyn::HKEY key, const char* name, std::uint32_t, std::uint32_t,
                               const std::uint8_t* data, std::uint32_t size) override {
        auto k = open_.find(key);
        if (k == open_.end()) return vidsyn::ERROR_BADKEY;
        std::string text(reinterpret_cast<const char*>(data), size);
        writes_.push_back({k->second, name, text});
        keys_[k->second][Upper(name)] = text.substr(0, text.find('\0'));
        return vidsyn::ERROR_SUCCESS;
    }
    std::int32_t RegCloseKey(vidsyn::HKEY key) override {
        return open_.erase(key) ? vidsyn::ERROR_SUCCESS : vidsyn::ERROR_BADKEY;
    }
    void Int10(vidsyn::BiosRegisters& registers) override {
        if (registers.ax != 0x4F80 || !bios_answer) return SimulatedPc::Int10(registers);
        registers.ax = bios_answer->first;
        registers.dx = bios_answer->second;
    }

  private:
    static std::string Upper(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }

    std::map<std::string, std::map<std::string, std::string>> keys_;
    std::map<vidsyn::HKEY, std::string> open_;
    vidsyn::HKEY next_handle_ = 0x1000;
    std::vector<Write> writes_;
};

}  // namespace vidsyn_test
