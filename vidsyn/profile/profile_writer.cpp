// The INI writer: edits one section in the reader's section buffer and rebuilds the file
// through a temporary copy, or appends a new section at the end of the file.
#include "vidsyn/profile/profile_writer.h"

#include "vidsyn/profile/file_slots.h"
#include "vidsyn/profile/profile_reader.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::profile {
namespace {

constexpr std::uint16_t kCopyBlock = 256;
constexpr std::int32_t kTextLimit = kSectionBufferSize;  // the edited text and its NUL
constexpr const char* kBackupExtension = ".$$$";  // an old file an earlier release stepped aside

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool EndsInTwoLineBreaks(const char* text) {
    const std::uint16_t n = TextLength(text);
    return n >= 2 && IsLineBreak(text[n - 1]) && IsLineBreak(text[n - 2]);
}

// Writes length bytes; true only when all of them reached the file.
bool WriteAll(LibraryState& lib, std::int16_t slot, const char* bytes, std::uint16_t length) {
    if (length == 0) return true;
    return FileWrite(lib, bytes, 1, length, slot) == length;
}

// Copies count bytes from the source's position to the destination through a 256-byte block.
bool CopyBytes(LibraryState& lib, std::int16_t source, std::int16_t destination,
               std::int32_t count) {
    char block[kCopyBlock];
    while (count > 0) {
        const auto n = static_cast<std::uint16_t>(count < kCopyBlock ? count : kCopyBlock);
        if (FileRead(lib, block, 1, n, source) != n) return false;
        if (!WriteAll(lib, destination, block, n)) return false;
        count -= n;
    }
    return true;
}

// Writes the new file: the first keep bytes of the source (-1: all of it), then the section
// header when a section is given, the text, and the source from end_position on (0: nothing).
bool WriteRebuilt(LibraryState& lib, std::int16_t source, std::int16_t destination,
                  const char* section, const char* text, std::int32_t keep,
                  std::int32_t end_position) {
    const std::int32_t length = FileLength(lib, source);
    if (keep < 0) keep = length;
    if (length < 0 || keep > length || end_position > length) return false;
    if (!CopyBytes(lib, source, destination, keep)) return false;
    if (section) {
        const char* header = SectionHeader(lib, section);
        if (!WriteAll(lib, destination, header, TextLength(header))) return false;
    }
    if (!WriteAll(lib, destination, text, TextLength(text))) return false;
    if (end_position <= 0) return true;  // the section ran to the end of the file
    if (FileSeek(lib, source, end_position, 0) != 0) return false;
    return CopyBytes(lib, source, destination, length - end_position);
}

// Opens a new, empty file under name, a name of the writer's own. A create that fails may
// fall back to opening an existing file, whose old bytes would then stand after what is
// written: a file that is not seen to be empty is closed and removed again. The slot, or -1.
std::int16_t OpenEmpty(LibraryState& lib, const char* name) {
    const std::int16_t slot = FileOpen(lib, name, FileMode::kCreate);
    if (slot < 0 || FileLength(lib, slot) == 0) return slot;
    FileClose(lib, slot);
    sys::RemoveFile(lib, name);
    return -1;
}

// Closes the slot of a new file that was written: its bytes are committed to the disk first,
// so that the name that will publish it never names a file the disk does not hold. True when
// both the commit and the close succeeded.
bool CommitAndClose(LibraryState& lib, std::int16_t slot) {
    const bool committed = FileCommit(lib, slot) == 0;
    return FileClose(lib, slot) == 0 && committed;
}

// A missing profile file whose backup (".$$$") exists is what an earlier release left when
// it was stopped between stepping the old file aside and moving the new one in: the backup
// is the old file, and it goes back under its name before anything new is written there.
bool RecoverBackup(LibraryState& lib, const char* path) {
    char backup[kNameSize];
    if (!SiblingName(backup, path, kBackupExtension)) return false;
    return sys::RenameFile(lib, backup, path) == 0;
}

// Whether the file may be written: a read-only file (or one another program holds) does not
// open for writing, and is never replaced behind its back.
bool Writable(LibraryState& lib, const char* path) {
    const HFILE handle = sys::Lopen(lib, path, OF_READWRITE);
    if (handle == HFILE_ERROR) return false;
    return sys::Lclose(lib, handle) != HFILE_ERROR;
}

// Rebuilds an existing file through its temporary copy (see WriteRebuilt for the arguments).
// The copy is committed to the disk and then takes the file's name in one step, replacing the
// old file: a reader finds the old file or the new one at every moment, and so does a power
// loss or a crash at any point. 0 when the new file is in place; 1 when not, and then the file
// is unchanged and no temporary file is left.
int RebuildFile(LibraryState& lib, const char* path, const char* section, const char* text,
                std::int32_t keep, std::int32_t end_position) {
    char temporary[kNameSize];
    if (!SiblingName(temporary, path, kTemporaryExtension) || !Writable(lib, path)) return 1;
    const std::int16_t source = FileOpen(lib, path, FileMode::kRead);
    if (source < 0) return 1;
    sys::RemoveFile(lib, temporary);
    const std::int16_t destination = OpenEmpty(lib, temporary);
    if (destination < 0) {
        FileClose(lib, source);
        return 1;
    }
    bool complete = WriteRebuilt(lib, source, destination, section, text, keep, end_position);
    // A failed commit or close may mean the data never reached the disk.
    if (!CommitAndClose(lib, destination)) complete = false;
    if (FileClose(lib, source) != 0) complete = false;
    if (!complete || sys::ReplaceFile(lib, temporary, path) != 0) {
        sys::RemoveFile(lib, temporary);
        return 1;
    }
    // A backup an earlier release left beside the file is stale now.
    char backup[kNameSize];
    if (SiblingName(backup, path, kBackupExtension)) sys::RemoveFile(lib, backup);
    return 0;
}

// A file that could not be read: written as a new file holding text, through the temporary
// name, committed, and renamed to the path only when no file of that name exists. A file that
// exists but could not be opened is thus never emptied or overwritten. 0 when written, 1 when
// not.
int CreateNewFile(LibraryState& lib, const char* path, const char* text) {
    char temporary[kNameSize];
    if (!SiblingName(temporary, path, kTemporaryExtension)) return 1;
    sys::RemoveFile(lib, temporary);
    const std::int16_t slot = OpenEmpty(lib, temporary);
    if (slot < 0) return 1;
    bool complete = WriteAll(lib, slot, text, TextLength(text));
    if (!CommitAndClose(lib, slot)) complete = false;
    if (!complete || sys::RenameFile(lib, temporary, path) != 0) {
        sys::RemoveFile(lib, temporary);
        return 1;
    }
    return 0;
}

// Builds CR LF (unless the text ends in two line breaks), "[section]", CR LF and
// "key=value" onto text; false when that would not fit in the buffer.
bool BuildNewSection(LibraryState& lib, const char* section, const char* key, const char* value,
                     char* text) {
    const bool line_break = !EndsInTwoLineBreaks(text);
    const std::int32_t needed = TextLength(text) + (line_break ? 2 : 0) + 1 + TextLength(section) +
                                3 + TextLength(key) + 1 + TextLength(value) + 1;
    if (needed > kTextLimit) return false;
    AppendText(lib, text, line_break ? "\r\n" : "");
    AppendText(lib, nullptr, "[");
    AppendText(lib, nullptr, section);
    AppendText(lib, nullptr, "]\r\n");
    AppendText(lib, nullptr, key);
    AppendText(lib, nullptr, "=");
    AppendText(lib, nullptr, value);
    return true;
}

}  // namespace

