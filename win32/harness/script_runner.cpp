// The raw-call script, line by line, through the DLL's two entries.
#include "win32/harness/script_runner.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "tool/console/record_bytes.h"
#include "vidsyn/vidsyn.h"

namespace harness {
namespace {

// Turns lines of text into calls on the library's two entries and prints each outcome as one JSON
// object. HarnessMain opens the script and loads the entries, then RunScript splits each line into
// words and hands them to RunCall or RunVsc, or collects posted messages from the windows object.
// Both runners check all their words before they call the library, so a line that is not
// understood has no effect there and ends the run. Function 9, named here, is set apart because
// its data is a plain number and not a record.
constexpr std::uint16_t kVscSetNotify = 9;
// Room behind a record, more than the largest record the library fills (the status text), so
// that a call reads zeros past what was given and every byte it writes is shown.
constexpr std::size_t kRecordRoom = 1024;

// Base 0 lets the prefix choose: "10" is 10, "0x10" is 16 and "010" is 8. Signs are refused first
// because strtoull would accept "-1" and wrap it to a huge value. Trailing characters and numbers
// above 32 bits fail too, and value is then left unchanged.
bool ParseNumber(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || number > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Cuts the option and its number out wherever they stand, so the caller can read the other words
// by position: "9 0 5 --window 3" leaves "9 0 5" and window 3. Without the option the answer is
// still true and window keeps its value; false means its number is missing or unreadable.
bool TakeWindowOption(std::vector<std::string>& words, std::uint32_t& window) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--window") continue;
        if (i + 1 >= words.size() || !ParseNumber(words[i + 1], window)) return false;
        words.erase(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return true;
}

std::string Hex(const std::vector<unsigned char>& bytes, std::size_t count) {
    return vidsyn_tool::HexBytes(bytes.data(), count);
}

bool RunCall(VidsynEntry vidsyn, const std::vector<std::string>& words, std::FILE* out) {
    std::uint32_t code = 0, argument = 0;
    std::vector<unsigned char> given;
    if (words.empty() || words.size() > 3 || !ParseNumber(words[0], code) || code > 0xFFFF ||
        (words.size() >= 2 && (!ParseNumber(words[1], argument) || argument > 0xFFFF)) ||
        (words.size() == 3 && !vidsyn_tool::ParseHexBytes(words[2], given)))
        return false;
    // With 4 bytes given the record is 1028 bytes long, and all of them are printed after the
    // call.
    std::vector<unsigned char> record(given.size() + kRecordRoom, 0);
    std::copy(given.begin(), given.end(), record.begin());
    ModeRequest zoom_mode = {};
    const bool zoom = code == VIDSYN_ZOOM && !given.empty();
    if (zoom) {
        ModeRequest* pointer = &zoom_mode;
        // The zoom record begins with a pointer, which a script cannot know, so the address of the
        // local mode buffer replaces whatever bytes the script gave there. The room behind the
        // record makes the pointer fit even when a single byte was given.
        std::memcpy(record.data(), &pointer, sizeof pointer);
    }
    // A command without record bytes passes a null pointer, not a zeroed record, and prints an
    // empty "record".
    void* data = given.empty() ? nullptr : record.data();
    const std::int16_t result =
        vidsyn(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(argument), data);
    std::fprintf(
        out, "{\"command\":\"call\",\"code\":%u,\"argument\":%u,\"result\":%d,\"record\":\"%s\"",
        code, argument, result, data ? Hex(record, record.size()).c_str() : "");
    // The record shows just the address of the mode buffer, so its contents are printed
    // separately.
    if (zoom) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&zoom_mode);
        std::fprintf(out, ",\"zoom_mode\":\"%s\"",
                     vidsyn_tool::HexBytes(bytes, sizeof zoom_mode).c_str());
    }
    std::fprintf(out, "}\n");
    return true;
}

// The words come by value because taking out the window option changes the list.
bool RunVsc(VscEntry vsc, std::vector<std::string> words, ScriptWindows& windows, std::FILE* out) {
    std::uint32_t window = 0, function = 0, parameter = 0, data_value = 0;
    std::vector<unsigned char> given;
    if (!TakeWindowOption(words, window) || words.empty() || words.size() > 3 ||
        !ParseNumber(words[0], function) || function > 0xFFFF || window > 0xFFFF ||
        (words.size() >= 2 && !ParseNumber(words[1], parameter)))
        return false;
    const bool number_data = function == kVscSetNotify;
    if (words.size() == 3 && (number_data ? !ParseNumber(words[2], data_value)
                                          : !vidsyn_tool::ParseHexBytes(words[2], given)))
        return false;
    // The record is never shorter than the low word of the parameter, so a call that takes that
    // word as a size stays inside it: 4 bytes given with parameter 0x800 make max(1028, 2048),
    // that is 2048 bytes.
    const std::size_t room = std::max<std::size_t>(given.size() + kRecordRoom, parameter & 0xFFFF);
    std::vector<unsigned char> record(room, 0);
    std::copy(given.begin(), given.end(), record.begin());
    // For function 9 the number itself travels in the pointer's place and points to nothing; left
    // out, it is 0.
    void* data = number_data ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(data_value))
                             : (given.empty() ? nullptr : record.data());
    // Window 0, also the value without the option, goes out as handle 0 without asking the windows
    // object, which may create a window when asked.
    const std::uint16_t handle = window ? windows.Handle(window) : 0;
    const std::int32_t result = vsc(handle, static_cast<std::uint16_t>(function), parameter, data);
    std::fprintf(out, "{\"command\":\"vsc\",\"number\":%u,\"parameter\":%u,\"result\":%d", function,
                 parameter, static_cast<int>(result));
    if (number_data)
        std::fprintf(out, ",\"data\":%u}\n", data_value);
    else
        std::fprintf(out, ",\"record\":\"%s\"}\n", data ? Hex(record, record.size()).c_str() : "");
    return true;
}

}  // namespace

