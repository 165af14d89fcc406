// Fuzzes the profile engine: arbitrary file contents, section and key names, values and
// buffer sizes go to the reader, the writer, ParseNumber and ReadToken, on an in-memory disk
// that fails chosen calls. Any crash, out-of-bounds access, leaked file or write past the
// section buffer stops the run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "tests/support/fault_platform.h"
#include "tests/support/memory_platform.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/profile_writer.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"

namespace {

using namespace vidsyn;
using namespace vidsyn::profile;

constexpr const char* kPaths[] = {"C:\\TAVK\\TIMING\\ADJUST.INI", "c:\\tavk\\timing\\adjust.ini",
                                  "C:\\TAVK\\TIMING\\CARDFFFF.INI", "C:\\OTHER.INI"};
constexpr const char* kBackup = "C:\\TAVK\\TIMING\\ADJUST.$$$";  // kPaths[0] and [1]'s
constexpr unsigned char kSentinel = 0x5A;                        // the byte the reader never writes

struct Session {
    vidsyn_test::MemoryPlatform disk;
    vidsyn_test::FaultPlatform faults{disk};
    std::unique_ptr<LibraryState> lib = std::make_unique<LibraryState>();
    FuzzedDataProvider& data;

    explicit Session(FuzzedDataProvider& provider) : data(provider) {
        lib->platform = {&faults, &disk};
        lib->profile.reader.section_buffer[kSectionBufferSize - 1] = kSentinel;
    }

    const char* Path() { return kPaths[data.ConsumeIntegralInRange<int>(0, 3)]; }
    std::string Text(std::size_t max) { return data.ConsumeRandomLengthString(max); }

    void MaybeArmFault() {
        const auto kind = static_cast<vidsyn_test::FaultKind>(data.ConsumeIntegralInRange(0, 8));
        const auto form =
            data.ConsumeBool() ? vidsyn_test::FaultForm::kShort : vidsyn_test::FaultForm::kError;
        faults.Arm(kind, data.ConsumeIntegralInRange(1, 12), data.ConsumeBool(), form);
    }

    void CheckClean() {
        REQUIRE(disk.OpenHandles() == 0);
        const FileSlots& files = lib->profile.files;
        REQUIRE(!files.initialised || (files.slot[0].free && files.slot[1].free));
    }

    void Read() {
        const std::string section = Text(160);
        const std::string key = Text(160);
        const bool with_key = data.ConsumeBool();
        const auto size = data.ConsumeIntegralInRange<std::uint16_t>(1, kSectionBufferSize);
        std::vector<char> buffer(size);  // exactly the size, so any overrun is caught
        const std::uint16_t n =
            ProfileGetString(*lib, section.c_str(), with_key ? key.c_str() : nullptr, "dflt",
                             buffer.data(), size, Path());
        REQUIRE(n < size);
        REQUIRE(lib->profile.reader.section_buffer[kSectionBufferSize - 1] ==
                static_cast<char>(kSentinel));
    }

    void Write() {
        const std::string section = Text(160);
        const std::string key = Text(160);
        const std::string value = Text(kSectionBufferSize + 16);
        const char* path = Path();
        const bool check = RoundTripApplies(section, key, value, path);
        char names[kNameSize];
        std::memcpy(names, lib->profile.reader.cached_file, kNameSize);
        const int written =
            ProfilePutString(*lib, section.c_str(), key.c_str(), value.c_str(), path);
        // The writer edits the section buffer only; the field after it must be untouched.
        REQUIRE(std::memcmp(names, lib->profile.reader.cached_file, kNameSize) == 0);
        lib->profile.reader.section_buffer[kSectionBufferSize - 1] = kSentinel;
        if (check && written == 1 && !faults.FaultHit()) {
            std::vector<char> buffer(64);
            lib->platform = &disk;
            ProfileGetString(*lib, section.c_str(), key.c_str(), "", buffer.data(), 64, path);
            lib->platform = {&faults, &disk};
            REQUIRE(value == buffer.data());  // what was written reads back
        }
    }