void InvalidateSectionCache(LibraryState& lib) {
    lib.profile.reader.cache_stale = true;
}

int ProfilePutString(LibraryState& lib, const char* section, const char* key, const char* value,
                     const char* path) {
    InvalidateSectionCache(lib);
    if (!section || !key || !value || !path) return 0;
    char* text = lib.profile.reader.section_buffer;
    std::int32_t header_position = 0;
    std::int32_t end_position = 0;
    std::uint16_t length = 0;
    std::int16_t slot = FileOpen(lib, path, FileMode::kRead);
    if (slot < 0 && RecoverBackup(lib, path)) slot = FileOpen(lib, path, FileMode::kRead);
    text[0] = '\0';
    text[1] = '\0';
    if (slot < 0) {
        // Missing, or there but unreadable: only a new file may be made.
        if (NamesUnidentifiedCard(path)) return 0;
        if (!BuildNewSection(lib, section, key, value, text)) return 0;
        return CreateNewFile(lib, path, text) == 0 ? 1 : 0;
    }
    length =
        LoadSection(lib, slot, section, text, kSectionBufferSize, &header_position, &end_position);
    // A read that failed or did not end cleanly may have seen less than the file holds: the
    // section could be there after all.
    const bool failed = FileFailed(lib, slot) != 0;
    if (FileClose(lib, slot) != 0 || failed) return 0;
    if (length == 0) return AppendSection(lib, section, key, value, text, path) == 0 ? 1 : 0;
    if (SetEntry(lib, key, value, text, length) != 0) return 0;
    return RewriteProfile(lib, section, text, header_position, end_position, path) == 0 ? 1 : 0;
}

