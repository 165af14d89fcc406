// Card identification. The hardware-detection library reports a raw identifier, which is
// checked against the known cards; the card file then describes the card and may correct
// the identifier. On Windows 95 the card file is named after the identifier and the monitor
// is detected; on Windows 3.1 (or with an INSTALL.INI setting) INSTALL.INI names both.
#include "vidsyn/config/card_identification.h"

#include <cstdio>
#include <initializer_list>

#include "vidsyn/config/monitor_detection.h"
#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::config {

const char kNoCardFileName[] = "cardffff.ini";

namespace {

constexpr std::int16_t kKnownCards[] = {0x001A, 0x011A, 0x021A, 0x021B, 0x031A, 0x041A, 0x041B};
// Windows versions above this code name the card file after the identifier.
constexpr std::int16_t kWindows95Code = 800;

constexpr std::uint16_t kCapsEveryCard = 0x0001;
constexpr std::uint16_t kCapsBit1 = 0x0002;

const char* CardFilePath(LibraryState& lib, DisplayProfile& profile) {
    return profile::ProfileFilePath(lib, profile, profile::ProfileFile::kCardFile, nullptr);
}

// Reads key of the card file's "CARD" section; -> characters read, 0 when it is missing.
std::uint16_t ReadCardKey(LibraryState& lib, DisplayProfile& profile, const char* key,
                          const char* default_text, char* value) {
    return profile::ProfileGetString(lib, "CARD", key, default_text, value, kCardValueSize,
                                     CardFilePath(lib, profile));
}

// Reads a number from the "CARD" section when the key is present; false when it is missing.
bool ReadCardNumber(LibraryState& lib, DisplayProfile& profile, const char* key,
                    std::int32_t default_value, std::int32_t& number) {
    char value[kCardValueSize];
    if (ReadCardKey(lib, profile, key, nullptr, value) == 0) return false;
    number = profile::ParseNumber(lib, value, default_value);
    return true;
}

// The INSTALL.INI path: the card file and the monitor as the installation recorded them.
std::int16_t IdentifyFromInstallFile(LibraryState& lib, DisplayProfile& profile) {
    // Monitor detection does not run on this path, so the monitor's limits are not learnt.
    // The profile gets the limits detection starts from, 2048 x 2048, so that the monitor's
    // section in MONITOR.INI decides which modes are offered.
    profile.max_width = kUndetectedLimit;
    profile.max_height = kUndetectedLimit;
    char card_file[kCardValueSize];
    const char* path =
        profile::ProfileFilePath(lib, profile, profile::ProfileFile::kInstallFile, nullptr);
    if (profile::ProfileGetString(lib, "card1", "card_file", kNoCardFileName, card_file,
                                  sizeof card_file, path) == 0)
        return 1;
    profile::CopyText(profile.card_file, card_file, kCardFileSize);
    if (profile::EqualsIgnoreCase(card_file, kNoCardFileName)) return 0;
    path = profile::ProfileFilePath(lib, profile, profile::ProfileFile::kInstallFile, nullptr);
    profile::ProfileGetString(lib, "card1", "monitor", "Not installed", profile.monitor_name,
                              kMonitorNameSize, path);
    return 0;
}

std::int32_t ReadFileVersion(LibraryState& lib, DisplayProfile& profile,
                             profile::ProfileFile file) {
    char value[kCardValueSize];
    const char* path = profile::ProfileFilePath(lib, profile, file, nullptr);
    profile::ProfileGetString(lib, "VERSION", "ver", "0", value, sizeof value, path);
    return profile::ParseNumber(lib, value, 0) / 1000;
}

}  // namespace

void ValidateCardId(DisplayProfile& profile) {
    const std::int16_t reported = profile.card_id;
    profile.card_id = kNoCard;
    if (reported == kNoCard) return;
    for (std::int16_t known : kKnownCards)
        if (reported == known) profile.card_id = reported;
}

