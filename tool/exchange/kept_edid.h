// The EDID a monitor was installed from, kept in the machine's registry where a real system
// keeps a monitor's EDID: the value "EDID" of the devnode's "Device Parameters" key. The
// machine's registry holds text values, so the bytes are written as hexadecimal digits, two a
// byte. Beside it the identity the EDID gives, "HardwareID" MONITOR\<maker><product> under the
// devnode, which an export falls back on when the EDID is not kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simpc/simulated_pc.h"
#include "tool/exchange/monitor_report.h"
#include "tool/exchange/registry_text_edit.h"

namespace vidsyn_tool {

// "ENUM\<devnode>\Device Parameters".
std::string DeviceParametersKey(const MonitorRegistryPlace& place);

// The values that keep edid (empty: an EDID not kept, its old value emptied) with its
// maker and product. The bytes are kept only when they start with the EDID header.
std::vector<RegistryTextValue> KeptEdidValues(const std::vector<std::uint8_t>& edid,
                                              const std::string& manufacturer,
                                              std::uint16_t product,
                                              const MonitorRegistryPlace& place);

// The kept EDID; nullopt when the registry holds none or its text is no whole hex dump of an
// EDID (an even count of hexadecimal digits, a whole number of 128-byte blocks).
std::optional<std::vector<std::uint8_t>> ReadKeptEdid(const simpc::SimulatedPc& pc,
                                                      const MonitorRegistryPlace& place);

// The "HardwareID" value's maker and product ("GSM4B5E"), or empty.
std::string KeptHardwareId(const simpc::SimulatedPc& pc, const MonitorRegistryPlace& place);

}  // namespace vidsyn_tool
