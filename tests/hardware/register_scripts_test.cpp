// Register-definition scripts: register lines, phased lines, "SR" lists and the streams
// switch, each run from a small card file.
#include "vidsyn/hardware/register_scripts.h"

#include <gtest/gtest.h>

#include "tests/hardware/recording_platform.h"
#include "vidsyn/hardware/power_phase.h"

namespace vidsyn_test {
namespace {

using namespace vidsyn::hardware;

// Checks register scripts against a recording machine. Each test builds a small card file with
// this helper, runs a script function or ApplyPowerPhase, and compares the recorded port and
// memory-mapped accesses with an expected table. Sections end in CRLF, so several can be joined
// with + into one file. The table loops create a new machine for each run, so no register value or
// log entry carries over. Values preset in the card are the operands that "&" and "|" lines work
// on. The ApplyPowerPhase tests then show how the general, depth and mode sections combine.
std::string Section(const std::string& name, const std::string& lines) {
    return "[" + name + "]\r\n" + lines + "\r\n";
}

// An empty crtc or mmio list is itself an expectation: the line must cause no write of that kind.
struct ScriptCase {
    const char* line;
    std::uint16_t streams;
    std::vector<RegisterWrite> crtc;
    std::vector<MmioWrite> mmio;
    int retrace_waits;
};

TEST(RunRegisterScript, EachLineKind) {
    // An operator combines its number with the value the register already holds, here the presets
    // below: 0x3C & 0xF0 = 0x30, 0x3C | 0x40 = 0x7C, and 0x0C | 0x01 = 0x0D for 0x67.
    const ScriptCase cases[] = {
        {"0x67=0x10", 0, {{0x67, 0x10}}, {}, 1},
        {"0x31=0x8D", 0, {{0x31, 0x8D}}, {}, 0},
        {"0x31 = 0x18D", 0, {{0x31, 0x8D}}, {}, 0},  // cut to the register's 8 bits
        {"0x8200=0x1234", 0, {}, {}, 1},             // waits, but not written with streams off
        {"0x8200=0x1234", 1, {}, {{0x8200, 0x1234}}, 1},
        {"0x8200=|0x10", 0, {}, {{0x8200, 0x11}}, 0},  // preset 0x01
        {"0x31=&0xF0", 0, {{0x31, 0x30}}, {}, 0},      // preset 0x3C
        {"0x31=|0x40", 0, {{0x31, 0x7C}}, {}, 0},
        {"0x67=|0x01", 0, {{0x67, 0x0D}}, {}, 0},          // no retrace wait for operators
        {"0x81EC=0x11,0x22", 0, {}, {{0x81EC, 0x11}}, 1},  // first value only
        {"V_MUL=2", 0, {}, {}, 0},
        {"SR=0x10,0x20", 0, {}, {}, 0},
        {"pll=25.175,0x42,0x1A,0x00,0x00", 0, {}, {}, 0},
        {"0xFF=0x12", 0, {}, {}, 0},
        {"0x31=^0x10", 0, {}, {}, 0},  // neither "&" nor "|"
        {"0x31=&", 0, {}, {}, 0},      // an operator without a number
        {"0x31=&zz", 0, {}, {}, 0},
        {"0x31", 0, {}, {}, 0},
        {"0x8180=0xFFFFFFFF", 0, {}, {}, 0},  // -1 reads as no value
        {"-=0x10", 0, {}, {}, 0},             // a lone sign is no register number
    };
    for (const ScriptCase& c : cases) {
        RecordingMachine m;
        m.SetCardFile(Section("REGDEF", c.line));
        m.profile.streams = c.streams;
        // These presets are the operands for the operator rows, so changing one changes the
        // expected values in the table.
        m.card.crtc[0x31] = 0x3C;
        m.card.crtc[0x67] = 0x0C;
        m.card.mmio[0x8200] = 0x01;
        // Emptied after the setup, so that everything compared below comes from the script run.
        m.card.log.clear();
        // The result is 0 even for rows that write nothing: it tells that the section was found,
        // not that a line took effect.
        EXPECT_EQ(RunRegisterScript(m.lib, m.profile, "REGDEF"), 0) << c.line;
        EXPECT_EQ(m.card.CrtcWrites(), c.crtc) << c.line;
        EXPECT_EQ(m.card.MmioWrites(), c.mmio) << c.line;
        EXPECT_EQ(m.card.RetraceWaits(), c.retrace_waits) << c.line;
        // Order can only be checked where there is a write. The 0x8200 row with streams off waits
        // without writing, so its wait is merely counted.
        if (c.retrace_waits && !c.crtc.empty()) {
            EXPECT_TRUE(m.card.FirstWriteFollowsRetrace(AccessKind::kOutWord)) << c.line;
        }
        if (c.retrace_waits && !c.mmio.empty()) {
            EXPECT_TRUE(m.card.FirstWriteFollowsRetrace(AccessKind::kMmioWrite)) << c.line;
        }
    }
}

TEST(RunRegisterScript, WritesCrtcRegistersAsOneWordAndReportsAMissingSection) {
    RecordingMachine m;
    m.SetCardFile(Section("REGDEF", "; a comment\r\n0x3A=0x15\r\n\r\n0x40=0x01") +
                  Section("640,480,8", "pll=25.175,0x7D,0x67,0x00,0x00"));
    // The lower-case name finds "REGDEF", so section names match regardless of case. The comment
    // and the blank line leave no access behind.
    EXPECT_EQ(RunRegisterScript(m.lib, m.profile, "regdef"), 0);
    // The low byte of the word is the register index and the high byte its value: 0x3A=0x15
    // becomes 0x153A.
    const std::vector<Access> expected = {{AccessKind::kOutWord, 0x3D4, 0x153A},
                                          {AccessKind::kOutWord, 0x3D4, 0x0140}};
    EXPECT_EQ(m.card.log, expected);
    EXPECT_EQ(RunRegisterScript(m.lib, m.profile, "640,480,8"), 0) << "only a named key";
    // A missing section gives 1, where a section that was found gives 0.
    EXPECT_EQ(RunRegisterScript(m.lib, m.profile, "8BPP"), 1);
    // Still the two accesses of the first call, so neither the named key nor the missing section
    // touched the card.
    EXPECT_EQ(m.card.log.size(), 2u);
}

struct PhasedCase {
    const char* line;
    std::uint16_t streams;
    std::uint32_t column_writes[3];  // the value written in each column; kNone: nothing
};
// Marks "no write expected". It has to be a number that no row writes; 0 would not do, because one
// row expects a real 0.
constexpr std::uint32_t kNone = 0xDEADBEEF;

TEST(RunPhasedScript, ColumnsRepeatColumnZeroWhenEmpty) {
    // Operators start from the preset 0x1234: | 0x8 gives 0x123C, & 0xFF00 gives 0x1200, & 0xF0FF
    // gives 0x1034 and | 0x40 gives 0x1274. With streams off, 0x8200 is written only where the
    // operator stands in the requested column itself, so columns 1 and 2 stay silent there.
    const PhasedCase cases[] = {
        {"0x81EC=0x11,0x22", 0, {0x11, 0x22, 0x11}},
        {"0x81EC=|0x8", 0, {0x123C, 0x123C, 0x123C}},  // preset 0x1234
        {"0x81EC=&0xFF00", 0, {0x1200, 0x1200, 0x1200}},
        {"0x81EC=0x1010,&0xF0FF,0", 0, {0x1010, 0x1034, 0x0}},
        {"0x81EC=5,,7", 0, {5, 5, 7}},        // an empty column repeats column 0
        {"0x81EC=,5", 0, {kNone, 5, kNone}},  // nothing to repeat
        {"0x81EC", 0, {kNone, kNone, kNone}},
        {"0x81EC=&,3", 0, {kNone, 3, kNone}},  // an operator without a number
        {"0x81EC=1,^2,3", 0, {1, 1, 3}},       // no number in the field: repeats column 0
        {"0x8200=0x6088", 0, {kNone, kNone, kNone}},
        {"0x8200=0x6088", 1, {0x6088, 0x6088, 0x6088}},
        {"0x8200=|0x40", 0, {0x1274, kNone, kNone}},  // a repeat keeps the exception
        {"0x8200=|0x40", 1, {0x1274, 0x1274, 0x1274}},
        {"0x31=0x8D", 0, {kNone, kNone, kNone}},  // CRT controller lines are not phased
        {"0xFF=0x8D", 0, {kNone, kNone, kNone}},
    };
    for (const PhasedCase& c : cases) {
        for (std::uint16_t column = 0; column < 3; ++column) {
            // Each column needs its own machine so that the operator sees the preset. After column
            // 0 of "0x1010,&0xF0FF,0" the register would hold 0x1010, and column 1 would then give
            // 0x1010 instead of 0x1034.
            RecordingMachine m;
            m.SetCardFile(Section("REGDEF", c.line));
            m.profile.streams = c.streams;
            m.card.mmio[0x81EC] = 0x1234;
            m.card.mmio[0x8200] = 0x1234;
            // Here 1 means the section was found, even if nothing was written. RunRegisterScript
            // and RunSequencerList return 0 for a section they could use.
            EXPECT_EQ(RunPhasedScript(m.lib, m.profile, "REGDEF", column), 1);
            const std::vector<MmioWrite> writes = m.card.MmioWrites();
            const std::uint32_t expected = c.column_writes[column];
            if (expected == kNone) {
                EXPECT_TRUE(writes.empty()) << c.line << " column " << column;
            } else {
                // An assertion rather than an expectation, because the next line reads the first
                // element.
                ASSERT_EQ(writes.size(), 1u) << c.line << " column " << column;
                EXPECT_EQ(writes[0].value, expected) << c.line << " column " << column;
            }
            EXPECT_TRUE(m.card.CrtcWrites().empty()) << c.line;
            // Phased lines never wait for retrace in these rows, whereas the same 0x81EC line run
            // by RunRegisterScript waits once.
            EXPECT_EQ(m.card.RetraceWaits(), 0) << c.line;
        }
    }
}

TEST(RunPhasedScript, MissingSectionDoesNothing) {
    RecordingMachine m;
    m.SetCardFile(Section("REGDEF", "0x81EC=1"));
    // The opposite sense of RunRegisterScript, which returns 1 for a missing section.
    EXPECT_EQ(RunPhasedScript(m.lib, m.profile, "16BPP", 0), 0);
    EXPECT_TRUE(m.card.log.empty());
}

TEST(RunSequencerList, PairsUntilAnIndexOfFF) {
    struct Case {
        const char* value;
        std::vector<RegisterWrite> writes;
    };
    // Values are taken in pairs of index and value, and only 0xFF in an index place ends the list.
    // That is why 0xFF may still be written as a value, as in the second row. Values are cut to 8
    // bits: 0x120 becomes 0x20.
    const Case cases[] = {
        {"0x0B,0x00,0x14,0x07", {{0x0B, 0x00}, {0x14, 0x07}}},
        {"0x10,0x20,0x11", {{0x10, 0x20}, {0x11, 0xFF}}},  // a missing value reads as 0xFF
        {"0xFF,0x12,0x10,0x20", {{0x10, 0x20}}},           // the first pair is skipped
        {"0x10,0x120", {{0x10, 0x20}}},
        {"0x10,0x20,0xFF,0x30", {{0x10, 0x20}}},
        {"0x10,-", {{0x10, 0x01}}},  // a lone sign ends the list instead of repeating it
        {"junk", {}},
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        m.SetCardFile(Section("8BPP", std::string("SR=") + c.value));
        // "junk" also returns 0, although it yields no pair: a key with some text counts as
        // present.
        EXPECT_EQ(RunSequencerList(m.lib, m.profile, "8BPP"), 0) << c.value;
        EXPECT_EQ(m.card.SequencerWrites(), c.writes) << c.value;
        // Fails on any byte-sized access or read as well, so index and value must go out together.
        for (const Access& a : m.card.log)
            EXPECT_EQ(a.kind, AccessKind::kOutWord) << c.value << ": one 16-bit write per pair";
    }
    RecordingMachine m;
    m.SetCardFile(Section("8BPP", "SR=") + Section("16BPP", "DAC=0"));
    // The three ways to have no list give the same result: an empty SR value, a section without
    // the key, and no section at all.
    EXPECT_EQ(RunSequencerList(m.lib, m.profile, "8BPP"), 1);
    EXPECT_EQ(RunSequencerList(m.lib, m.profile, "16BPP"), 1);
    EXPECT_EQ(RunSequencerList(m.lib, m.profile, "24BPP"), 1);
    EXPECT_TRUE(m.card.log.empty());
}

// --- ApplyPowerPhase.

const std::vector<std::uint16_t> kStreamsOffOrder = {0x8180, 0x8184, 0x8194, 0x81A0, 0x81C0, 0x81C4,
                                                     0x81C8, 0x81CC, 0x81D0, 0x81D4, 0x81D8, 0x81DC,
                                                     0x81F0, 0x81F8, 0x81F4, 0x8200};

// Keeps the order and drops the values, so a sequence can be compared by the registers it touches.
std::vector<std::uint16_t> Offsets(const std::vector<MmioWrite>& writes) {
    std::vector<std::uint16_t> offsets;
    for (const MmioWrite& w : writes) offsets.push_back(w.offset);
    return offsets;
}

TEST(ApplyPowerPhase, ModeSetSwitchesStreamsOnForTheCurrentMode) {
    RecordingMachine m;
    m.SelectMode(1024, 768, 16);
    // The two scopes disagree on purpose. The selected mode has 16 bits per pixel, so "16BPP"
    // applies and its 1 overrides the 0 of REGDEF.
    m.SetCardFile(Section("REGDEF", "streams=0") + Section("16BPP", "streams=1"));
    m.card.crtc[0x53] = 0xFF;
    ApplyPowerPhase(m.lib, m.profile, kPhaseModeSet);
    EXPECT_EQ(m.profile.streams, 1);
    // The first four accesses must change CR53 by reading it and writing it back: bit 5 is cleared
    // and the rest kept, 0xFF to 0xDF.
    const std::vector<Access> cr53(m.card.log.begin(), m.card.log.begin() + 4);
    const std::vector<Access> expected_cr53 = {{AccessKind::kOut, 0x3D4, 0x53},
                                               {AccessKind::kOut, 0x3D4, 0x53},
                                               {AccessKind::kIn, 0x3D5, 0xFF},
                                               {AccessKind::kOut, 0x3D5, 0xDF}};
    EXPECT_EQ(cr53, expected_cr53);
    EXPECT_EQ(m.card.sequencer[0x1C], 0x02);
    // Bits 2 and 3 of CR67 are both set once streams are on; the switch-off test below expects
    // both to be cleared.
    EXPECT_EQ(m.card.crtc[0x67] & 0x0C, 0x0C);
    // Some values follow from the mode: 2048 is 1024 pixels of two bytes, and 0x03FF0300 holds
    // 1023 in its upper half and 768 in its lower. The comparison is ordered, so a write moved
    // within the sequence fails too.
    const std::vector<MmioWrite> expected = {
        {0x8180, 0x05000000}, {0x8184, 0},          {0x8194, 0},          {0x81A0, 0x01000000},
        {0x81C0, 0},          {0x81C4, 0},          {0x81C8, 2048},       {0x81CC, 0},
        {0x81D0, 0},          {0x81D4, 0},          {0x81D8, 1},          {0x81DC, 0x40000000},
        {0x81F0, 0x00010001}, {0x81F8, 0x00010001}, {0x81F4, 0x03FF0300}, {0x81FC, 0},
        {0x8200, 0x6088}};
    EXPECT_EQ(m.card.MmioWrites(), expected);
    EXPECT_EQ(m.card.RetraceWaits(), 2);
}

TEST(ApplyPowerPhase, StreamsPixelFormatByDepth) {
    struct Case {
        std::uint16_t bpp;
        // A separate flag is needed because 0 is a real format value: at 8 bits per pixel 0 is
        // written, while at 32 and 4 the format register is not written at all.
        bool written;
        std::uint32_t format;
    };
    const Case cases[] = {{8, true, 0},
                          {15, true, 0x03000000},
                          {24, true, 0x06000000},
                          {32, false, 0},
                          {4, false, 0}};
    for (const Case& c : cases) {
        RecordingMachine m;
        m.SelectMode(640, 480, c.bpp);
        m.SetCardFile(Section("REGDEF", "streams=1"));
        ApplyPowerPhase(m.lib, m.profile, kPhaseModeSet);
        const std::vector<MmioWrite> writes = m.card.MmioWrites();
        ASSERT_FALSE(writes.empty()) << c.bpp;
        // Compares two truth values, so a format write that should not happen fails just like a
        // missing one.
        EXPECT_EQ(writes.front().offset == 0x8180, c.written) << c.bpp;
        if (c.written) {
            EXPECT_EQ(writes.front().value, c.format) << c.bpp;
        }
        // The sequence runs to its last register even for depths without a format write.
        EXPECT_EQ(writes.back(), (MmioWrite{0x8200, 0x6088})) << c.bpp;
    }
}

TEST(ApplyPowerPhase, SwitchOffOnlyWhenStreamsAreOn) {
    struct Case {
        std::uint16_t code;
        const char* streams_key;
        std::uint8_t cr67;
        bool switched_off;
    };
    // Two things start the switch-off when CR67 shows streams on: the streams-off code, whatever
    // the key says, or a key that is 0 or missing. A column code with streams=1 neither switches
    // them off nor on.
    const Case cases[] = {
        {kPhaseStreamsOff, "streams=1", 0x0C, true},
        {kPhaseStreamsOff, "streams=1", 0x04, true},   // either bit counts as on
        {kPhaseStreamsOff, "streams=1", 0x00, false},  // already off: untouched
        {kPhaseModeSet, "streams=0", 0x0C, true},
        {kPhaseColumn0, "streams=0", 0x0C, true},
        {kPhaseColumn0, "streams=1", 0x0C, false},  // left as they are
        {kPhaseColumn0, "streams=1", 0x00, false},  // left off
        {kPhaseColumn2, "", 0x0C, true},            // no key: off
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        m.SetCardFile(Section("REGDEF", c.streams_key));
        // 0x50 lies outside bits 2-3, so the checks below can tell a masked change from a plain
        // overwrite of the register.
        m.card.crtc[0x67] = static_cast<std::uint8_t>(0x50 | c.cr67);
        ApplyPowerPhase(m.lib, m.profile, c.code);
        const std::vector<MmioWrite> writes = m.card.MmioWrites();
        if (c.switched_off) {
            EXPECT_EQ(Offsets(writes), kStreamsOffOrder) << c.code << " " << c.streams_key;
            EXPECT_EQ(writes.back().value, 0xC000u);
            EXPECT_EQ(m.card.crtc[0x67], 0x50) << "bits 2-3 cleared, the rest kept";
            EXPECT_EQ(m.card.RetraceWaits(), 2);
        } else {
            EXPECT_TRUE(writes.empty()) << c.code << " " << c.streams_key;
            EXPECT_EQ(m.card.crtc[0x67], 0x50 | c.cr67);
        }
    }
}

TEST(ApplyPowerPhase, RunsThePhaseColumnOfTheCodeOverTheThreeScopes) {
    struct Case {
        std::uint16_t code;
        std::vector<MmioWrite> writes;
    };
    // Each scope has its own register, so the list shows both the chosen column and the order of
    // the scopes: REGDEF, then depth, then mode. Column 1 takes the second number of every line:
    // 2, 5, 8.
    const Case cases[] = {
        {kPhaseColumn0, {{0x8300, 1}, {0x8304, 4}, {0x8308, 7}}},
        {kPhaseColumn1, {{0x8300, 2}, {0x8304, 5}, {0x8308, 8}}},
        {kPhaseColumn2, {{0x8300, 3}, {0x8304, 6}, {0x8308, 9}}},
        {kPhaseStreamsOff, {}},
        {0x02, {}},  // not a phase code
    };
    for (const Case& c : cases) {
        RecordingMachine m;
        // With streams=1 the column codes do not start the switch-off, so the lists hold the
        // script's writes alone.
        m.SetCardFile(Section("REGDEF", "streams=1\r\n0x8300=1,2,3") +
                      Section("8BPP", "0x8304=4,5,6") + Section("640,480,8", "0x8308=7,8,9"));
        ApplyPowerPhase(m.lib, m.profile, c.code);
        EXPECT_EQ(m.card.MmioWrites(), c.writes) << c.code;
    }
}

TEST(ApplyPowerPhase, LastScopeWithAStreamsKeyWins) {
    struct Case {
        const char* regdef;
        const char* depth;
        const char* mode;
        std::uint16_t streams;
    };
    // A scope without the key leaves the earlier value: 0, nothing, 2 ends as 2. The number is
    // kept as read, not reduced to on or off, and text that is no number counts as 0.
    const Case cases[] = {{"streams=1", "", "", 1},
                          {"streams=1", "streams=0", "", 0},
                          {"streams=0", "", "streams=2", 2},
                          {"", "", "", 0},
                          {"streams=x", "", "", 0}};
    for (const Case& c : cases) {
        RecordingMachine m;
        m.profile.streams = 7;  // the previous mode's value is not kept
        // All three sections exist in each case, so an empty string tests a missing key, not a
        // missing section.
        m.SetCardFile(Section("REGDEF", c.regdef) + Section("8BPP", c.depth) +
                      Section("640,480,8", c.mode));
        ApplyPowerPhase(m.lib, m.profile, kPhaseColumn0);
        EXPECT_EQ(m.profile.streams, c.streams) << c.regdef << c.depth << c.mode;
    }
}

}  // namespace
}  // namespace vidsyn_test