// Bit 0 is set for every card, bit 1 for every card but 0x021A, 0x031A and 0x041A. Only the
// whole word (non-zero: build the TV profile) and bit 0 are ever tested, so bit 1 has no
// effect: the TV output is offered for the three identifiers that clear it too.
void ClassifyCard(LibraryState& lib, DisplayProfile& profile) {
    lib.card_caps = kCapsEveryCard | kCapsBit1;
    if (profile.card_id == 0x021A || profile.card_id == 0x031A || profile.card_id == 0x041A)
        lib.card_caps = kCapsEveryCard;
}

std::int16_t LoadCardConfig(LibraryState& lib, DisplayProfile& profile) {
    ClearModeTable(profile);
    if (IdentifyCardAndMonitor(lib, profile) != 0) return kCardFileNotNamed;
    if (CheckProfileVersions(lib, profile) != 0) return kWrongFileVersion;
    if (ReadCardData(lib, profile) != 0) return kCardDataIncomplete;
    return kCardConfigDone;
}

std::int16_t IdentifyCardAndMonitor(LibraryState& lib, DisplayProfile& profile) {
    if (profile::WindowsVersionCode(lib) <= kWindows95Code)
        return IdentifyFromInstallFile(lib, profile);
    std::snprintf(profile.card_file, kCardFileSize, "card%04X.ini",
                  static_cast<unsigned>(static_cast<std::uint16_t>(profile.card_id)));
    DetectMonitor(lib, profile);
    return 0;
}

// A file passes when its "ver" value, in thousandths, lies from 1.0 up to below 2.0: the
// version must be exactly 1, so a plain 1 (read as 1, not 1000), 2.0 and any negative
// value fail.
std::int16_t CheckProfileVersions(LibraryState& lib, DisplayProfile& profile) {
    for (auto file : {profile::ProfileFile::kCardFile, profile::ProfileFile::kMonitorFile,
                      profile::ProfileFile::kTimingFile})
        if (ReadFileVersion(lib, profile, file) != 1) return 1;
    return 0;
}

std::int16_t ReadCardData(LibraryState& lib, DisplayProfile& profile) {
    char value[kCardValueSize];
    ReadCardKey(lib, profile, "card_id", "0xFFFF", value);
    profile.card_id = static_cast<std::int16_t>(profile::ParseNumber(lib, value, 0xFFFF));

    bool incomplete = false;
    std::int32_t number = 0;
    if (ReadCardNumber(lib, profile, "ram", 1, number))
        // MiB into the upper 16 bits: the number shifted left by 4 is the count of 64 KiB.
        profile.card_memory = static_cast<std::uint32_t>(static_cast<std::uint16_t>(number << 4))
                              << 16;
    else
        incomplete = true;
    if (ReadCardNumber(lib, profile, "dac", 0xFFFF, number))
        profile.dac_type = static_cast<std::uint16_t>(number);  // the first number of a list
    else
        incomplete = true;
    if (ReadCardNumber(lib, profile, "pll", 0xFFFF, number))
        profile.pll = static_cast<std::uint16_t>(number);
    else
        incomplete = true;
    if (ReadCardNumber(lib, profile, "processor", 0xFFFF, number))
        profile.processor = static_cast<std::uint16_t>(number);
    else
        incomplete = true;
    return incomplete ? 1 : 0;
}

std::uint16_t ReadTvMonitorName(LibraryState& lib, DisplayProfile& profile, char* buffer,
                                std::uint16_t size) {
    const char* key = nullptr;
    if (profile.tv_norm == 1) key = "tv_monitor_pal";
    if (profile.tv_norm == 2) key = "tv_monitor_ntsc";
    if (!key) return 0;
    return profile::ProfileGetString(lib, "CARD", key, "", buffer, size,
                                     CardFilePath(lib, profile));
}

}  // namespace vidsyn::config