int AppendSection(LibraryState& lib, const char* section, const char* key, const char* value,
                  char* text, const char* path) {
    if (!BuildNewSection(lib, section, key, value, text)) return 1;
    return RebuildFile(lib, path, nullptr, text, -1, 0);
}

int SetEntry(LibraryState& lib, const char* key, const char* value, char* text,
             std::uint16_t length) {
    char pattern[kNameSize];
    BuildKeyPattern(pattern, key);
    // Entries are searched as the reader does: from the line after the header line.
    const char* found = FindEntry(pattern, NextLine(text));
    if (!found) return AppendEntry(lib, key, value, text);
    char* after_key = text + (found - text) - 1;  // the "=" after the key
    return ReplaceValue(after_key, value, length);
}

int ReplaceValue(char* position, const char* value, std::uint16_t length) {
    char* old_value = position + (SkipSeparators(position) - position);
    // In a section that fills the buffer the text may have been cut inside this very line;
    // its rest, still in the file, would then follow the new value.
    if (*LineEnd(old_value) == '\0' && length >= kTextLimit - 2) return 1;
    const std::int32_t difference =
        static_cast<std::int32_t>(LineLength(value)) - LineLength(old_value);
    if (length + difference >= kTextLimit) return 1;
    ShiftText(old_value, static_cast<std::int16_t>(difference));
    const std::uint16_t new_length = LineLength(value);
    for (std::uint16_t i = 0; i < new_length; ++i) old_value[i] = value[i];
    return 0;
}

// The room check counts the leading CR LF as well, so the text, the new entry and its NUL
// always fit in the 7168-byte buffer; without the CR LF the limit is the usual one.
int AppendEntry(LibraryState& lib, const char* key, const char* value, char* text) {
    const bool line_break = !EndsInTwoLineBreaks(text);
    const std::int32_t needed =
        TextLength(text) + TextLength(value) + TextLength(key) + 4 + (line_break ? 2 : 0);
    if (needed >= kTextLimit) return 1;
    if (line_break) AppendText(lib, text, "\r\n");
    AppendText(lib, text, key);
    AppendText(lib, nullptr, "=");
    AppendText(lib, nullptr, value);
    AppendText(lib, nullptr, "\r\n");
    return 0;
}

int RewriteProfile(LibraryState& lib, const char* section, const char* text,
                   std::int32_t header_position, std::int32_t end_position, const char* path) {
    return RebuildFile(lib, path, section, text, header_position, end_position);
}

}  // namespace vidsyn::profile
