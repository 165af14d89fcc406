// Card identification: which card is present, its card file, its data (memory, DAC, clock
// synthesizer, processor), its capability flags, and the TV output's monitor name.
#pragma once

#include <cstdint>

#include "vidsyn/records/forward_declarations.h"

namespace vidsyn::config {

constexpr std::int16_t kNoCard = -1;
constexpr int kCardValueSize = 40;    // every card value is read into 40 bytes
extern const char kNoCardFileName[];  // "cardffff.ini"

// Results of LoadCardConfig.
enum CardConfigStatus : std::int16_t {
    kCardConfigDone = 0,
    kCardFileNotNamed = 1,    // the INSTALL.INI read gave no text
    kWrongFileVersion = 2,    // a profile file has the wrong format version
    kCardDataIncomplete = 3,  // the card file's "CARD" section lacks a key
};

// Keeps card_id only when it is one of the known card identifiers; otherwise sets it to -1.
void ValidateCardId(DisplayProfile& profile);
// Sets card_caps from card_id.
void ClassifyCard(LibraryState& lib, DisplayProfile& profile);
// Empties the mode table, names the card file and identifies the monitor, checks the file
// versions and reads the card data; -> a CardConfigStatus.
std::int16_t LoadCardConfig(LibraryState& lib, DisplayProfile& profile);
// Names the card file and identifies the monitor; -> 0, or 1 when INSTALL.INI gives no text.
std::int16_t IdentifyCardAndMonitor(LibraryState& lib, DisplayProfile& profile);
// -> 0 when the card file, MONITOR.INI and TIMING.INI all have format version 1, else 1.
std::int16_t CheckProfileVersions(LibraryState& lib, DisplayProfile& profile);
// Reads the "CARD" section of the card file; -> 0 when every key was found, else 1.
std::int16_t ReadCardData(LibraryState& lib, DisplayProfile& profile);
// Reads the TV monitor name for the profile's tv_norm into buffer; -> characters read (0 and
// the buffer untouched for a norm other than PAL or NTSC).
std::uint16_t ReadTvMonitorName(LibraryState& lib, DisplayProfile& profile, char* buffer,
                                std::uint16_t size);

}  // namespace vidsyn::config
