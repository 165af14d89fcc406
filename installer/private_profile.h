// WritePrivateProfileString of the machine-folder build, on the simulated PC's DOS files: one
// key of one section set, every other byte of the file kept (other programs' entries,
// repeated keys, spacing, blank lines and comments), and the file either its old bytes or
// the complete new ones whatever file call fails. Section and key names are matched without
// regard to case, as the system does.
#pragma once

#include "simpc/dos_files.h"

namespace installer {

// Sets key = value in section of the file at the DOS path. A null value removes the key's
// lines, a null key the whole section. A missing file is created. Returns false when the
// file cannot be read or written; it then holds what it held.
bool WriteProfileEntry(simpc::DosFiles& files, const char* path, const char* section,
                       const char* key, const char* value);

}  // namespace installer
