// Reading a file whole and replacing it whole through the DOS file calls.
#include "simpc/dos_files.h"

#include <algorithm>

namespace simpc {
namespace {

// Both whole-file operations run over a DosFiles table in blocks of at most kBlock bytes, which
// keeps every count within the 16 bits the calls take. Reading gathers blocks until a read returns
// 0. Writing fills a sibling file first and moves it onto the path only after every write and the
// close have succeeded.
constexpr std::uint16_t kBlock = 4096;

}  // namespace

std::string SiblingPath(const std::string& path, const std::string& extension) {
    const std::size_t name = path.find_last_of("\\/:");
    const std::size_t start = name == std::string::npos ? 0 : name + 1;
    const std::size_t dot = path.rfind('.');
    // A dot counts only after the first character of the file name: C:\A.B\FILE gives
    // C:\A.B\FILE.TMP, and .INI gives .INI.TMP.
    const std::size_t stem = dot != std::string::npos && dot > start ? dot : path.size();
    return path.substr(0, stem) + extension;
}

ReadResult ReadWholeFile(DosFiles& files, const char* path, std::string& text) {
    text.clear();
    const vidsyn::HFILE file = files.Lopen(path, vidsyn::OF_READ);
    if (file == vidsyn::HFILE_ERROR)
        return files.Exists(path) ? ReadResult::kFailed : ReadResult::kMissing;
    char block[kBlock];
    bool failed = false;
    for (;;) {
        const std::uint16_t got = files.Lread(file, block, kBlock);
        // A count above the block size is treated as a failure too, since append would otherwise
        // read past the end of block.
        if (got == vidsyn::kLreadError || got > kBlock) {
            failed = true;
            break;
        }
        if (got == 0) break;
        text.append(block, got);
    }
    if (files.Lclose(file) == vidsyn::HFILE_ERROR) failed = true;
    return failed ? ReadResult::kFailed : ReadResult::kRead;
}

bool WriteWholeFile(DosFiles& files, const char* path, const std::string& text, bool existing) {
    const std::string temporary = SiblingPath(path, ".TMP");
    if (temporary == path) return false;
    files.RemoveFile(temporary.c_str());  // a stale copy of an earlier, failed write
    const vidsyn::HFILE file = files.Lcreat(temporary.c_str(), 0);
    if (file == vidsyn::HFILE_ERROR) return false;
    bool complete = true;
    for (std::size_t at = 0; complete && at < text.size();) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(kBlock, text.size() - at));
        complete = files.Lwrite(file, text.data() + at, n) == n;
        at += n;
    }
    // The new bytes reach the disk before the rename that publishes them.
    if (complete && files.CommitFile(file) == vidsyn::HFILE_ERROR) complete = false;
    if (files.Lclose(file) == vidsyn::HFILE_ERROR) complete = false;
    if (complete) {
        complete = (existing ? files.ReplaceFile(temporary.c_str(), path)
                             : files.RenameFile(temporary.c_str(), path)) == 0;
    }
    if (!complete) files.RemoveFile(temporary.c_str());
    return complete;
}

}  // namespace simpc
