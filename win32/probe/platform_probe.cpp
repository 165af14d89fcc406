// The probe's series: the system's INI reader, file functions, registry and environment.
#include "win32/probe/platform_probe.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace probe {
namespace {

using vidsyn::HFILE;

// Each entry sets one parsing question, and ProbePlatform asks for most of them by name, so a key
// renamed here must be renamed there too. The second [probe] holds "again" only, which shows
// whether a lookup goes on past the first section of that name, and "twice" shows which of two
// equal keys is answered.
constexpr const char kProbeIni[] =
    "[probe]\r\n"
    "plain=value\r\n"
    "  spaced   =   blanks around   \r\n"
    "commented=value ; a comment\r\n"
    "double=\"in double quotes\"\r\n"
    "single='in single quotes'\r\n"
    "half=\"only one quote\r\n"
    "twice=first\r\n"
    "twice=second\r\n"
    "Mixed=Case\r\n"
    "empty=\r\n"
    "long=0123456789abcdef\r\n"
    "no equals sign here\r\n"
    "bareword\r\n"
    "tabbed=\tafter a tab\r\n"
    "; a comment line\r\n"
    "[ spaced section ]\r\n"
    "inside=yes\r\n"
    "[probe]\r\n"
    "again=in the second [probe]\r\n"
    "[last]\r\n"
    "end=1\r\n";

// Unprintable bytes and the NULs of a list as escapes, so that both sides print the same.
std::string Shown(const char* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        // Without the unsigned cast a byte such as 0xE9 could be negative and would print as more
        // than two hex digits. The backslash is escaped as well, so an escape in the output can't
        // be confused with the same characters in the text.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

class Prober {
  public:
    Prober(vidsyn::SystemServices& platform, std::FILE* out) : p_(platform), out_(out) {
        char directory[144] = {};
        const std::uint16_t length = p_.GetWindowsDirectory(directory, sizeof directory);
        windows_ = length < sizeof directory ? directory : "";
    }

    void Profile(const char* section, const char* key, const char* default_text, int size) {
        char buffer[512];
        // The '#' fill makes bytes that the call left untouched visible in the output. The size
        // passed in must not exceed these 512 bytes.
        std::memset(buffer, '#', sizeof buffer);
        const std::int16_t result = p_.GetPrivateProfileString(
            section, key, default_text, buffer, static_cast<std::int16_t>(size), "PROBE.INI");
        // A result below the size shows one byte more than the result, so that the closing NUL is
        // printed too: result 5 with size 64 shows 6 bytes. Any other result shows the whole size
        // the call was given.
        const int shown = result >= 0 && result < size ? result + 1 : size;
        std::fprintf(out_, "profile [%s] %s default \"%s\" size %d -> %d \"%s\"\n",
                     section ? section : "(null)", key ? key : "(null)",
                     default_text ? default_text : "(null)", size, result,
                     Shown(buffer, shown).c_str());
    }

    void Files() {
        const std::string a = windows_ + "\\PROBE1.TXT", b = windows_ + "\\PROBE2.TXT";
        HFILE f = p_.Lcreat(a.c_str(), 0);
        Line("lcreat", f >= 5 ? 0 : f);
        Line("lwrite 10", p_.Lwrite(f, "0123456789", 10));
        Line("llseek 20 from start", p_.Llseek(f, 20, vidsyn::SEEK_FROM_START));
        Line("lread at 20 of 10", p_.Lread(f, buffer_, 4));
        Line("lwrite at 20", p_.Lwrite(f, "XY", 2));
        Line("llseek 0 from end", p_.Llseek(f, 0, vidsyn::SEEK_FROM_END));
        Line("llseek -30 from current", p_.Llseek(f, -30, vidsyn::SEEK_FROM_CURRENT));
        Line("llseek 3 from origin 7", p_.Llseek(f, 3, 7));
        Line("lclose", p_.Lclose(f));
        f = p_.Lopen(a.c_str(), vidsyn::OF_READ);
        std::memset(buffer_, '#', sizeof buffer_);
        const std::uint16_t read = p_.Lread(f, buffer_, 30);
        std::fprintf(out_, "lread 30 -> %u \"%s\"\n", read,
                     Shown(buffer_, read < 30 ? read : 30).c_str());
        Line("lread 0 bytes", p_.Lread(f, buffer_, 0));
        Line("lwrite to a file opened for reading", p_.Lwrite(f, "Z", 1));
        Line("lclose", p_.Lclose(f));
        f = p_.Lopen(a.c_str(), vidsyn::OF_WRITE);
        Line("lread from a file opened for writing", p_.Lread(f, buffer_, 4));
        Line("lclose", p_.Lclose(f));
        f = p_.Lopen(a.c_str(), vidsyn::OF_READWRITE);
        Line("llseek 2", p_.Llseek(f, 2, vidsyn::SEEK_FROM_START));
        Line("lwrite in the middle", p_.Lwrite(f, "ab", 2));
        Line("llseek 0 from end", p_.Llseek(f, 0, vidsyn::SEEK_FROM_END));
        Line("lclose", p_.Lclose(f));
        f = p_.Lcreat(a.c_str(), 0);
        Line("lcreat over it: llseek 0 from end", p_.Llseek(f, 0, vidsyn::SEEK_FROM_END));
        Line("lclose", p_.Lclose(f));
        Line("lopen a missing file",
             p_.Lopen((windows_ + "\\NOSUCH.TXT").c_str(), vidsyn::OF_READ));
        Line("lopen the Windows directory", p_.Lopen(windows_.c_str(), vidsyn::OF_READ));
        Line("lcreat in a missing folder", p_.Lcreat((windows_ + "\\NOSUCH\\X.TXT").c_str(), 0));
        Line("rename to a free name", p_.RenameFile(a.c_str(), b.c_str()));
        Line("rename a missing file", p_.RenameFile(a.c_str(), b.c_str()));
        f = p_.Lcreat(a.c_str(), 0);
        p_.Lclose(f);
        Line("rename onto an existing file", p_.RenameFile(a.c_str(), b.c_str()));
        f = p_.Lopen(a.c_str(), vidsyn::OF_READWRITE);
        Line("lwrite to the new file", p_.Lwrite(f, "new", 3));
        Line("commit", p_.CommitFile(f));
        Line("lclose", p_.Lclose(f));
        Line("commit a closed handle", p_.CommitFile(f));
        Line("replace onto an existing file", p_.ReplaceFile(a.c_str(), b.c_str()));
        f = p_.Lopen(b.c_str(), vidsyn::OF_READ);
        Line("the replaced file holds the new bytes", p_.Lread(f, buffer_, 16));
        Line("lclose", p_.Lclose(f));
        Line("replace a missing file", p_.ReplaceFile(a.c_str(), b.c_str()));
        f = p_.Lcreat(a.c_str(), 0);
        p_.Lclose(f);
        Line("replace to a free name",
             p_.ReplaceFile(b.c_str(), (windows_ + "\\PROBE3.TXT").c_str()));
        Line("remove the third", p_.RemoveFile((windows_ + "\\PROBE3.TXT").c_str()));
        Line("remove", p_.RemoveFile(a.c_str()));
        Line("remove again", p_.RemoveFile(a.c_str()));
        Line("remove the other", p_.RemoveFile(b.c_str()));
        Line("lclose a handle never opened", p_.Lclose(200));
    }

    void Registry() {
        vidsyn::HKEY key = 0;
        Line("regopenkey missing", p_.RegOpenKey(vidsyn::HKEY_LOCAL_MACHINE, "ENUM\\NOSUCH", &key));
        Line("regopenkey monitor",
             p_.RegOpenKey(vidsyn::HKEY_LOCAL_MACHINE, "enum\\monitor\\example17\\0001", &key));
        const char text[] = "probe";
        // The size counts the NUL, so 6 bytes are stored for "probe".
        Line("regsetvalueex",
             p_.RegSetValueEx(key, "ProbeValue", 0, vidsyn::REG_SZ,
                              reinterpret_cast<const std::uint8_t*>(text), sizeof text));
        // The rooms are none, one byte short of the stored 6, an exact fit and ample space.
        for (std::uint32_t room : {0u, 5u, 6u, 64u}) {
            std::uint8_t data[64];
            std::memset(data, '#', sizeof data);
            // The size goes in as the room and comes back as the call's answer, so it is set
            // afresh on each pass.
            std::uint32_t size = room, type = 0;
            const std::int32_t result =
                p_.RegQueryValueEx(key, "PROBEVALUE", nullptr, &type, data, &size);
            std::fprintf(out_, "regqueryvalueex room %u -> %d size %u type %u \"%s\"\n", room,
                         result, size, type,
                         Shown(reinterpret_cast<char*>(data), room < 8 ? room : 8).c_str());
        }
        std::uint32_t size = 64, type = 0;
        std::uint8_t data[64];
        Line("regqueryvalueex missing",
             p_.RegQueryValueEx(key, "NoSuchValue", nullptr, &type, data, &size));
        Line("regclosekey", p_.RegCloseKey(key));
    }

    // Handles differ between the two systems: only whether one was given is printed.
    void Modules() {
        const vidsyn::HMODULE module = p_.LoadLibrary("tavkhw.dll");
        Line("loadlibrary tavkhw.dll gives a handle", module > vidsyn::kModuleLoadLimit);
        // A second load of the same library under another case. Each load is matched by its own
        // FreeLibrary below, and only after both is the module looked up again.
        const vidsyn::HMODULE again = p_.LoadLibrary("TAVKHW.DLL");
        Line("loadlibrary TAVKHW.DLL gives a handle", again > vidsyn::kModuleLoadLimit);
        Line("getmodulehandle TAVKHW while loaded", p_.GetModuleHandle("TAVKHW") != 0);
        const vidsyn::FarProc proc = p_.GetProcAddress(module, "hw_detect");
        Line("getprocaddress hw_detect", proc != 0);
        Line("getprocaddress HW_DETECT", p_.GetProcAddress(module, "HW_DETECT") != 0);
        Line("getprocaddress nothing", p_.GetProcAddress(module, "nothing") != 0);
        Line("hw_detect 4", p_.CallHwDetect(proc, 4, 1, 0, 0, nullptr));
        char text[82];
        std::memset(text, '#', sizeof text);
        Line("hw_detect 7", p_.CallHwDetect(proc, 7, 1, 0, 0, text));
        // The search for the NUL stops at 81 characters, so with the NUL added at most the 82
        // bytes of the array are shown, even if the call wrote no NUL.
        std::fprintf(out_, "hw_detect 7 text \"%s\"\n",
                     Shown(text, static_cast<int>(strnlen(text, 81) + 1)).c_str());
        // hw_detect handles only functions 4 and 7, so this asks for its answer to an unknown one.
        Line("hw_detect 5", p_.CallHwDetect(proc, 5, 1, 0, 0, nullptr));
        p_.FreeLibrary(again);
        p_.FreeLibrary(module);
        Line("getmodulehandle TAVKHW once freed", p_.GetModuleHandle("TAVKHW") != 0);
        Line("loadlibrary nosuch.dll", p_.LoadLibrary("nosuch.dll"));
        for (const char* name : {"USER", "user", "USER.EXE"})
            std::fprintf(out_, "getmodulehandle %s gives a handle -> %d\n", name,
                         p_.GetModuleHandle(name) > vidsyn::kModuleLoadLimit);
        const vidsyn::HMODULE user = p_.GetModuleHandle("USER");
        Line("getprocaddress PostMessage", p_.GetProcAddress(user, "PostMessage") != 0);
        Line("getprocaddress postmessage", p_.GetProcAddress(user, "postmessage") != 0);
    }

    void Environment() {
        char small[4];
        // Four bytes are too few for the path, so only the returned length is of interest and the
        // buffer is not read.
        Line("getwindowsdirectory size 4", p_.GetWindowsDirectory(small, sizeof small));
        const std::uint32_t version = p_.GetVersion();
        // The low word holds the Windows version with the major number in its low byte: 0x5F03 is
        // 3 and 0x5F, or 95. The high word holds the DOS version the other way round, so 0x0700 is
        // 7.00. Any other value falls to the second text, whatever it is.
        std::fprintf(out_, "getversion Windows %s, DOS %s\n",
                     (version & 0xFFFF) == 0x5F03 ? "3.95" : "3.x",
                     (version >> 16) == 0x0700 ? "7.00" : "6.22");
    }

    void WriteProbeIni() {
        const std::string path = windows_ + "\\PROBE.INI";
        const HFILE f = p_.Lcreat(path.c_str(), 0);
        // The length leaves out the string's NUL, so the file ends with the last line break. It
        // must stay within 16 bits.
        p_.Lwrite(f, kProbeIni, static_cast<std::uint16_t>(std::strlen(kProbeIni)));
        p_.Lclose(f);
    }

  private:
    // Comparisons passed as the result print as 1 or 0.
    void Line(const char* what, long result) { std::fprintf(out_, "%s -> %ld\n", what, result); }

    vidsyn::SystemServices& p_;
    std::FILE* out_;
    std::string windows_;
    char buffer_[64] = {};
};

}  // namespace

void ProbePlatform(vidsyn::SystemServices& platform, std::FILE* out) {
    Prober probe(platform, out);
    probe.WriteProbeIni();
    for (const char* key :
         {"plain", "spaced", "commented", "double", "single", "half", "twice", "mixed", "MIXED",
          "empty", "tabbed", "no equals sign here", "bareword", "again", "missing"})
        probe.Profile("probe", key, "dflt", 64);
    probe.Profile("PROBE", "plain", "dflt", 64);
    probe.Profile("spaced section", "inside", "dflt", 64);
    probe.Profile("probe", "missing", "dflt  ", 64);
    probe.Profile("probe", "missing", nullptr, 64);
    probe.Profile("probe", "long", "", 8);
    probe.Profile("probe", "long", "", 1);
    probe.Profile("probe", "missing", "0123456789", 4);
    probe.Profile("nosuch", "plain", "dflt", 64);
    probe.Profile("probe", nullptr, "", 256);
    probe.Profile("probe", nullptr, "", 12);
    probe.Profile(nullptr, nullptr, "", 256);
    probe.Profile(nullptr, nullptr, "", 10);
    probe.Files();
    probe.Registry();
    probe.Modules();
    probe.Environment();
}

}  // namespace probe
