// The settings of a simulated PC, read from the machine.ini of its machine folder.
//
// Every key is optional; the member initialisers are the defaults, and the README's "Machine
// folder" section documents each key. A malformed file yields LoadErrors with file and line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "simpc/load_error.h"

namespace simpc {

struct MachineConfig {
    // [windows]
    std::uint8_t windows_major = 3;   // version=3.95: what GetVersion reports
    std::uint8_t windows_minor = 95;  // two decimal digits: "3.1" is 3.10
    std::string windows_directory = "C:\\WINDOWS";
    // [card]
    bool card_detect = true;  // "tavkhw.dll" with "hw_detect" can be loaded
    std::uint16_t card_id = 0x021A;
    std::string card_text = "Example display adapter with TV output";
    std::uint32_t card_memory_mib = 4;
    std::uint16_t mmio_selector = 0x00A7;  // the selector of the memory-mapped window
    bool card_retrace = true;              // no: vertical retrace never comes
    // [bios]
    bool bios_signature = false;
    // [display]
    bool display_device = true;
    std::uint16_t display_flags = 0;
    std::uint32_t adapter_devnode = 1;
    std::uint32_t monitor_devnode = 2;
    // [devnodes]: device identifier text per devnode
    std::map<std::uint32_t, std::string> devnodes;
    // [user]
    bool user_postmessage = true;

    // The GetVersion value: major, minor, and the DOS version in the high word (7.0 under
    // Windows 95 and later, 6.22 under Windows 3.x).
    std::uint32_t VersionCode() const;
};

constexpr std::size_t kMaxCardText = 81;  // hw_detect function 7 fills 82 bytes with its NUL

// Stores one key of a section (names compared without regard to case; [devnodes] takes any
// devnode number). Returns what is wrong with the line, or an empty text when it was stored
// or belongs to an unknown section (reported at its header).
std::string SetMachineKey(MachineConfig& config, std::string_view section, std::string_view key,
                          std::string_view value);
// Whether machine.ini has a section of this name.
bool IsMachineSection(std::string_view name);
// What two lines of the same key have in common, whatever the case they are written in.
std::string MachineKeyIdentity(std::string_view section, std::string_view key);

// Parses machine.ini text; errors name file_label and the line.
MachineConfig ParseMachineConfig(const std::string& text, const std::string& file_label,
                                 LoadErrors& errors);
// Reads and parses the file; a missing or unreadable file is an error.
MachineConfig LoadMachineConfig(const std::filesystem::path& file, LoadErrors& errors);

// Reads a whole file into text; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text);

// Why a file cannot be opened for reading, in words: "no such file", "is a folder", or the
// system's own reason ("permission denied"); empty when it can be.
std::string WhyUnreadable(const std::filesystem::path& file);

}  // namespace simpc
