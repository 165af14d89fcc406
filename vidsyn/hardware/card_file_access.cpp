// Card-file reads of the register programming.
#include "vidsyn/hardware/card_file_access.h"

#include "vidsyn/profile/profile_locations.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/display_profile.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn::hardware {

namespace {

const char* CardFilePath(LibraryState& lib, DisplayProfile& profile) {
    return profile::ProfileFilePath(lib, profile, profile::ProfileFile::kCardFile, nullptr);
}

}  // namespace

const char* ModeSectionName(const DisplayProfile& profile) {
    return CurrentModeName(profile);
}

const char* DepthSectionName(const DisplayProfile& profile) {
    const ModeEntry* row = CurrentModeRow(profile);
    const std::uint16_t bpp = row ? row->bpp : 0;
    switch (bpp) {
        case 4:
        case 8:
        case 15:
        case 16:
        case 24:
        case 32:
            return profile::PixelDepthName(bpp);
        default:
            return "";
    }
}

// Both card-file readers fill this one buffer, so a value must be used up or copied before the
// next ReadCardValue or ReadCardSection.
char* ValueBuffer(LibraryState& lib) {
    return lib.profile.value_buffer;
}

// Stores the pointer itself, not a copy: text must stay alive and unchanged while later
// ParseNumber calls with null text go on from it.
std::int32_t ParseFirstNumber(LibraryState& lib, const char* text, std::int32_t default_value) {
    lib.profile.text.scan_position = text;
    return profile::ParseNumber(lib, text, default_value);
}

std::uint16_t ReadCardValue(LibraryState& lib, DisplayProfile& profile, const char* section,
                            const char* key, std::uint16_t size) {
    if (size > kSectionBufferSize) size = kSectionBufferSize;
    return profile::ProfileGetString(lib, section, key, "", ValueBuffer(lib), size,
                                     CardFilePath(lib, profile));
}

std::uint16_t ReadCardSection(LibraryState& lib, DisplayProfile& profile, const char* section) {
    return profile::ProfileGetString(lib, section, nullptr, "", ValueBuffer(lib),
                                     kSectionBufferSize, CardFilePath(lib, profile));
}

}  // namespace vidsyn::hardware
