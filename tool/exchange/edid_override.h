// An EDID written as the systems that override a monitor's EDID take it: the binary a Linux
// kernel loads from its firmware folder, a hex dump, a Windows monitor .inf whose AddReg
// section sets the EDID_OVERRIDE values, and a .reg file of those values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidsyn_tool {

enum class EdidFileFormat { kBinary, kHex, kInf, kReg };

// "bin", "hex", "inf" or "reg"; nullopt for another word.
std::optional<EdidFileFormat> ReadEdidFileFormat(const std::string& word);

// What the override is for: the monitor's hardware identifier (maker and product, "GSM4B5E")
// from bytes 8 to 11, and its name.
struct EdidOverrideTarget {
    std::string hardware_id;
    std::string name;
};
EdidOverrideTarget OverrideTarget(const std::vector<std::uint8_t>& edid);

// The file's content:
// - bin: the bytes as they are;
// - hex: 16 bytes a line, two lower-case digits each, blank-separated (monitor import and
//   edid-decode read it back);
// - inf: a monitor information file for Windows that installs the monitor by its hardware
//   identifier, its .HW section adding the EDID_OVERRIDE values "0", "1", ... one 128-byte
//   block each (binary values, FLG_ADDREG_BINVALUETYPE) to the monitor's hardware key;
// - reg: those values under the monitor's Device Parameters\EDID_OVERRIDE key of the DISPLAY
//   enumerator, the instance part to be replaced by the one the system gave the monitor.
std::string EdidFileContent(const std::vector<std::uint8_t>& edid, EdidFileFormat format);

// How to put the file to use, a few lines for the user; file is its name as written.
std::string EdidOverrideRecipe(const std::vector<std::uint8_t>& edid, EdidFileFormat format,
                               const std::string& file);

}  // namespace vidsyn_tool
