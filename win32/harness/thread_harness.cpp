// Two threads of one process calling VSYNCTL.DLL at once, as a driver and an applet that share
// it may: one sets modes of different sizes and depths in turn, the other reads GetModeInfo.
//   thread_harness MILLISECONDS
// First, on one thread, each mode is set and the ModeInfo record it gives is kept. Then both
// threads run for the time given, and on (up to four times as long) until the reader has seen
// every mode and made a hundred reads, however the system shares the processor between them;
// every record the reader sees must be one of those kept, byte for byte (a width, height and
// depth never set together is a torn record), and every mode set must give the mode it gave
// alone. Each call is timed, waiting for its turn included: the longest call of either thread
// must stay within what the other thread's call in progress and its own take (the longest
// set and read timed alone, with a margin), which a lock that lets one thread take turn after
// turn does not. Prints one JSON line with the counts and times; returns 0 when nothing was
// torn or changed and no call waited too long, 1 otherwise, 2 for a bad command line or an
// unusable DLL.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool/console/record_bytes.h"
#include "win32/harness/script_runner.h"

namespace {

constexpr std::uint16_t kVscGetModeInfo = 7;
constexpr std::size_t kModeInfoBytes = 52;
constexpr std::uint16_t kModeInfoWords = 26;

// The driver's start (the same calls as the first lines of the Wine test's call script).
struct StartCall {
    std::uint16_t code;
    const char* record;
};
constexpr StartCall kStart[] = {
    {0, ""},
    {4, "000000000000000000000000"},
    {1, "0d00"},
    {2, "0000000000000000a700000000000000"},
    {3, "0000040000000000"},
};

// Mode requests that differ in width, height and depth.
constexpr const char* kModes[] = {
    "8002e0010800000000000000",  // 640 x 480, 8 bits
    "000400031000000000000000",  // 1024 x 768, 16 bits
    "200358021800000000000000",  // 800 x 600, 24 bits
};
constexpr int kModeCount = sizeof kModes / sizeof kModes[0];

struct Shared {
    harness::VidsynEntry vidsyn = nullptr;
    harness::VscEntry vsc = nullptr;
    unsigned char info[kModeCount][kModeInfoBytes] = {};
    std::int16_t set_result[kModeCount] = {};
    unsigned char set_record[kModeCount][12] = {};
    std::atomic<bool> stop{false};
    long long sets = 0;
    long long changed_sets = 0;
    std::atomic<long long> reads{0};
    long long torn = 0;
    long long failed_reads = 0;
    std::atomic<int> seen{0};  // bit i: the reader saw mode i
    std::string first_torn;
    // The longest call of each thread while both run, and of each kind of call alone.
    double longest_set = 0, longest_read = 0;
    double longest_set_alone = 0, longest_read_alone = 0;
};

std::int16_t SetMode(Shared& shared, int mode, unsigned char record[12]) {
    std::vector<unsigned char> bytes;
    vidsyn_tool::ParseHexBytes(kModes[mode], bytes);
    std::memcpy(record, bytes.data(), 12);
    return shared.vidsyn(6, 0, record);
}

std::int32_t ReadModeInfo(Shared& shared, unsigned char info[kModeInfoBytes]) {
    std::memset(info, 0, kModeInfoBytes);
    info[0] = kModeInfoWords;
    return shared.vsc(0, kVscGetModeInfo, 0, info);
}

// The time of one call, waiting for the lock included, in microseconds.
double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / frequency;
}

template <typename Call>
auto Timed(double& longest, Call call) {
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const auto result = call();
    QueryPerformanceCounter(&after);
    const double took = Microseconds(before, after);
    if (took > longest) longest = took;
    return result;
}

DWORD WINAPI Setter(void* argument) {
    auto& shared = *static_cast<Shared*>(argument);
    for (int mode = 0; !shared.stop.load(std::memory_order_relaxed);
         mode = (mode + 1) % kModeCount) {
        unsigned char record[12];
        const std::int16_t result =
            Timed(shared.longest_set, [&] { return SetMode(shared, mode, record); });
        ++shared.sets;
        if (result != shared.set_result[mode] || std::memcmp(record, shared.set_record[mode], 12))
            ++shared.changed_sets;
    }
    return 0;
}

