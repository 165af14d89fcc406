// The two file slots: open, close, end test, seek, read and write on KERNEL file handles.
#include "vidsyn/profile/file_slots.h"

#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::profile {
namespace {

constexpr int kSlotCount = 2;
constexpr std::uint16_t kUnidentifiedCardSearch = 128;  // positions of the path searched

// The slot, when the number names one that holds an open file.
FileSlot* OpenSlot(LibraryState& lib, std::int16_t slot) {
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    FileSlot& s = lib.profile.files.slot[slot];
    return s.free ? nullptr : &s;
}

// Where the file name begins: after the path's last "\", "/" or ":".
std::uint16_t FileNameStart(const char* path) {
    std::uint16_t start = 0;
    for (std::uint16_t i = 0; path[i]; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            start = static_cast<std::uint16_t>(i + 1);
    }
    return start;
}

// Creates the file only when no file of that name exists: an empty file is made under the
// temporary name and renamed to the path, which fails when the path exists. A create under
// the path itself would empty a file that is there but did not open. True when the file is
// there now, made by this call.
bool CreateMissing(LibraryState& lib, const char* path) {
    char temporary[kNameSize];
    if (!SiblingName(temporary, path, kTemporaryExtension)) return false;
    const HFILE handle = sys::Lcreat(lib, temporary, 0);
    if (handle == HFILE_ERROR) return false;
    const bool committed = sys::CommitFile(lib, handle) != HFILE_ERROR;
    const bool made = sys::Lclose(lib, handle) != HFILE_ERROR && committed &&
                      sys::RenameFile(lib, temporary, path) == 0;
    if (!made) sys::RemoveFile(lib, temporary);
    return made;
}

// Mode 3: read and write at the end, creating the file only when it does not exist (a file
// that exists but cannot be opened for writing is never emptied).
HFILE OpenForAppend(LibraryState& lib, const char* path) {
    HFILE handle = sys::Lopen(lib, path, OF_READWRITE);
    if (handle != HFILE_ERROR) return handle;
    const HFILE probe = sys::Lopen(lib, path, OF_READ);
    if (probe != HFILE_ERROR) {
        sys::Lclose(lib, probe);
        return HFILE_ERROR;
    }
    if (!CreateMissing(lib, path)) return HFILE_ERROR;
    return sys::Lopen(lib, path, OF_READWRITE);
}

// Whether the position is the end of the file, which a read that comes back short must have
// reached; the position is left where it was. False when either cannot be found out.
bool AtEndOfFile(LibraryState& lib, HFILE handle) {
    const std::int32_t here = sys::Llseek(lib, handle, 0, SEEK_FROM_CURRENT);
    if (here < 0) return false;
    const std::int32_t end = sys::Llseek(lib, handle, 0, SEEK_FROM_END);
    if (end == here) return true;
    sys::Llseek(lib, handle, here, SEEK_FROM_START);
    return false;
}

HFILE OpenHandle(LibraryState& lib, const char* path, FileMode mode) {
    switch (mode) {
        case FileMode::kCreate: {
            const HFILE handle = sys::Lcreat(lib, path, 0);
            return handle != HFILE_ERROR ? handle : sys::Lopen(lib, path, OF_READWRITE);
        }
        case FileMode::kAppend:
            return OpenForAppend(lib, path);
        default:
            return sys::Lopen(lib, path, OF_READ);  // any other value reads
    }
}

}  // namespace

// The path with its file name's extension replaced ("C:\X.95\ADJUST.INI" ->
// "C:\X.95\ADJUST.TMP"; a name without one gets it added), so that the name stays in the
// file's own folder. False when the path is not kept whole in 127 bytes or the name would be
// the profile file itself.
bool SiblingName(char* name, const char* path, const char* extension) {
    if (CopyValue(name, path, kNameSize) != TextLength(path)) return false;
    const std::uint16_t start = FileNameStart(name);
    std::uint16_t stem = TextLength(name);
    for (std::uint16_t i = start; name[i]; ++i) {
        if (name[i] == '.') stem = i;
    }
    if (stem == start || stem + TextLength(extension) > kNameSize - 1) return false;
    CopyText(name + stem, extension, static_cast<std::uint16_t>(kNameSize - stem));
    return !EqualsIgnoreCase(name, path);
}