    // A value written reads back when names and value are plain, the file holds no control
    // codes, and the section is neither long nor present with an empty text (whose new
    // second header the reader never reaches). The file is the one the writer edits: when
    // the path is missing but its backup waits (a replacement that could not be finished),
    // the writer puts the backup back first and edits that.
    bool RoundTripApplies(const std::string& section, const std::string& key,
                          const std::string& value, const char* path) {
        auto plain = [](const std::string& t) {
            if (t.empty() || t.size() > 40) return false;
            for (char c : t) {
                if (!std::isalnum(static_cast<unsigned char>(c))) return false;
            }
            return true;
        };
        if (!plain(section) || !plain(key) || !plain(value) || path != kPaths[0]) return false;
        const std::string file = disk.HasFile(path) ? disk.File(path) : disk.File(kBackup);
        for (char c : file) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 14 && c != '\t' && c != '\r' && c != '\n') return false;
        }
        std::string upper_file = file;
        std::string header = "[" + section + "]";
        for (char& c : upper_file) c = ToUpper(c);
        for (char& c : header) c = ToUpper(c);
        if (upper_file.find(header) == std::string::npos) return true;
        const std::uint16_t length = SectionLength(section, path);
        return length > 0 && length < 7000;
    }

    // The length of the section's text as the reader loads it, read past the fault injector.
    std::uint16_t SectionLength(const std::string& section, const char* path) {
        std::vector<char> listing(kSectionBufferSize);
        lib->platform = &disk;
        InvalidateSectionCache(*lib);
        ProfileGetString(*lib, section.c_str(), nullptr, "", listing.data(), kSectionBufferSize,
                         path);
        lib->platform = {&faults, &disk};
        return lib->profile.reader.cache_stale ? 0 : lib->profile.reader.cached_length;
    }

    void Scan() {
        const std::string text = Text(256);
        const auto count = data.ConsumeIntegralInRange<std::uint16_t>(0, 300);
        std::vector<char> field(count + 1u);
        if (data.ConsumeBool()) {
            ParseNumber(*lib, text.c_str(), -1);
        } else {
            ReadToken(*lib, text.c_str(), field.data(), count);
        }
        for (int i = data.ConsumeIntegralInRange(0, 6); i > 0; --i) {
            if (data.ConsumeBool()) {
                ParseNumber(*lib, nullptr, 0);
            } else {
                ReadToken(*lib, nullptr, field.data(), count);
            }
        }
        lib->profile.text.scan_position = nullptr;  // the text dies here
    }

    void Copy() {
        const std::string text = Text(300);
        const auto size = data.ConsumeIntegralInRange<std::uint16_t>(1, 300);
        std::vector<char> buffer(size);
        REQUIRE(CopyValue(buffer.data(), text.c_str(), size) < size);
        REQUIRE(CopyText(buffer.data(), text.c_str(), size) < size);
        const std::string name = Text(20);
        FindName(name.c_str(), text.c_str(), data.ConsumeIntegral<std::uint16_t>());
        // The header search that jumps between "[" bytes must agree with the line walk.
        const std::string header = "[" + name.substr(0, name.find('\0')) + "]";
        const auto length = static_cast<std::uint16_t>(text.size());
        std::vector<char> block(text.begin(), text.end());  // exactly the block, no NUL after
        REQUIRE(FindHeaderInBlock(header.c_str(), block.data(), length) ==
                FindEntryInBlock(header.c_str(), block.data(), length));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
    FuzzedDataProvider data(bytes, length);
    Session session(data);
    session.disk.SetFile(kPaths[0], data.ConsumeRandomLengthString(20000));
    if (data.ConsumeBool()) session.disk.SetFile(kPaths[3], data.ConsumeRandomLengthString(2000));
    for (int step = 0; step < 8 && data.remaining_bytes() > 0; ++step) {
        if (data.ConsumeIntegralInRange(0, 3) == 0) session.MaybeArmFault();
        switch (data.ConsumeIntegralInRange(0, 3)) {
            case 0:
                session.Read();
                break;
            case 1:
                session.Write();
                break;
            case 2:
                session.Scan();
                break;
            default:
                session.Copy();
                break;
        }
        session.faults.Disarm();
        session.CheckClean();
    }
    return 0;
}
