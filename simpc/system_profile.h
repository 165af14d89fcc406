// GetPrivateProfileString of the simulated Windows: the system's own INI reader, independent
// of the library's profile engine, with the rules Windows reads by (checked against Wine by
// the platform probe of the Wine test).
#pragma once

#include <cstdint>
#include <string>

#include "simpc/dos_drives.h"

namespace simpc {

// Reads key of section from file. A file name without a folder ("SYSTEM.INI") lies in the
// Windows directory; anything else is a path on the drives. Section and key names compare
// without regard to case; blanks around section names, keys and values are left out, a value
// in a pair of quotes (" or ') loses them, nothing after a value is a comment, and only the
// first section of a name is read. As the system does:
//   - the value, or the default without its trailing blanks when the file, section or key is
//     missing (a null default is empty), is copied into buffer, cut to size - 1 characters
//     and always terminated; the result is the number of characters copied;
//   - a null key lists the section's key lines, a null section the file's section headers,
//     repeated names included: each name ends with a NUL and the list with a second one; when
//     the list does not fit, it is cut and the result is size - 2.
// A size of 0 or less copies nothing and returns 0.
std::int16_t GetSystemProfileString(DosDrives& drives, const std::string& windows_directory,
                                    const char* section, const char* key, const char* default_text,
                                    char* buffer, std::int16_t size, const char* file);

}  // namespace simpc
