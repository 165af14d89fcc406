// State of the profile file engine: text scan positions, the two file slots, the one-section
// cache of the reader and the file locations. One instance lives in the library state.
#pragma once

#include <cstdint>

#include "vidsyn/platform/platform.h"

namespace vidsyn {

constexpr int kSectionBufferSize = 7168;  // the reader's section buffer and the value buffer
constexpr int kNameSize = 128;            // paths, cached names, the section header text

// Scan and append positions shared by ParseNumber/ReadToken and AppendText.
struct TextState {
    const char* scan_position = nullptr;
    char* append_position = nullptr;
    char section_header[kNameSize] = {};
};

struct FileSlot {
    HFILE handle = 0;         // 0: never used, or closed cleanly
    std::uint8_t at_end = 0;  // a read came back short, or opened for appending
    std::uint8_t free = 0;    // no open file in the slot
    std::uint8_t failed = 0;  // a read or seek failed, or a read came back short before the end
};

struct FileSlots {
    FileSlot slot[2] = {};
    bool initialised = false;  // both slots are marked free on the first FileOpen
};

struct ReaderState {
    char section_buffer[kSectionBufferSize] = {};
    char cached_file[kNameSize] = {};
    char cached_section[kNameSize] = {};
    std::uint16_t cached_length = 0;
    bool cache_stale = true;
};

struct LocationState {
    char path_text[kNameSize] = {};
    std::int16_t version_code = -1;  // -1: not computed yet
    bool directory_read = false;
};

struct ProfileEngineState {
    TextState text;
    FileSlots files;
    ReaderState reader;
    LocationState location;
    // The common value buffer into which most profile values are read.
    char value_buffer[kSectionBufferSize] = {};
};

}  // namespace vidsyn