DWORD WINAPI Reader(void* argument) {
    auto& shared = *static_cast<Shared*>(argument);
    while (!shared.stop.load(std::memory_order_relaxed)) {
        unsigned char info[kModeInfoBytes];
        const std::int32_t result =
            Timed(shared.longest_read, [&] { return ReadModeInfo(shared, info); });
        shared.reads.fetch_add(1);
        if (result != 0) {
            ++shared.failed_reads;
            continue;
        }
        int match = -1;
        for (int mode = 0; mode < kModeCount && match < 0; ++mode)
            if (std::memcmp(info, shared.info[mode], kModeInfoBytes) == 0) match = mode;
        if (match >= 0) {
            shared.seen.fetch_or(1 << match, std::memory_order_relaxed);
        } else if (shared.torn++ == 0) {
            shared.first_torn = vidsyn_tool::HexBytes(info, 12);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long milliseconds = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || milliseconds <= 0) {
        std::fprintf(stderr, "usage: thread_harness MILLISECONDS\n");
        return 2;
    }
    static Shared shared;
    std::string error;
    if (!harness::LoadEntries(shared.vidsyn, shared.vsc, error)) {
        std::fprintf(stderr, "thread_harness: %s\n", error.c_str());
        return 2;
    }
    for (const StartCall& call : kStart) {
        std::vector<unsigned char> record;
        vidsyn_tool::ParseHexBytes(call.record, record);
        record.resize(64, 0);
        shared.vidsyn(call.code, 0, call.record[0] ? record.data() : nullptr);
    }
    for (int mode = 0; mode < kModeCount; ++mode) {
        shared.set_result[mode] = SetMode(shared, mode, shared.set_record[mode]);
        if (ReadModeInfo(shared, shared.info[mode]) != 0) {
            std::fprintf(stderr, "thread_harness: GetModeInfo failed after mode %d\n", mode);
            return 2;
        }
    }
    // The longest call of each kind on one thread: what a caller may have to wait for.
    constexpr int kAloneRounds = 20;
    for (int round = 0; round < kAloneRounds; ++round) {
        for (int mode = 0; mode < kModeCount; ++mode) {
            unsigned char record[12], info[kModeInfoBytes];
            Timed(shared.longest_set_alone, [&] { return SetMode(shared, mode, record); });
            Timed(shared.longest_read_alone, [&] { return ReadModeInfo(shared, info); });
        }
    }
    HANDLE threads[] = {CreateThread(nullptr, 0, Setter, &shared, 0, nullptr),
                        CreateThread(nullptr, 0, Reader, &shared, 0, nullptr)};
    if (!threads[0] || !threads[1]) {
        std::fprintf(stderr, "thread_harness: CreateThread failed\n");
        return 2;
    }
    constexpr int kAllModes = (1 << kModeCount) - 1;
    // Under fair turns the reader's count follows the setter's, which a loaded machine slows to
    // a few hundred sets a second: a hundred reads beside the sets show the two overlapped.
    constexpr long long kEnoughReads = 100;
    constexpr long kStepMilliseconds = 50;
    for (long waited = 0; waited < 4 * milliseconds; waited += kStepMilliseconds) {
        if (waited >= milliseconds && shared.seen.load() == kAllModes &&
            shared.reads.load() >= kEnoughReads)
            break;
        Sleep(kStepMilliseconds);
    }
    shared.stop = true;
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    // A fair turn: each thread's longest call is at most the other's call in progress and its
    // own. Twice both, and a tenth of a second for a thread the system kept off the processor
    // while it held the turn; an unfair lock keeps a thread waiting for seconds.
    const double limit = 2 * (shared.longest_set_alone + shared.longest_read_alone) + 100000;
    const bool fair = shared.longest_read <= limit && shared.longest_set <= limit;
    std::string modes;
    for (int mode = 0; mode < kModeCount; ++mode)
        modes += (mode ? ",\"" : "\"") + vidsyn_tool::HexBytes(shared.info[mode], 8) + "\"";
    std::printf(
        "{\"sets\":%lld,\"changed_sets\":%lld,\"reads\":%lld,\"failed_reads\":%lld,"
        "\"torn\":%lld,\"first_torn\":\"%s\",\"modes_seen\":%d,\"modes\":[%s],"
        "\"longest_set_us\":%.0f,\"longest_read_us\":%.0f,\"longest_set_alone_us\":%.0f,"
        "\"longest_read_alone_us\":%.0f,\"wait_limit_us\":%.0f,\"fair\":%s}\n",
        shared.sets, shared.changed_sets, shared.reads.load(), shared.failed_reads, shared.torn,
        shared.first_torn.c_str(), __builtin_popcount(static_cast<unsigned>(shared.seen.load())),
        modes.c_str(), shared.longest_set, shared.longest_read, shared.longest_set_alone,
        shared.longest_read_alone, limit, fair ? "true" : "false");
    return shared.torn == 0 && shared.changed_sets == 0 && shared.failed_reads == 0 && fair ? 0 : 1;
}
