// Running the peer programs and reading their accounts of a timing.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports the std::function members inside std::regex as maybe uninitialized in the
// sanitizer build, a false positive within the standard library.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tests/display_standards/peer_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace display_standards_test {

PeerRun RunPeer(const std::string& command_line) {
    PeerRun run;
    FILE* pipe = popen((command_line + " 2>/dev/null").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool Installed(const std::string& program) {
    return RunPeer("command -v " + program).status == 0;
}

namespace {

struct TemporaryFiles {
    std::vector<std::string> paths;
    ~TemporaryFiles() {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
};

}  // namespace

std::string TemporaryFile(const std::vector<std::uint8_t>& bytes) {
    static TemporaryFiles files;
    const char* folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder && *folder ? folder : "/tmp") + "/display-standards-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    files.paths.push_back(path);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string Line(int w, int h, long khz, int hfp, int hs, int hbp, bool hneg, int vfp, int vs,
                 int vbp, bool vneg) {
    std::ostringstream s;
    s << w << "x" << h << " " << khz << " kHz " << hfp << "/" << hs << "/" << hbp << " "
      << (hneg ? "N" : "P") << " " << vfp << "/" << vs << "/" << vbp << " " << (vneg ? "N" : "P");
    return s.str();
}

std::string EdidDecodeLine(const std::string& output) {
    static const std::regex entry(
        R"((\d+)x(\d+)(i?)\s+[\d.]+ Hz .* ([\d.]+) MHz.*\n)"
        R"(\s+Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol (\w)(?: Hborder (\d+))?\n)"
        R"(\s+Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol (\w)(?: Vborder (\d+))?)");
    std::smatch m;
    if (!std::regex_search(output, m, entry)) return "no timing in: " + output;
    const int hb = m[9].matched ? std::stoi(m[9]) : 0, vb = m[14].matched ? std::stoi(m[14]) : 0;
    std::string line =
        Line(std::stoi(m[1]), std::stoi(m[2]), std::lround(std::stod(m[4]) * 1000),
             std::stoi(m[5]) + hb, std::stoi(m[6]), std::stoi(m[7]) + hb, m[8] == "N",
             std::stoi(m[10]) + vb, std::stoi(m[11]), std::stoi(m[12]) + vb, m[13] == "N");
    return m[3].matched && m[3].length() ? line + " i" : line;
}

}  // namespace display_standards_test
