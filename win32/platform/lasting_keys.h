// Where the Windows 95 keys the library reads are kept on a system that has no place for
// them: the NT family refuses new keys directly under HKEY_LOCAL_MACHINE (ENUM) and forgets
// HKEY_LOCAL_MACHINE\HARDWARE at every start. A key HKEY_LOCAL_MACHINE\<path> that is not
// there is looked for as HKEY_LOCAL_MACHINE\<kLastingKeys>\<path>; the kit's SETUP.EXE writes
// that copy.
#pragma once

namespace win32 {

inline constexpr char kLastingKeys[] = "SOFTWARE\\VIDSYN\\HKLM";

}  // namespace win32