std::int16_t FileOpen(LibraryState& lib, const char* path, FileMode mode) {
    if (!path) return -1;
    // The card file of a card that was not identified counts as missing.
    if (NamesUnidentifiedCard(path)) return -1;
    FileSlots& files = lib.profile.files;
    if (!files.initialised) {
        for (FileSlot& s : files.slot) s.free = 1;
        files.initialised = true;
    }
    std::int16_t number = 0;
    while (number < kSlotCount && !files.slot[number].free) ++number;
    if (number == kSlotCount) return -1;
    FileSlot& s = files.slot[number];
    s.at_end = 0;
    s.free = 0;
    s.failed = 0;
    const HFILE handle = OpenHandle(lib, path, mode);
    if (handle == HFILE_ERROR || handle == 0) {
        s.free = 1;
        return -1;
    }
    // An append that cannot move to the end would write over the file's first bytes.
    if (mode == FileMode::kAppend && sys::Llseek(lib, handle, 0, SEEK_FROM_END) < 0) {
        sys::Lclose(lib, handle);
        s.free = 1;
        return -1;
    }
    s.handle = handle;
    if (mode == FileMode::kAppend) s.at_end = 1;
    return number;
}

std::int16_t FileClose(LibraryState& lib, std::int16_t slot) {
    if (slot < 0 || slot >= kSlotCount) return -1;
    FileSlot& s = lib.profile.files.slot[slot];
    if (s.handle == 0) return -1;
    s.free = 1;
    if (sys::Lclose(lib, s.handle) == HFILE_ERROR) return -1;  // the handle stays recorded
    s.handle = 0;
    return 0;
}

int FileAtEnd(LibraryState& lib, std::int16_t slot) {
    const FileSlot* s = OpenSlot(lib, slot);
    return s ? s->at_end : 1;
}

int FileFailed(LibraryState& lib, std::int16_t slot) {
    const FileSlot* s = OpenSlot(lib, slot);
    return s ? s->failed : 1;
}

bool NamesUnidentifiedCard(const char* path) {
    return path && FindName("CARDFFFF.INI", path, kUnidentifiedCardSearch);
}

int FileSeek(LibraryState& lib, std::int16_t slot, std::int32_t offset, std::int16_t origin) {
    FileSlot* s = OpenSlot(lib, slot);
    if (!s) return 1;
    if (sys::Llseek(lib, s->handle, offset, origin) != -1) return 0;
    s->failed = 1;
    return 1;
}

std::uint16_t FileRead(LibraryState& lib, void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot) {
    FileSlot* s = OpenSlot(lib, slot);
    if (!s || item_size == 0) return 0;
    const auto bytes = static_cast<std::uint16_t>(item_size * item_count);
    std::uint16_t got = sys::Lread(lib, s->handle, buffer, bytes);
    if (got == kLreadError || got > bytes) {
        got = 0;  // a failed read reads nothing
        s->failed = 1;
    } else if (got < bytes && !AtEndOfFile(lib, s->handle)) {
        s->failed = 1;
    }
    const auto items = static_cast<std::uint16_t>(got / item_size);
    if (items < item_count) s->at_end = 1;
    return items;
}

std::int32_t FileWrite(LibraryState& lib, const void* buffer, std::uint16_t item_size,
                       std::uint16_t item_count, std::int16_t slot) {
    const FileSlot* s = OpenSlot(lib, slot);
    if (!s) return -1;
    const auto bytes = static_cast<std::uint16_t>(item_size * item_count);
    const std::uint16_t written = sys::Lwrite(lib, s->handle, buffer, bytes);
    return written == kLreadError ? -1 : written;
}

std::int16_t FileCommit(LibraryState& lib, std::int16_t slot) {
    const FileSlot* s = OpenSlot(lib, slot);
    if (!s) return -1;
    return sys::CommitFile(lib, s->handle) == HFILE_ERROR ? -1 : 0;
}

std::int32_t FileLength(LibraryState& lib, std::int16_t slot) {
    const FileSlot* s = OpenSlot(lib, slot);
    if (!s) return -1;
    const std::int32_t here = sys::Llseek(lib, s->handle, 0, SEEK_FROM_CURRENT);
    if (here < 0) return -1;
    const std::int32_t length = sys::Llseek(lib, s->handle, 0, SEEK_FROM_END);
    if (sys::Llseek(lib, s->handle, here, SEEK_FROM_START) != here) return -1;
    return length;
}

}  // namespace vidsyn::profile
