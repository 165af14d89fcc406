// Recording the trace and folding it into a readable page.
#include "simpc/trace.h"

#include <cstdio>
#include <string_view>

#include "simpc/text_format.h"

namespace simpc {
namespace {

// Records the machine's port accesses as entries and later turns those entries into lines of text.
// Each recorded access or event takes the next sequence number. Timer polls and repeated status
// reads are joined into one entry while recording, so that a busy wait does not fill the trace.
// HoldPoll may keep up to two accesses outside entries_, so WriteHeld has to run before anything
// else is appended or the last entry is looked at. FoldTrace then walks the entries by index with
// a Folder, whose Line consumes one or more of them and returns where to go on.
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint16_t kAuxPort = 0xE2;
constexpr std::uint16_t kTimerCounter = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerGate = 0x61;
constexpr std::uint8_t kTimerLatch = 0x80;
// The divisor a delay is taken to have when its setup is not in front of its polls; a delay line
// names the divisor only when it differs from this one.
constexpr std::uint32_t kTickDivisor = 1360;

double Ms(std::uint64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// Appends value in upper-case hexadecimal with at least min_digits digits, as "%0*X" does.
void AppendHex(std::string& text, std::uint32_t value, int min_digits) {
    // Eight digits hold any 32-bit value. They are collected lowest first and written out back to
    // front.
    char digits[8];
    int count = 0;
    // The body runs at least once, so that 0 still gives a digit.
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Only pads, never cuts: with min_digits 2, 0x5 becomes "05" and 0x123 stays "123".
    for (int i = count; i < min_digits; ++i) text += '0';
    while (count > 0) text += digits[--count];
}

// Appends a line's time as "%10.3f ms  " of Ms(ns) prints it, from integers: a trace has
// hundreds of lines a mode set, and formatting a double is most of what writing one costs.
// A time exactly halfway between two microseconds is left to the double's own rounding.
void AppendLineTime(std::string& text, std::uint64_t ns) {
    const std::uint64_t below = ns % 1000;
    if (below == 500) {
        text += Format("%10.3f ms  ", Ms(ns));
        return;
    }
    // Rounds to the nearest microsecond before splitting, so that a carry reaches the
    // milliseconds: 1,999,600 ns gives 2000 us and prints as 2.000, while 1,234,567 ns gives 1235
    // us and prints as 1.235.
    const std::uint64_t us = ns / 1000 + (below > 500 ? 1 : 0);
    const std::string whole = std::to_string(us / 1000);
    // Six places, the point and three decimals make the width of 10; a longer number is not cut.
    if (whole.size() < 6) text.append(6 - whole.size(), ' ');
    text += whole;
    const auto thousandths = static_cast<unsigned>(us % 1000);
    text += '.';
    // The digits are taken one by one to keep leading zeros: 7 thousandths print as "007".
    text += static_cast<char>('0' + thousandths / 100);
    text += static_cast<char>('0' + thousandths / 10 % 10);
    text += static_cast<char>('0' + thousandths % 10);
    text += " ms  ";
}

bool Is(const TraceEntry& e, TraceKind kind, std::uint16_t port) {
    return e.kind == kind && e.port == port;
}

// The data port that belongs to an index port, or 0.
std::uint16_t DataPortOf(std::uint16_t index_port) {
    switch (index_port) {
        case 0x3C4:
            return 0x3C5;
        case 0x3D4:
            return 0x3D5;
        case 0x3CE:
            return 0x3CF;
        // The attribute controller takes index and data through the same port, so callers must
        // expect a data port equal to the index port.
        case 0x3C0:
            return 0x3C0;
        default:
            return 0;
    }
}

// The register group's prefix for index and data ports alike, or null for a port outside the four
// indexed controllers; Access chooses its wording by that.
const char* ControllerOf(std::uint16_t port) {
    switch (port) {
        case 0x3C4:
        case 0x3C5:
            return "SR";
        case 0x3D4:
        case 0x3D5:
            return "CR";
        case 0x3CE:
        case 0x3CF:
            return "GR";
        case 0x3C0:
        case 0x3C1:
            return "AR";
        default:
            return nullptr;
    }
}

class Folder {
  public:
    Folder(const Trace& trace, const TraceContext& context)
        : trace_(trace), e_(trace.entries()), context_(context) {}

    std::string Run() {
        if (trace_.dropped() > 0)
            out_ += Format(
                "  (the trace keeps its latest %zu entries: the %llu before them were "
                "let go)\n",
                Trace::kKeptEntries, static_cast<unsigned long long>(trace_.dropped()));
        std::size_t i = 0;
        while (i < e_.size()) i = Line(i);
        return out_;
    }

  private:
    // A line carries the time of its first access: that of a hidden index write before it.
    void Emit(std::uint64_t time_ns, const std::string& text) {
        // With an index write at 1.000 ms and its data write at 1.002 ms, the one line printed
        // says 1.000.
        if (pending_index_) time_ns = pending_index_time_ns_;
        pending_index_ = false;
        AppendLineTime(out_, time_ns);
        out_ += text;
        out_ += '\n';
    }

    // The bounds check is part of the test, so callers may ask about an index past the end.
    bool IsPolls(std::size_t i) const {
        return i < e_.size() && e_[i].kind == TraceKind::kTimerPolls;
    }

    // The five accesses that program the delay before its polls.
    bool IsDelaySetup(std::size_t i) const {
        // The order is gate read, gate write, control write, then two counter writes. The control
        // value must not be the latch command, because a latch belongs to a poll and not to a
        // setup.
        return i + 5 < e_.size() && Is(e_[i], TraceKind::kIn, kTimerGate) &&
               Is(e_[i + 1], TraceKind::kOut, kTimerGate) &&
               Is(e_[i + 2], TraceKind::kOut, kTimerControl) && e_[i + 2].value != kTimerLatch &&
               Is(e_[i + 3], TraceKind::kOut, kTimerCounter) &&
               Is(e_[i + 4], TraceKind::kOut, kTimerCounter) && IsPolls(i + 5);
    }

    bool StartsDelay(std::size_t i) const { return IsDelaySetup(i) || IsPolls(i); }

    // A timer delay from i: returns the entry after it and describes it in *text. Every two
    // reloads are one tick, as the delay loop counts them.
    std::size_t Delay(std::size_t i, std::string* text, std::uint32_t* ticks_out = nullptr) const {
        std::uint32_t divisor = kTickDivisor;
        std::size_t j = i;
        if (IsDelaySetup(i)) {
            // The low byte is written first: 0x50 and then 0x05 give 0x0550, which is 1360, the
            // usual divisor.
            divisor = e_[i + 3].value | e_[i + 4].value << 8;
            j = i + 5;
        }
        // The time printed runs from entry i to the last poll, so the setup accesses count towards
        // it when there are any.
        const TraceEntry& polls = e_[j];
        // An odd reload is dropped: 5 reloads are 2 ticks.
        const std::uint32_t ticks = polls.reloads / 2;
        if (ticks_out) *ticks_out = ticks;
        *text = Format("delay %u tick%s, %.1f ms", ticks, ticks == 1 ? "" : "s",
                       Ms(polls.end_ns - e_[i].time_ns));
        if (divisor != kTickDivisor) *text += Format(" (divisor %u)", divisor);
        return j + 1;
    }

    // Describes a run of status reads as one line. Record starts a new entry whenever bit 0x08
    // changes, so one wait can span several entries: 40 reads with the bit clear and 1 with it set
    // are two entries and 41 polls.
    std::size_t RetraceWait(std::size_t i) {
        std::size_t j = i;
        std::uint64_t polls = 0;
        bool seen = false;
        for (; j < e_.size() && Is(e_[j], TraceKind::kIn, kStatusPort); ++j) {
            polls += e_[j].repeat;
            // An entry keeps just its last value, which is enough here because reads are joined
            // only while this bit stays the same.
            seen |= (e_[j].value & 0x08) != 0;
        }
        // Line calls this only with a status read at i, so j has moved on at least once and j - 1
        // is valid.
        const std::uint64_t end_ns = e_[j - 1].end_ns;
        Emit(e_[i].time_ns, Format("retrace wait: %llu polls of 3DA, %.1f ms%s",
                                   static_cast<unsigned long long>(polls),
                                   Ms(end_ns - e_[i].time_ns), seen ? "" : ", no retrace seen"));
        return j;
    }

    // Gathers the accesses to the aux port and the timer delays among them into one line, up to
    // the first entry that is neither. Entry i must be an aux access, so that j - 1 is valid at
    // the end.
    std::size_t AuxRun(std::size_t i) {
        std::size_t j = i;
        int writes = 0;
        std::uint32_t delays = 0, delay_ticks = 0;
        std::string ignored;
        for (;;) {
            if (j < e_.size() && e_[j].port == kAuxPort && e_[j].kind != TraceKind::kEvent &&
                e_[j].kind != TraceKind::kMmioRead && e_[j].kind != TraceKind::kMmioWrite) {
                // Adds 1 for a byte write and 0 otherwise; reads belong to the run but are not
                // counted.
                writes += e_[j].kind == TraceKind::kOut;
                ++j;
            } else if (j < e_.size() && StartsDelay(j)) {
                std::uint32_t ticks = 0;
                // Delay must move j past the whole delay, setup included; its text is not used,
                // only its ticks.
                j = Delay(j, &ignored, &ticks);
                ++delays;
                delay_ticks += ticks;
            } else {
                break;
            }
        }
        // Messages and clock words are matched by sequence number, both ends included. Entry
        // indexes would not do, since one entry can stand for many accesses.
        const std::uint64_t first = e_[i].seq, last = e_[j - 1].seq;
        std::string items;
        if (context_.messages)
            for (const BusMessage& m : *context_.messages) {
                if (m.seq < first || m.seq > last) continue;
                items += Format("bus message 0x%02X", m.address);
                for (std::size_t k = 0; k < m.data.size(); ++k)
                    items += Format(k == 0 ? ": %02X" : " %02X", m.data[k]);
                // Each item ends with its own separator, so the count of writes can follow
                // directly, with or without items.
                items += "; ";
            }
        if (context_.clock_words)
            for (const ClockWord& w : *context_.clock_words)
                if (w.seq >= first && w.seq <= last)
                    items += Format("clock word 0x%06X%s; ", w.word,
                                    w.well_formed ? "" : " (malformed)");
        // The delays between the bit changes are named, so that whoever sums the delays of a
        // sequence counts these too.
        std::string delay_text;
        if (delays)
            delay_text = Format(", %u delay%s of %u tick%s in all", delays, delays == 1 ? "" : "s",
                                delay_ticks, delay_ticks == 1 ? "" : "s");
        Emit(e_[i].time_ns, "aux port: " + items +
                                Format("%d writes%s, %.1f ms", writes, delay_text.c_str(),
                                       Ms(e_[j - 1].end_ns - e_[i].time_ns)));
        return j;
    }

    std::string Access(const TraceEntry& e) const {
        // The branches below go from the special to the general, and the first match wins: the
        // generic "in" and "out" wordings must stay last.
        const char* controller = ControllerOf(e.port);
        const bool write = e.kind == TraceKind::kOut || e.kind == TraceKind::kOut16;
        const char* arrow = write ? "<-" : "->";
        std::string text;
        if (e.kind == TraceKind::kOut16 && controller && DataPortOf(e.port) != e.port)
            text =
                Format("%s%02X <- 0x%02X (word write)", controller, e.value & 0xFF, e.value >> 8);
        else if (controller && !e.index_write && !(e.port == 0x3C0 && !write)) {
            // The commonest line of all, "CR11 <- 0x0E", written without a format.
            text = controller;
            // The register number comes from the entry, which carries the index along with the
            // data access, and not from an earlier entry.
            AppendHex(text, e.index, 2);
            text += ' ';
            text += arrow;
            text += " 0x";
            AppendHex(text, e.value, 2);
        } else if (controller && e.port != 0x3C1)
            text = Format("%s index %s 0x%02X", controller, arrow, e.value);
        else if (e.port == 0x3C2 && write)
            text = Format("misc <- 0x%02X", e.value);
        else if (e.port == 0x3CC && !write)
            text = Format("misc -> 0x%02X", e.value);
        else if (e.port == 0x3C6)
            text = Format("DAC mask %s 0x%02X", arrow, e.value);
        else if (e.port == kStatusPort && !write)
            text = Format("input status 1 -> 0x%02X", e.value);
        else if (e.kind == TraceKind::kIn16 || e.kind == TraceKind::kOut16)
            text = Format("%s16 0x%04X %s 0x%04X", write ? "out" : "in", e.port, arrow, e.value);
        else
            text = Format("%s 0x%04X %s 0x%02X", write ? "out" : "in", e.port, arrow, e.value);
        if (e.ignored) text += " (locked: ignored)";
        return text;
    }

    // "profile FILE [SECTION] "Key": read from the file, section of 412 bytes; then from the
    // cache "Other", "Third"".
    std::string ProfileLookup(const TraceEntry& e) const {
        // The keys are joined by NULs: the first lookup's, then those joined to it.
        std::vector<std::string> keys;
        const std::string& joined = trace_.text(e.keys);
        for (std::size_t start = 0;;) {
            const std::size_t end = joined.find('\0', start);
            keys.push_back(joined.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        auto list = [&](std::size_t from) {
            std::string text;
            for (std::size_t i = from; i < keys.size(); ++i)
                text += (i > from ? ", " : "") + keys[i];
            return text;
        };
        const std::string text = "profile " + trace_.text(e.text) + " ";
        const std::string section = e.value ? Format("section of %u bytes", e.value)
                                            : std::string("no such section: the default");
        switch (static_cast<vidsyn::profile::ProfileLookupSource>(e.index)) {
            case vidsyn::profile::ProfileLookupSource::kUnreadable:
                return text + list(0) + ": the file could not be read: the default";
            case vidsyn::profile::ProfileLookupSource::kFile:
                return text + keys[0] + ": read from the file, " + section +
                       (keys.size() > 1 ? "; then from the cache " + list(1) : std::string());
            case vidsyn::profile::ProfileLookupSource::kCache:
                break;
        }
        return text + list(0) + ": from the cache, " + section;
    }

    // For these kinds port is printed as the mmio offset, so it can equal an I/O port's number.
    // That is why the port tests of AuxRun, IsHiddenIndex and Line rule these kinds out.
    std::string Mmio(const TraceEntry& e) const {
        std::string text = e.kind == TraceKind::kMmioWrite
                               ? Format("mmio 0x%04X <- 0x%08X", e.port, e.value)
                               : Format("mmio 0x%04X -> 0x%08X", e.port, e.value);
        if (e.ignored) text += " (not the card's selector or misaligned: no register)";
        return text;
    }

    // An index write directly followed by its data port (or by itself again) says nothing
    // that the data line does not.
    bool IsHiddenIndex(std::size_t i) const {
        const TraceEntry& e = e_[i];
        // The last entry is never hidden, so a hidden index always has a later line to take over
        // its time.
        if (!e.index_write || e.kind != TraceKind::kOut || i + 1 >= e_.size()) return false;
        const TraceEntry& next = e_[i + 1];
        const std::uint16_t data = DataPortOf(e.port);
        return next.kind != TraceKind::kEvent && next.kind != TraceKind::kMmioRead &&
               next.kind != TraceKind::kMmioWrite &&
               (next.port == e.port || next.port == data ||
                (e.port == 0x3C0 && next.port == 0x3C1));
    }

    std::size_t Line(std::size_t i) {
        const TraceEntry& e = e_[i];
        // Folded runs are tried before single entries, since they consume more than one entry and
        // return their own next index.
        if (StartsDelay(i)) {
            std::string text;
            const std::size_t next = Delay(i, &text);
            Emit(e.time_ns, text);
            return next;
        }
        // A single status read on its own is no wait and is printed as an ordinary access; two or
        // more become one line.
        if (Is(e, TraceKind::kIn, kStatusPort) &&
            (e.repeat > 1 || (i + 1 < e_.size() && Is(e_[i + 1], TraceKind::kIn, kStatusPort))))
            return RetraceWait(i);
        if (e.port == kAuxPort && e.kind != TraceKind::kEvent && e.kind != TraceKind::kMmioRead &&
            e.kind != TraceKind::kMmioWrite)
            return AuxRun(i);
        if (e.kind == TraceKind::kEvent && e.profile_lookup)
            Emit(e.time_ns, ProfileLookup(e));
        else if (e.kind == TraceKind::kEvent)
            Emit(e.time_ns, trace_.text(e.text));
        else if (e.kind == TraceKind::kMmioRead || e.kind == TraceKind::kMmioWrite)
            Emit(e.time_ns, Mmio(e));
        else if (!IsHiddenIndex(i))
            Emit(e.time_ns, Access(e));
        else if (!pending_index_) {
            // Only the first of several hidden index writes in a row sets the time, so the line
            // that follows shows when the sequence began.
            pending_index_ = true;
            pending_index_time_ns_ = e.time_ns;
        }
        return i + 1;
    }

    const Trace& trace_;
    const std::vector<TraceEntry>& e_;
    // Copied, but the lists its pointers lead to are read during Run and must still exist then.
    TraceContext context_;
    std::string out_;
    bool pending_index_ = false;
    std::uint64_t pending_index_time_ns_ = 0;
};

}  // namespace

namespace {

bool IsLatch(const TraceEntry& e) {
    return e.kind == TraceKind::kOut && e.port == kTimerControl && e.value == kTimerLatch;
}
bool IsCounterRead(const TraceEntry& e) {
    return e.kind == TraceKind::kIn && e.port == kTimerCounter;
}

}  // namespace

// Folds a latch and two counter reads, just completed at the end of entries_, into a poll
// entry, joining the poll run right before them when there is one.
void Trace::FoldPoll() {
    // Record calls this after appending a counter read. Unless the last three entries are a latch
    // and two reads, all stay as they are.
    const std::size_t n = entries_.size();
    if (n < 3 || !IsLatch(entries_[n - 3]) || !IsCounterRead(entries_[n - 2]) ||
        !IsCounterRead(entries_[n - 1]))
        return;
    // A copy, because the resize below removes the entry.
    const TraceEntry latch = entries_[n - 3];
    // The counter is read low byte first: 0x34 and then 0x12 give 0x1234.
    const std::uint32_t value = entries_[n - 2].value | entries_[n - 1].value << 8;
    const std::uint64_t end_ns = entries_[n - 1].end_ns;
    entries_.resize(n - 3);
    // A poll is three accesses, so a run with seq 10 and repeat 4 covers 10 to 21 and is joined
    // only by a latch numbered 22. Any access or event in between leaves a gap and starts a new
    // run.
    if (!entries_.empty() && entries_.back().kind == TraceKind::kTimerPolls &&
        entries_.back().seq + 3ull * entries_.back().repeat == latch.seq) {
        TraceEntry& run = entries_.back();
        // The counter counts down, so a value that has not fallen since the last poll means it was
        // reloaded: 0x0010 followed by 0x0540 adds one.
        run.reloads += value >= run.value;
        run.value = value;
        run.end_ns = end_ns;
        ++run.repeat;
        return;
    }
    // A new run takes over the latch's time and sequence number, which the joining test and the
    // delay's duration start from.
    TraceEntry run = latch;
    run.kind = TraceKind::kTimerPolls;
    run.port = kTimerCounter;
    run.value = value;
    run.reloads = value >= 0xFFFF;  // the loop starts from 0xFFFF
    run.end_ns = end_ns;
    entries_.push_back(run);
}

void Trace::WriteHeld() const {
    if (held_count_ == 0) return;
    for (int i = 0; i < held_count_; ++i) {
        MakeRoom();
        TraceEntry& entry = entries_.emplace_back();
        entry.time_ns = held_[i].time_ns;
        entry.end_ns = held_[i].time_ns;
        entry.seq = held_[i].seq;
        entry.kind = i == 0 ? TraceKind::kOut : TraceKind::kIn;
        entry.port = i == 0 ? kTimerControl : kTimerCounter;
        entry.value = held_[i].value;
        entry.index = held_[i].index;
    }
    held_count_ = 0;
}

// Returns whether the access was held, or joined the run with what was held.
bool Trace::HoldPoll(std::uint64_t time_ns, std::uint64_t seq, TraceKind kind, std::uint16_t port,
                     std::uint32_t value, std::uint8_t index) {
    // While something is held, the last entry is the poll run it would join, since other additions
    // write the held accesses out first.
    if (held_count_ > 0 && kind == TraceKind::kIn && port == kTimerCounter) {
        if (held_count_ == 1) {
            held_[1] = HeldAccess{time_ns, seq, value, index};
            held_count_ = 2;
            return true;
        }
        // This read completes the poll. The run is updated as in FoldPoll, but without appending
        // three entries and removing them again.
        TraceEntry& run = entries_.back();
        const std::uint32_t count = held_[1].value | value << 8;
        run.reloads += count >= run.value;
        run.value = count;
        run.end_ns = time_ns;
        ++run.repeat;
        held_count_ = 0;
        return true;
    }
    // The access does not continue the held poll, so what is held goes into the trace before it,
    // which keeps the order. The access may still be a latch that starts a new hold.
    WriteHeld();
    if (kind != TraceKind::kOut || port != kTimerControl || value != kTimerLatch ||
        entries_.empty())
        return false;
    const TraceEntry& last = entries_.back();
    // Only a latch directly after a run is held. The first poll of a run is recorded as plain
    // entries and folded by FoldPoll.
    if (last.kind != TraceKind::kTimerPolls || last.seq + 3ull * last.repeat != seq) return false;
    held_[0] = HeldAccess{time_ns, seq, value, index};
    held_count_ = 1;
    return true;
}

void Trace::Record(std::uint64_t time_ns, TraceKind kind, std::uint16_t port, std::uint32_t value,
                   std::uint8_t index, bool index_write, bool ignored) {
    const std::uint64_t seq = next_seq_++;
    if (!enabled) return;
    // A latch or counter read never comes with index_write or ignored set.
    if (HoldPoll(time_ns, seq, kind, port, value, index)) return;
    if (!entries_.empty() && kind == TraceKind::kIn && port == kStatusPort) {
        TraceEntry& last = entries_.back();
        if (last.kind == TraceKind::kIn && last.port == kStatusPort &&
            (last.value & 0x08) == (value & 0x08)) {
            ++last.repeat;
            last.value = value;
            last.end_ns = time_ns;
            return;
        }
    }
    // The entry is filled in place: a port access is the commonest thing a trace records.
    MakeRoom();
    TraceEntry& entry = entries_.emplace_back();
    entry.time_ns = time_ns;
    entry.end_ns = time_ns;
    entry.seq = seq;
    entry.kind = kind;
    entry.port = port;
    entry.value = value;
    entry.index = index;
    entry.index_write = index_write;
    entry.ignored = ignored;
    if (kind == TraceKind::kIn && port == kTimerCounter) FoldPoll();
}

void Trace::AddEvent(TraceEntry entry) {
    WriteHeld();
    entry.seq = next_seq_++;
    entry.end_ns = entry.time_ns;
    MakeRoom();
    entries_.push_back(entry);
}

// Entries keep their order and texts are added in the order of the entries that name them,
// so the first event left names the oldest text still needed.
void Trace::DropOlderHalf() const {
    const std::size_t drop = entries_.size() / 2;
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
    std::uint32_t first_needed = text_base_ + static_cast<std::uint32_t>(texts_.size());
    for (const TraceEntry& e : entries_)
        if (e.kind == TraceKind::kEvent) {
            first_needed = e.text;
            break;
        }
    texts_.erase(texts_.begin(), texts_.begin() + (first_needed - text_base_));
    text_base_ = first_needed;
}

std::uint32_t Trace::AddText(std::string text) {
    texts_.push_back(std::move(text));
    return text_base_ + static_cast<std::uint32_t>(texts_.size() - 1);
}

void Trace::Event(std::uint64_t time_ns, std::string text) {
    if (!enabled) {
        // Uses up a number, as Record does, so numbering does not depend on whether recording is
        // on.
        ++next_seq_;
        return;
    }
    TraceEntry entry;
    entry.time_ns = time_ns;
    entry.kind = TraceKind::kEvent;
    entry.text = AddText(std::move(text));
    AddEvent(entry);
}

namespace {

// Whether text is "path [section]", as a lookup's entry names its file and section.
bool NamesFileAndSection(const std::string& text, std::string_view path, std::string_view section) {
    // The 3 stands for " [" and "]": "A.INI [Boot]" is 5 + 4 + 3 = 12 characters. Checking the
    // length first keeps the comparisons in range. Case counts, so another spelling of the same
    // name starts a new entry.
    return text.size() == path.size() + section.size() + 3 &&
           text.compare(0, path.size(), path) == 0 && text.compare(path.size(), 2, " [") == 0 &&
           text.compare(path.size() + 2, section.size(), section) == 0 && text.back() == ']';
}

// A real key is put in quotes, which keeps it apart from the wording for a null key.
void AppendKey(std::string& keys, const char* key) {
    if (!key) {
        keys += "the whole section";
        return;
    }
    keys += '"';
    keys += key;
    keys += '"';
}

}  // namespace

// Most lookups are cache answers joining the entry before them, so that case is tried first
// and builds no text of its own.
void Trace::ProfileLookup(std::uint64_t time_ns, const char* path, const char* section,
                          const char* key, vidsyn::profile::ProfileLookupSource source,
                          std::uint16_t section_length) {
    if (!enabled) {
        ++next_seq_;
        return;
    }
    WriteHeld();
    const std::string_view path_text = path ? path : "";
    const std::string_view section_text = section ? section : "";
    if (source == vidsyn::profile::ProfileLookupSource::kCache && !entries_.empty()) {
        TraceEntry& last = entries_.back();
        if (last.profile_lookup &&
            last.index !=
                static_cast<std::uint8_t>(vidsyn::profile::ProfileLookupSource::kUnreadable) &&
            NamesFileAndSection(text(last.text), path_text, section_text)) {
            std::string& keys = texts_[last.keys - text_base_];
            keys += '\0';
            AppendKey(keys, key);
            ++last.repeat;
            last.end_ns = time_ns;
            ++next_seq_;
            return;
        }
    }
    std::string text;
    text.reserve(path_text.size() + section_text.size() + 3);
    text.append(path_text).append(" [").append(section_text) += ']';
    std::string key_text;
    AppendKey(key_text, key);
    TraceEntry entry;
    entry.time_ns = time_ns;
    entry.kind = TraceKind::kEvent;
    entry.profile_lookup = true;
    entry.index = static_cast<std::uint8_t>(source);
    entry.value = section_length;
    entry.text = AddText(std::move(text));
    entry.keys = AddText(std::move(key_text));
    AddEvent(entry);
}

void Trace::Take() {
    held_count_ = 0;
    entries_.clear();
    texts_.clear();
    text_base_ = 0;
    dropped_ = 0;
}

std::string FoldTrace(const Trace& trace, const TraceContext& context) {
    return Folder(trace, context).Run();
}

}  // namespace simpc
