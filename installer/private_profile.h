// WritePrivateProfileString of the machine-folder build, on a host file: one key of one
// section set through SimpleIni, the rest of the file kept. Section and key names are
// matched without regard to case, as the system does; the file is written with CR LF line
// ends like every INI file of the machine.
#pragma once

#include <filesystem>

namespace installer {

// Sets key = value in section. A null value removes the key, a null key the whole section.
// A missing file is created. Returns false when the file cannot be read or written (or
// names something that is not a plain file).
bool WriteProfileEntry(const std::filesystem::path& file, const char* section, const char* key,
                       const char* value);

}  // namespace installer
