// The four files of an EDID override and how each is put to use.
#include "tool/exchange/edid_override.h"

#include <filesystem>

#include "display_standards/edid.h"
#include "tool/exchange/exchange_text.h"

namespace vidsyn_tool {

namespace {

using display_standards::EdidReadResult;
using display_standards::kEdidBlockSize;
using display_standards::ReadEdid;

constexpr char kInstancePlaceholder[] = "INSTANCE";

std::string HexByte(std::uint8_t b, const char* prefix) {
    static const char digits[] = "0123456789abcdef";
    return std::string(prefix) + digits[b >> 4] + digits[b & 0x0F];
}

// An .inf string: quotes doubled, % doubled.
std::string InfString(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '%') out += c;
        out += c;
    }
    return out;
}

std::string InfFile(const std::vector<std::uint8_t>& edid) {
    const EdidOverrideTarget target = OverrideTarget(edid);
    const std::string name = target.name.empty() ? target.hardware_id : target.name;
    std::string text = "; A monitor information file that gives the monitor " + target.hardware_id +
                       " this EDID in place of its own\r\n"
                       "[Version]\r\n"
                       "Signature=\"$WINDOWS NT$\"\r\n"
                       "Class=Monitor\r\n"
                       "ClassGUID={4d36e96e-e325-11ce-bfc1-08002be10318}\r\n"
                       "Provider=%Provider%\r\n"
                       "DriverVer=01/01/2020,1.0.0.0\r\n"
                       "\r\n"
                       "[Manufacturer]\r\n"
                       "%Provider%=Monitors,NTx86,NTamd64,NTarm64\r\n"
                       "\r\n";
    for (const char* arch : {"", ".NTx86", ".NTamd64", ".NTarm64"})
        text += std::string("[Monitors") + arch + "]\r\n%Monitor%=Override.Install,MONITOR\\" +
                target.hardware_id + "\r\n\r\n";
    text +=
        "; The override belongs to the monitor's hardware key (HKR of the .HW section), not to\r\n"
        "; its driver key.\r\n"
        "[Override.Install]\r\n"
        "\r\n"
        "[Override.Install.HW]\r\n"
        "AddReg=Override.AddReg\r\n"
        "\r\n"
        "[Override.AddReg]\r\n";
    for (std::size_t block = 0; block * kEdidBlockSize < edid.size(); ++block) {
        text += "HKR,EDID_OVERRIDE,\"" + std::to_string(block) + "\",0x01";
        for (std::size_t i = 0; i < kEdidBlockSize; ++i) {
            if (i % 16 == 0) text += "\\\r\n   ";
            text += HexByte(edid[block * kEdidBlockSize + i], ",0x");
        }
        text += "\r\n";
    }
    text += "\r\n[Strings]\r\nProvider=\"vidsyn\"\r\nMonitor=\"" + InfString(name) + "\"\r\n";
    return text;
}

std::string RegFile(const std::vector<std::uint8_t>& edid) {
    const EdidOverrideTarget target = OverrideTarget(edid);
    std::string text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; The EDID override of monitor " +
        target.hardware_id +
        ". Replace INSTANCE by the last part of the monitor's\r\n"
        "; \"Device instance path\" (Device Manager, the monitor's Details) before importing.\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\" +
        target.hardware_id + "\\" + kInstancePlaceholder +
        "\\Device Parameters\\EDID_OVERRIDE]\r\n";
    for (std::size_t block = 0; block * kEdidBlockSize < edid.size(); ++block) {
        text += "\"" + std::to_string(block) + "\"=hex:";
        for (std::size_t i = 0; i < kEdidBlockSize; ++i) {
            if (i > 0) text += ',';
            if (i > 0 && i % 24 == 0) text += "\\\r\n  ";
            text += HexByte(edid[block * kEdidBlockSize + i], "");
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

std::optional<EdidFileFormat> ReadEdidFileFormat(const std::string& word) {
    if (word == "bin") return EdidFileFormat::kBinary;
    if (word == "hex") return EdidFileFormat::kHex;
    if (word == "inf") return EdidFileFormat::kInf;
    if (word == "reg") return EdidFileFormat::kReg;
    return std::nullopt;
}

EdidOverrideTarget OverrideTarget(const std::vector<std::uint8_t>& edid) {
    EdidOverrideTarget target;
    if (const EdidReadResult read = ReadEdid(edid); read.edid) {
        target.hardware_id = read.edid->manufacturer + Format("%04X", read.edid->product);
        if (!read.edid->names.empty()) target.name = read.edid->names[0];
    }
    return target;
}

std::string EdidFileContent(const std::vector<std::uint8_t>& edid, EdidFileFormat format) {
    switch (format) {
        case EdidFileFormat::kBinary:
            return std::string(edid.begin(), edid.end());
        case EdidFileFormat::kHex: {
            std::string text;
            for (std::size_t i = 0; i < edid.size(); ++i)
                text += HexByte(edid[i], "") + (i % 16 == 15 || i + 1 == edid.size() ? "\n" : " ");
            return text;
        }
        case EdidFileFormat::kInf:
            return InfFile(edid);
        case EdidFileFormat::kReg:
            return RegFile(edid);
    }
    return "";
}

std::string EdidOverrideRecipe(const std::vector<std::uint8_t>& edid, EdidFileFormat format,
                               const std::string& file) {
    const std::string base = std::filesystem::path(file).filename().string();
    const EdidOverrideTarget target = OverrideTarget(edid);
    switch (format) {
        case EdidFileFormat::kBinary:
            return "To use it on Linux: copy it to /lib/firmware/edid/" + base +
                   " (and into the initramfs when the display driver loads from there), then "
                   "start the kernel with drm.edid_firmware=CONNECTOR:edid/" +
                   base +
                   " (CONNECTOR as /sys/class/drm names it, without the card: DVI-I-1, "
                   "HDMI-A-1; or drm.edid_firmware=edid/" +
                   base + " for every connector).\n";
        case EdidFileFormat::kHex:
            return "A hex dump: edid-decode and vidsyn monitor import read it; xxd -r -p turns "
                   "it into the binary.\n";
        case EdidFileFormat::kInf:
            return "To use it on Windows: Device Manager, the monitor " + target.hardware_id +
                   ", Update driver, Browse my computer, Have Disk, this file; then restart the "
                   "monitor (or the computer).\n";
        case EdidFileFormat::kReg:
            return "To use it on Windows: replace INSTANCE in the file by the monitor's "
                   "instance, import it with regedit as an administrator, and restart the "
                   "monitor (or the computer).\n";
    }
    return "";
}

}  // namespace vidsyn_tool
