// Keeping a monitor's EDID in the machine's registry and reading it back.
#include "tool/exchange/kept_edid.h"

#include <algorithm>

#include "display_standards/edid.h"
#include "simpc/registry.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

using display_standards::kEdidBlockSize;

constexpr char kEdidValue[] = "EDID";
constexpr char kHardwareIdValue[] = "HardwareID";
constexpr char kHardwarePrefix[] = "MONITOR\\";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HasEdidHeader(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return b.size() >= kEdidBlockSize && std::equal(header, header + 8, b.begin());
}

}  // namespace

std::string DeviceParametersKey(const MonitorRegistryPlace& place) {
    return "ENUM\\" + place.devnode + "\\Device Parameters";
}

std::vector<RegistryTextValue> KeptEdidValues(const std::vector<std::uint8_t>& edid,
                                              const std::string& manufacturer,
                                              std::uint16_t product,
                                              const MonitorRegistryPlace& place) {
    std::string hex;
    if (HasEdidHeader(edid) && edid.size() % kEdidBlockSize == 0) {
        static const char digits[] = "0123456789abcdef";
        hex.reserve(edid.size() * 2);
        for (std::uint8_t b : edid) {
            hex += digits[b >> 4];
            hex += digits[b & 0x0F];
        }
    }
    std::vector<RegistryTextValue> values{{DeviceParametersKey(place), kEdidValue, hex}};
    if (manufacturer.size() == 3)
        values.push_back({"ENUM\\" + place.devnode, kHardwareIdValue,
                          kHardwarePrefix + manufacturer + Format("%04X", product)});
    return values;
}

std::optional<std::vector<std::uint8_t>> ReadKeptEdid(const simpc::SimulatedPc& pc,
                                                      const MonitorRegistryPlace& place) {
    const auto value = pc.registry().GetValue(DeviceParametersKey(place), kEdidValue);
    if (!value) return std::nullopt;
    std::string text = value->data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.empty() || text.size() % (2 * kEdidBlockSize) != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    if (!HasEdidHeader(bytes)) return std::nullopt;
    return bytes;
}

std::string KeptHardwareId(const simpc::SimulatedPc& pc, const MonitorRegistryPlace& place) {
    const auto value = pc.registry().GetValue("ENUM\\" + place.devnode, kHardwareIdValue);
    if (!value) return "";
    std::string text = value->data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    const std::string prefix = kHardwarePrefix;
    if (UpperText(text).rfind(prefix, 0) != 0) return "";
    return text.substr(prefix.size());
}

}  // namespace vidsyn_tool
