// The peers the display standards are held to: edid-decode's calculators and decoder, and
// xcvt's cvt, run through the shell with what they print collected. A test skips where the
// peer is not installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display_standards_test {

struct PeerRun {
    int status = -1;  // the exit status; -1 when the program did not end normally
    std::string out;  // standard output
};

// Runs a shell command line and collects its standard output; standard error is dropped.
PeerRun RunPeer(const std::string& command_line);

// Whether a program of that name is on the PATH.
bool Installed(const std::string& program);

// Writes bytes to a fresh file in the temporary folder and returns its path; the file is
// removed when the test program ends.
std::string TemporaryFile(const std::vector<std::uint8_t>& bytes);

// A timing in one line: size, clock in kHz, horizontal and vertical porch/sync/porch and
// polarities (N negative, P positive): "640x480 25175 kHz 16/96/48 N 10/2/33 N".
std::string Line(int w, int h, long khz, int hfp, int hs, int hbp, bool hneg, int vfp, int vs,
                 int vbp, bool vneg);

// edid-decode's account of the first timing in its output (of --cvt, --gtf, --vic or a
// decoding with --long-timings) in Line's words, borders counted into the porches; " i"
// after it for an interlaced one.
std::string EdidDecodeLine(const std::string& output);

}  // namespace display_standards_test
