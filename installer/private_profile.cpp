// Setting a profile entry with SimpleIni. The file's bytes are taken as they stand: no
// character conversion.
#include "installer/private_profile.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <fstream>
#include <string>
#include <system_error>

namespace installer {
namespace {

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool WriteWholeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

bool WriteProfileEntry(const std::filesystem::path& file, const char* section, const char* key,
                       const char* value) {
    if (section == nullptr) return false;
    std::error_code error;
    auto status = std::filesystem::symlink_status(file, error);
    bool exists = std::filesystem::exists(status);
    if (exists && !std::filesystem::is_regular_file(status)) return false;

    CSimpleIniA ini(/*a_bIsUtf8=*/false, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
    ini.SetSpaces(false);
    if (exists && ini.LoadFile(file.c_str()) < 0) return false;

    if (key == nullptr)
        ini.Delete(section, nullptr);
    else if (value == nullptr)
        ini.Delete(section, key);
    else if (ini.SetValue(section, key, value) < 0)
        return false;

    std::string text;
    if (ini.Save(text) < 0) return false;
    return WriteWholeFile(file, WithCrLf(text));
}

}  // namespace installer