// The module is not released after loading, so the entries stay valid for the rest of the process.
bool LoadEntries(VidsynEntry& vidsyn, VscEntry& vsc, std::string& error) {
    HMODULE module = LoadLibraryA("VSYNCTL.DLL");
    if (!module) {
        error = "VSYNCTL.DLL cannot be loaded (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Through an integer: the system gives every export as one generic function type.
    vsc = reinterpret_cast<VscEntry>(
        reinterpret_cast<std::uintptr_t>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
    vidsyn = reinterpret_cast<VidsynEntry>(
        reinterpret_cast<std::uintptr_t>(GetProcAddress(module, MAKEINTRESOURCEA(3))));
    if (!vsc || !vidsyn) {
        error = "VSYNCTL.DLL does not export ordinals 1 and 3";
        return false;
    }
    return true;
}

int RunScript(std::FILE* script, VidsynEntry vidsyn, VscEntry vsc, ScriptWindows& windows,
              std::FILE* out) {
    char line[4096];
    int number = 0;
    while (std::fgets(line, sizeof line, script)) {
        ++number;
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        // Blank and comment lines print nothing but are counted, so the number in an error message
        // matches the script.
        if (words.empty() || words[0][0] == '#') continue;
        const std::string command = words[0];
        words.erase(words.begin());
        bool understood = false;
        if (command == "call") {
            understood = RunCall(vidsyn, words, out);
        } else if (command == "vsc") {
            understood = RunVsc(vsc, words, windows, out);
        } else if (command == "trace" && words.empty()) {
            std::string posted;
            windows.TakeReceived(posted);
            std::fprintf(out, "{\"command\":\"trace\",\"posted\":[%s]}\n", posted.c_str());
            understood = true;
        }
        if (!understood) {
            std::fprintf(stderr, "script line %d: not understood: %s", number, line);
            return 2;
        }
        // Flushed after each command, so that if a call brings the process down, the results of
        // the calls before it are already written.
        std::fflush(out);
    }
    return 0;
}

int HarnessMain(const char* name, int argc, char** argv, ScriptWindows& windows) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT\n", name);
        return 2;
    }
    std::FILE* script = std::fopen(argv[1], "r");
    if (!script) {
        std::fprintf(stderr, "%s: cannot read %s\n", name, argv[1]);
        return 2;
    }
    VidsynEntry vidsyn = nullptr;
    VscEntry vsc = nullptr;
    std::string error;
    // Stands when the entries cannot be loaded; otherwise the script's own 0 or 2 replaces it.
    int status = 1;
    if (LoadEntries(vidsyn, vsc, error))
        status = RunScript(script, vidsyn, vsc, windows, stdout);
    else
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    std::fclose(script);
    return status;
}

}  // namespace harness
