// A platform that records every port, memory-mapped and BIOS access of the register layer and
// answers reads from a small register model: indexed CRT controller, sequencer and graphics
// registers, the miscellaneous output, the aux port, memory-mapped registers, a PC timer
// channel 2 counter that counts down and reloads, a vertical retrace that comes every few
// reads of input status 1, and card files held in memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/null_platform.h"
#include "vidsyn/records/library_state.h"

namespace vidsyn_test {

enum class AccessKind { kIn, kOut, kOutWord, kMmioRead, kMmioWrite, kInt10 };

struct Access {
    AccessKind kind;
    std::uint16_t port;  // port, memory-mapped offset, or 0x10 for interrupt 10h
    std::uint32_t value;
    bool operator==(const Access&) const = default;
};

// An indexed register write as the card sees it, whether made as two bytes or as one word.
struct RegisterWrite {
    std::uint8_t index;
    std::uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};

// What went over the aux port: clock words to the synthesizer, and two-wire bus messages
// (the bytes between a start and a stop condition, without their acknowledge bits).
struct AuxTraffic {
    std::vector<std::uint32_t> clock_words;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<char> order;  // 'w' for a clock word, 'm' for a message, as they came
};

struct MmioWrite {
    std::uint16_t offset;
    std::uint32_t value;
    bool operator==(const MmioWrite&) const = default;
};

class RecordingPlatform : public NullPlatform {
  public:
    std::vector<Access> log;
    std::uint8_t crtc[256] = {};
    std::uint8_t sequencer[256] = {};
    std::uint8_t graphics[256] = {};
    std::uint8_t misc = 0x23;
    std::uint8_t aux_read = 0x00;  // what the aux port reads back, besides the lines written
    std::map<std::uint16_t, std::uint32_t> mmio;
    std::vector<vidsyn::BiosRegisters> bios_calls;
    bool retrace_never = false;
    bool timer_absent = false;                 // the counter reads as 0xFFFF
    std::map<std::string, std::string> files;  // upper-case DOS path -> contents

    // --- Views of the log.
    std::vector<RegisterWrite> CrtcWrites() const { return IndexedWrites(0x3D4); }
    std::vector<RegisterWrite> SequencerWrites() const { return IndexedWrites(0x3C4); }
    std::vector<RegisterWrite> GraphicsWrites() const { return IndexedWrites(0x3CE); }
    std::vector<MmioWrite> MmioWrites() const;
    std::vector<std::uint8_t> PortWrites(std::uint16_t port) const;
    int CountReads(std::uint16_t port) const;
    int CountMmioReads() const;
    // Retrace waits: rising edges of the retrace bit in the reads of input status 1.
    int RetraceWaits() const;
    AuxTraffic DecodeAux() const;
    // True when the access right before the first write of this kind was a read of input
    // status 1 that saw the retrace.
    bool FirstWriteFollowsRetrace(AccessKind kind) const;
    // Whole timer delays in the log, in ticks of 1360 clocks as the model counts them.
    int TimerLatches() const;

    // --- Ports.
    std::uint8_t InByte(std::uint16_t port) override;
    void OutByte(std::uint16_t port, std::uint8_t value) override;
    void OutWord(std::uint16_t port, std::uint16_t value) override;
    std::uint32_t ReadMmio32(std::uint16_t selector, std::uint16_t offset) override;
    void WriteMmio32(std::uint16_t selector, std::uint16_t offset, std::uint32_t value) override;
    void Int10(vidsyn::BiosRegisters& registers) override;

    // --- Files: read-only, from the files map.
    vidsyn::HFILE Lopen(const char* path, std::uint16_t mode) override;
    std::uint16_t Lread(vidsyn::HFILE file, void* buffer, std::uint16_t count) override;
    std::int32_t Llseek(vidsyn::HFILE file, std::int32_t offset, std::int16_t origin) override;
    vidsyn::HFILE Lclose(vidsyn::HFILE file) override;

  private:
    std::vector<RegisterWrite> IndexedWrites(std::uint16_t index_port) const;
    std::uint8_t* IndexedRegister(std::uint16_t data_port);

    std::uint8_t crtc_index_ = 0;
    std::uint8_t sequencer_index_ = 0;
    std::uint8_t graphics_index_ = 0;
    std::uint8_t aux_lines_ = 0;
    std::uint32_t timer_clock_ = 0;  // input clocks since the counter was loaded
    std::uint16_t latched_ = 0;
    bool latched_high_next_ = false;
    std::uint32_t status_reads_ = 0;
    struct OpenFile {
        std::string contents;
        std::size_t position = 0;
    };
    std::map<vidsyn::HFILE, OpenFile> open_files_;
    vidsyn::HFILE next_handle_ = 5;
};

// The card file path of a profile whose card_file is "card021A.ini" on the null platform's
// Windows 95 directory.
inline constexpr const char* kCardFilePath = "C:\\WINDOWS\\TAVK\\TIMING\\CARD021A.INI";

// A library state on a recording platform with the MMIO selector set and one mode row.
struct RecordingMachine {
    RecordingPlatform card;
    vidsyn::LibraryState lib;
    vidsyn::DisplayProfile& profile = lib.monitor_profile;

    RecordingMachine();
    // Makes row 0 the current mode: "W,H,BPP", with cur_width, cur_height, cur_bpp.
    void SelectMode(std::uint16_t width, std::uint16_t height, std::uint16_t bpp);
    void SetCardFile(const std::string& text) { card.files[kCardFilePath] = text; }
};

}  // namespace vidsyn_test
