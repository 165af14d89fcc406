// The trace of the simulated PC: every port access, memory-mapped access, BIOS call,
// registry access, module call, virtual-device call, posted message and profile lookup of the
// library, in order, with the virtual time.
//
// Entries are kept raw, with two savings that keep a long run small: a read of input status 1
// with the same retrace bit as the read before it (as a retrace wait polls it) extends that
// entry's repeat count and leaves its value the last one read, and a run of timer polls (latch
// command 0x80 to 0x43, then the low and high byte from 0x42) becomes one kTimerPolls entry holding
// how many polls there were, the last value read and how many reloads the readings showed. The
// folded text (FoldTrace) makes a page of a mode set: timer delays become "delay 250 ticks, 285.0
// ms", retrace waits one line, runs of aux-port traffic one line naming what the decoders received,
// index/data pairs one line per register, and a profile lookup one line naming the file, the
// section, the key and whether the reader read the file or answered from its cache (a run of
// cache answers for the section just read joins that line, with their keys).
//
// The trace keeps the latest kKeptEntries entries since the last Take: when the list is full
// its older half is let go (with the texts only those entries named), so that a long session
// that never takes its trace holds a bounded amount of it, and the folded text then starts by
// saying how many entries were let go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simpc/aux_port.h"
#include "vidsyn/platform/platform.h"
#include "vidsyn/profile/profile_lookup.h"

namespace simpc {

enum class TraceKind : std::uint8_t {
    kIn,     // port read
    kOut,    // port write
    kIn16,   // 16-bit port read
    kOut16,  // 16-bit port write
    kMmioRead,
    kMmioWrite,
    kEvent,       // BIOS, registry, module, device, message, profile lookup: described by text
    kTimerPolls,  // repeat polls of timer channel 2; value the last reading
};

struct TraceEntry {
    std::uint64_t time_ns = 0;  // of the first access
    std::uint64_t seq = 0;      // position in the whole trace, counted from 0
    std::uint32_t value = 0;    // the value read or written
    std::uint64_t end_ns = 0;   // of the last access folded into this entry
    std::uint32_t repeat = 1;   // identical status reads, or timer polls, in this entry
    std::uint32_t reloads = 0;  // kTimerPolls: readings not lower than the one before
    std::uint32_t text = 0;     // kEvent: index into the trace's texts
    std::uint16_t port = 0;     // port, or memory-mapped offset
    std::uint8_t index = 0;     // the register a data port reached
    TraceKind kind = TraceKind::kIn;
    bool index_write = false;  // a write to an index port (0x3C0 included, when it takes an index)
    bool ignored = false;      // a write a lock refused, or an access through a bad selector
    // kEvent of a profile lookup: text the file and section, keys the keys looked up (each
    // quoted, or "the whole section", joined by NULs), index the ProfileLookupSource of the
    // first lookup, value the section's length, repeat the lookups joined in the entry.
    bool profile_lookup = false;
    std::uint32_t keys = 0;
};

// What the trace needs to name registers and the aux-port traffic while folding.
struct TraceContext {
    const std::vector<BusMessage>* messages = nullptr;
    const std::vector<ClockWord>* clock_words = nullptr;
    std::uint16_t selector = 0;  // the card's memory-mapped selector
};

class Trace {
  public:
    // Room for the entries of a few mode sets, made and touched when the machine starts, so
    // that a process's first set spends no time growing the list or faulting its pages in.
    Trace() {
        entries_.resize(kRoomEntries);
        entries_.clear();
    }
    // One port or memory-mapped access as the card saw it. The fields come as arguments, not
    // as a record the caller has just filled: reading such a record back at once stalls on
    // the stores still on their way, and this is called for every access.
    void Record(std::uint64_t time_ns, TraceKind kind, std::uint16_t port, std::uint32_t value,
                std::uint8_t index, bool index_write, bool ignored);
    std::uint32_t AddText(std::string text);
    void Event(std::uint64_t time_ns, std::string text);
    // A lookup of the library's profile reader (no key: the section's list). One answered from
    // the cache right after a lookup of the same file and section joins that entry.
    void ProfileLookup(std::uint64_t time_ns, const char* path, const char* section,
                       const char* key, vidsyn::profile::ProfileLookupSource source,
                       std::uint16_t section_length);

    // The most entries kept between two Takes: 30 to 60 mode sets.
    static constexpr std::size_t kKeptEntries = 16384;

    // Entries since the last Take, the latest kKeptEntries of them at most.
    const std::vector<TraceEntry>& entries() const {
        WriteHeld();
        return entries_;
    }
    const std::string& text(std::uint32_t id) const { return texts_[id - text_base_]; }
    std::uint64_t next_seq() const { return next_seq_; }
    // Entries let go since the last Take to keep the list within kKeptEntries.
    std::uint64_t dropped() const { return dropped_; }
    // Drops the entries seen so far: the next entries() and FoldTrace start after them.
    void Take();

    bool enabled = true;

  private:
    static constexpr std::size_t kRoomEntries = 1024;
    // A timer poll that continues the run of polls at the end of the list is the commonest
    // thing recorded: its latch and low byte are held here until its high byte joins the
    // poll to the run, so that it writes no entries of its own. Whatever comes first
    // instead (another access, an event, a look at the entries) writes them out as the
    // entries they would have been.
    struct HeldAccess {
        std::uint64_t time_ns = 0;
        std::uint64_t seq = 0;
        std::uint32_t value = 0;
        std::uint8_t index = 0;
    };
    bool HoldPoll(std::uint64_t time_ns, std::uint64_t seq, TraceKind kind, std::uint16_t port,
                  std::uint32_t value, std::uint8_t index);
    void WriteHeld() const;
    void FoldPoll();
    void AddEvent(TraceEntry entry);  // with the trace on
    // Called before an entry is appended: a full list lets its older half go.
    void MakeRoom() const {
        if (entries_.size() >= kKeptEntries) DropOlderHalf();
    }
    void DropOlderHalf() const;

    // entries_ and texts_ are written out and let go by WriteHeld, const or not.
    mutable std::vector<TraceEntry> entries_;
    mutable std::vector<std::string> texts_;
    mutable std::uint32_t text_base_ = 0;  // the id of texts_[0]
    mutable std::uint64_t dropped_ = 0;
    mutable HeldAccess held_[2];  // the latch, then the low byte
    mutable int held_count_ = 0;
    std::uint64_t next_seq_ = 0;
};

// The folded text of the trace's entries, one line each: "  12.345 ms  CR11 <- 0x0C".
std::string FoldTrace(const Trace& trace, const TraceContext& context);

}  // namespace simpc
