// Runs a script of raw calls on VSYNCTL.DLL, one command a line, in the words of the vidsyn
// console's raw-call commands, so that one script runs under Wine and through the Linux tool:
//   call CODE [ARG] [RECORD-BYTES]                    VIDSYN (code, argument, record)
//   vsc FUNCTION [PARAMETER] [RECORD-BYTES | DATA] [--window N]   VSC; DATA for function 9
//   trace                                             the change messages received so far
// "#" starts a comment line. Each command prints one JSON object on a line: "command",
// "result", and "record" as hexadecimal bytes (a ZoomRequest's mode buffer as "zoom_mode");
// trace prints "posted", a list of [window, message, word parameter, long parameter].
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace harness {

using VidsynEntry = std::int16_t(__stdcall*)(std::uint16_t code, std::uint16_t argument,
                                             void* data);
using VscEntry = std::int32_t(__stdcall*)(std::uint16_t window, std::uint16_t function,
                                          std::uint32_t parameter, void* data);

// VSYNCTL.DLL loaded by name, its two entries found by ordinal (VSC 1, VIDSYN 3). False, with
// the reason in error, when either is missing.
bool LoadEntries(VidsynEntry& vidsyn, VscEntry& vsc, std::string& error);

// The windows a script names with --window: the harness's own, or none.
class ScriptWindows {
  public:
    virtual ~ScriptWindows() = default;
    // The handle the library is given for the script's window number.
    virtual std::uint16_t Handle(std::uint32_t script_window) = 0;
    // Lets the windows receive what was posted to them; appends [window, message, wParam,
    // lParam] JSON arrays, separated by commas, for each message received since the last call.
    virtual void TakeReceived(std::string& json) = 0;
};

// Runs every line of the script; returns 0, or 2 at the first line it cannot read.
int RunScript(std::FILE* script, VidsynEntry vidsyn, VscEntry vsc, ScriptWindows& windows,
              std::FILE* out);

// A harness program's main: "NAME SCRIPT" loads the DLL and runs the script to standard
// output. Returns 0, 1 when the DLL is not usable, 2 for a bad command line or script.
int HarnessMain(const char* name, int argc, char** argv, ScriptWindows& windows);

}  // namespace harness
