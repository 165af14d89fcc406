// The trace of the simulated PC and its folded text.
#include <gtest/gtest.h>

#include "tests/support/machine_folder.h"

namespace {
using vidsyn_test::MachineFolder;

// Waits by polling timer channel 2. The count loaded is 0x0550, which is 1360, and it falls by two
// per clock, so it reloads twice in one tick of 1360 clocks; hence 2 * ticks reloads are awaited.
// At 1193182 clocks a second, 250 ticks last about 285 ms.
void Delay(simpc::SimulatedPc& pc, std::uint16_t ticks) {
    // Bit 0 opens the gate so that the channel counts, bit 1 is cleared to keep the speaker
    // silent, and the other bits stay as they were read.
    pc.OutByte(0x61, static_cast<std::uint8_t>((pc.InByte(0x61) & 0xFD) | 0x01));
    pc.OutByte(0x43, 0xB6);
    pc.OutByte(0x42, 0x50);
    pc.OutByte(0x42, 0x05);
    std::uint16_t remaining = static_cast<std::uint16_t>(2 * ticks);
    // Higher than any count the timer can give, so the first poll is never taken for a reload.
    std::uint16_t previous = 0xFFFF;
    do {
        pc.OutByte(0x43, 0x80);
        // The latched count comes out low byte first, so this read must be finished before the one
        // for the high byte.
        const std::uint8_t low = pc.InByte(0x42);
        const std::uint16_t value = static_cast<std::uint16_t>(low | pc.InByte(0x42) << 8);
        // A count that has not fallen since the last poll means a reload. The test of remaining
        // keeps 0 ticks from wrapping round to 65535: one poll is made and the loop ends.
        if (value >= previous && remaining) --remaining;
        previous = value;
    } while (remaining != 0);
}

TEST(TraceTest, AModeSetReadsAsAPage) {
    MachineFolder folder;
    auto pc = folder.Load();
    pc->OutByte(0x3D4, 0x38);
    pc->OutByte(0x3D5, 0x48);
    pc->OutByte(0x3D4, 0x5D);  // locked: the second key is missing
    pc->OutByte(0x3D5, 0x01);
    // A word write sends the low byte to the index port and the high byte to the data port after
    // it: index 08, value 06.
    pc->OutWord(0x3C4, 0x0608);
    pc->OutByte(0x3D4, 0x11);
    // The repeated index write gets no line of its own; it only shows in the times. The read is
    // stamped 0.005 ms, when the index was first set, and the write after it 0.008 ms.
    pc->OutByte(0x3D4, 0x11);
    pc->OutByte(0x3D5, pc->InByte(0x3D5) & 0x7F);
    Delay(*pc, 250);
    // The first loop leaves a retrace that may be under way, the second waits for the next to
    // begin. Here each needs one poll: the first finds the bit clear, and the repeated one skips
    // ahead to the retrace, so the trace shows 2 polls in 13.5 ms.
    while (pc->InByte(0x3DA) & 0x08) {
    }
    while (!(pc->InByte(0x3DA) & 0x08)) {
    }
    // Selector 0 is not the card's, so this write reaches no register but is still traced with the
    // reason. The same offset through mmio_selector does reach it.
    pc->WriteMmio32(0, 0x8504, 0x8000);
    pc->WriteMmio32(pc->mmio_selector(), 0x8504, 0x4000);
    vidsyn::BiosRegisters regs;
    regs.ax = 0x0003;
    pc->Int10(regs);
    pc->OutByte(0x3C0, 0x20);                      // an index alone
    EXPECT_LT(pc->trace().entries().size(), 40u);  // the polls of a long delay are one entry
    const std::string text = pc->TakeTraceText();
    EXPECT_EQ(text,
              "     0.000 ms  CR38 <- 0x48\n"
              "     0.002 ms  CR5D <- 0x01 (locked: ignored)\n"
              "     0.004 ms  SR08 <- 0x06 (word write)\n"
              "     0.005 ms  CR11 -> 0x8E\n"
              "     0.008 ms  CR11 <- 0x0E\n"
              "     0.009 ms  delay 250 ticks, 285.0 ms\n"
              "   284.968 ms  retrace wait: 2 polls of 3DA, 13.5 ms\n"
              "   298.455 ms  mmio 0x8504 <- 0x00008000 (not the card's selector or "
              "misaligned: no register)\n"
              "   298.456 ms  mmio 0x8504 <- 0x00004000\n"
              "   298.457 ms  INT 10h AX=0003 BX=0000 -> AX=0003 DX=0000: set mode 03h\n"
              "   298.458 ms  AR index <- 0x20\n")
        << text;
    EXPECT_EQ(pc->TakeTraceText(), "");  // taken
    pc->OutByte(0x3C6, 0xFF);
    // Taking the text empties the trace but does not reset the virtual clock, so the next entry
    // goes on at 298.459 ms.
    EXPECT_EQ(pc->TakeTraceText(), "   298.459 ms  DAC mask <- 0xFF\n");
}

// Timer polls fold into one entry per run; a poll looked at halfway, or cut short by another
// access, keeps its accesses as they came.
TEST(TraceTest, TimerPollsFoldIntoRunsAndACutPollKeepsItsAccesses) {
    MachineFolder folder;
    auto pc = folder.Load();
    pc->TakeTraceText();
    Delay(*pc, 2);
    const auto& entries = pc->trace().entries();
    ASSERT_FALSE(entries.empty());
    // An index is kept and not a reference to the entry, because entries are added and removed
    // behind it as polls fold.
    const std::size_t run = entries.size() - 1;
    ASSERT_EQ(entries[run].kind, simpc::TraceKind::kTimerPolls);
    const std::uint32_t polls = entries[run].repeat;

    pc->OutByte(0x43, 0x80);
    pc->InByte(0x42);
    // The run was the last entry, so the size was run + 1; the latch and the low byte make it run
    // + 3 until the poll is complete.
    ASSERT_EQ(pc->trace().entries().size(), run + 3) << "the latch and the low byte";
    EXPECT_EQ(entries[run + 1].kind, simpc::TraceKind::kOut);
    EXPECT_EQ(entries[run + 1].value, 0x80u);
    EXPECT_EQ(entries[run + 2].port, 0x42);
    pc->InByte(0x42);  // the high byte: the poll joins the run all the same
    ASSERT_EQ(pc->trace().entries().size(), run + 1);
    EXPECT_EQ(entries[run].repeat, polls + 1);

    pc->OutByte(0x43, 0x80);
    pc->InByte(0x42);
    pc->InByte(0x3DA);  // not the high byte
    // The latch, the low byte and the status read all stay, three entries after the run, and the
    // run's count does not grow.
    ASSERT_EQ(pc->trace().entries().size(), run + 4);
    EXPECT_EQ(entries[run].repeat, polls + 1);
    EXPECT_EQ(entries[run + 1].seq + 1, entries[run + 2].seq);
    EXPECT_EQ(entries[run + 3].port, 0x3DA);
}

TEST(TraceTest, AuxTrafficFoldsIntoWhatTheDecodersReceived) {
    MachineFolder folder;
    auto pc = folder.Load();
    // Sets the two low bits of port 0xE2 to l and holds them for one tick. The port is read first
    // so that its upper bits are kept.
    auto lines = [&](std::uint8_t l) {
        pc->OutByte(0xE2, static_cast<std::uint8_t>((pc->InByte(0xE2) & 0xFC) | l | 0x10));
        Delay(*pc, 1);
    };
    for (std::uint8_t l : {2, 3, 1, 0}) lines(l);
    // Bits go out highest first. Each takes three writes with the data in bit 1, while bit 0 is
    // raised only in the middle one: a 1 gives 2, 3, 2 and a 0 gives 0, 1, 0. For 0x40 only b = 6
    // sends a 1.
    for (int b = 7; b >= 0; --b)
        for (int step = 0; step < 3; ++step)
            lines(static_cast<std::uint8_t>(((0x40 >> b) & 1) * 2 + (step == 1)));
    lines(3);
    Delay(*pc, 5);
    lines(2);
    for (std::uint8_t l : {0, 1, 3, 2, 3}) lines(l);
    // An access to another port ends the folded message; it accounts for the second of the two
    // lines counted below.
    pc->OutByte(0x3C6, 0x00);
    const std::string text = pc->TakeTraceText();
    // The writes are 4 to start, 24 for the bits, 2 around the long delay and 5 to finish: 35.
    // Each has a delay of 1 tick, and the separate one of 5 makes 36 delays and 40 ticks.
    EXPECT_NE(
        text.find("aux port: bus message 0x40; 35 writes, 36 delays of 40 ticks in all, 45.9 ms"),
        std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST(TraceTest, ServicesOfTheSystemAreTraced) {
    MachineFolder folder;
    folder.Write("registry.reg",
                 "REGEDIT4\n[HKEY_LOCAL_MACHINE\\hardware\\tavk]\n\"TVNorm\"=\"2\"\n");
    auto pc = folder.Load();
    pc->FreeLibrary(pc->LoadLibrary("tavkhw.dll"));
    vidsyn::HKEY key = 0;
    pc->RegOpenKey(vidsyn::HKEY_LOCAL_MACHINE, "hardware\\tavk", &key);
    char data[8];
    std::uint32_t size = sizeof data;
    pc->RegQueryValueEx(key, "TVNorm", nullptr, nullptr, reinterpret_cast<std::uint8_t*>(data),
                        &size);
    pc->RegCloseKey(key);
    const vidsyn::FarProc post = pc->GetProcAddress(pc->GetModuleHandle("USER"), "PostMessage");
    pc->CallPostMessage(post, 0x1234, 0x0400, 1, 2);
    const std::string text = pc->TakeTraceText();
    // The open is traced with the name as passed, while the query and close show the full path
    // found from the handle. The room is the size given by the caller, here 8.
    for (const char* line :
         {"LoadLibrary \"tavkhw.dll\" -> 0x1000", "FreeLibrary 0x1000",
          "RegOpenKey HKLM \\ \"hardware\\tavk\" -> ok, key 0x0100",
          "RegQueryValueEx HKLM\\hardware\\tavk \"TVNorm\" (room 8) -> ok \"2\"",
          "RegCloseKey 0x0100 (HKLM\\hardware\\tavk) -> ok",
          "PostMessage window 0x1234 message 0x0400 wParam 0x0001 lParam 0x00000002"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Cache answers join the lookup just before them when it named the same file and section
// (spelt alike), never a failed read's line; another event or section starts a new line.
TEST(TraceTest, ProfileLookupsFoldByFileAndSection) {
    using Source = vidsyn::profile::ProfileLookupSource;
    MachineFolder folder;
    auto pc = folder.Load();
    const char* card = "C:\\CARD.INI";
    pc->ProfileLookup(card, "CARD", "ram", Source::kFile, 108);
    pc->ProfileLookup(card, "CARD", "dac", Source::kCache, 108);
    pc->ProfileLookup(card, "CARD", nullptr, Source::kCache, 108);
    pc->ProfileLookup(card, "card", "pll", Source::kCache, 108);  // cached, spelt otherwise
    pc->ProfileLookup("C:\\GONE.INI", "X", "a", Source::kUnreadable, 0);
    pc->ProfileLookup("C:\\GONE.INI", "X", "b", Source::kCache, 0);
    pc->ProfileLookup(card, "NONE", "k", Source::kFile, 0);
    pc->OutByte(0x3C6, 0xFF);
    pc->ProfileLookup(card, "NONE", "k", Source::kCache, 0);
    EXPECT_EQ(pc->TakeTraceText(),
              "     0.000 ms  profile C:\\CARD.INI [CARD] \"ram\": read from the file, section of "
              "108 bytes; then from the cache \"dac\", the whole section\n"
              "     0.000 ms  profile C:\\CARD.INI [card] \"pll\": from the cache, section of 108 "
              "bytes\n"
              "     0.000 ms  profile C:\\GONE.INI [X] \"a\": the file could not be read: the "
              "default\n"
              "     0.000 ms  profile C:\\GONE.INI [X] \"b\": from the cache, no such section: the "
              "default\n"
              "     0.000 ms  profile C:\\CARD.INI [NONE] \"k\": read from the file, no such "
              "section: the default\n"
              "     0.000 ms  DAC mask <- 0xFF\n"
              "     0.001 ms  profile C:\\CARD.INI [NONE] \"k\": from the cache, no such section: "
              "the default\n");
}

// A trace that is never taken keeps its latest entries: the older half goes when the list is
// full, the texts of the events left still read right, and the folded text says what went.
TEST(TraceTest, AnUntakenTraceKeepsItsLatestEntries) {
    MachineFolder folder;
    auto pc = folder.Load();
    pc->TakeTraceText();
    constexpr std::size_t kWrites = simpc::Trace::kKeptEntries + 5000;
    for (std::size_t i = 0; i < kWrites; ++i) {
        pc->OutByte(0x3C6, static_cast<std::uint8_t>(i));
        if (i % 1000 == 999) {
            vidsyn::BiosRegisters regs;
            regs.ax = 0x0003;
            pc->Int10(regs);
        }
    }
    pc->OutByte(0x3C6, 0xAB);
    EXPECT_LE(pc->trace().entries().size(), simpc::Trace::kKeptEntries);
    const std::string text = pc->TakeTraceText();
    const std::string note =
        "  (the trace keeps its latest 16384 entries: the 8192 before them "
        "were let go)\n";
    ASSERT_EQ(text.compare(0, note.size(), note), 0) << text.substr(0, 200);
    EXPECT_NE(text.find("INT 10h AX=0003 BX=0000 -> AX=0003 DX=0000: set mode 03h\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 17), "DAC mask <- 0xAB\n");
    pc->OutByte(0x3C6, 0xFF);
    EXPECT_EQ(pc->TakeTraceText().find("let go"), std::string::npos);  // counted from the Take
}

}  // namespace
