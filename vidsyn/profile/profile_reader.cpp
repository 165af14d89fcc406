// The INI reader: finds a section by scanning the file in blocks, loads it into the section
// buffer and keeps it there as a one-section cache for the keys that follow.
#include "vidsyn/profile/profile_reader.h"

#include <cstring>

#include "vidsyn/profile/file_slots.h"
#include "vidsyn/profile/profile_lookup.h"
#include "vidsyn/profile/text_helpers.h"
#include "vidsyn/records/library_state.h"
#include "vidsyn/records/system_calls.h"

namespace vidsyn::profile {
namespace {

constexpr std::uint16_t kLoadSize = kSectionBufferSize - 1;  // one byte spare in the buffer
constexpr std::uint16_t kKeyCopySize = 127;                  // keys of at most 126 bytes

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}
bool IsComment(char c) {
    return c == ';' || c == '#';
}

// A text that ends at a bound as well as at two NULs: reading at or past the end gives NUL.
struct BoundedText {
    const char* end;  // null: the text ends only at two NULs
    char At(const char* p) const { return (end && p >= end) ? '\0' : *p; }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsSeparator(char c) {
    return c == '*' || c == ',' || c == '=' || c == '@';
}

// SkipSeparators over a bounded text.
const char* SkipLeading(const BoundedText& t, const char* p) {
    while (IsBlank(t.At(p))) ++p;
    if (IsSeparator(t.At(p))) {
        ++p;
        while (IsBlank(t.At(p))) ++p;
    }
    return p;
}

// The position after pattern when the text at p starts with it (ignoring case), else null.
const char* MatchPattern(const BoundedText& t, const char* p, const char* pattern) {
    for (; *pattern; ++pattern, ++p) {
        if (ToUpper(t.At(p)) != ToUpper(*pattern)) return nullptr;
    }
    return p;
}

// The start of the line after the one at p, or null when two NULs end the text.
const char* FollowingLine(const BoundedText& t, const char* p) {
    while (t.At(p) != '\0' && !IsLineBreak(t.At(p))) ++p;
    if (t.At(p) == '\0') {
        if (t.At(p + 1) == '\0') return nullptr;
        ++p;  // a single NUL separates lines like a line break
    }
    while (IsLineBreak(t.At(p))) ++p;
    return p;
}

// FindEntry over a text that may also end at a bound.
const char* FindEntryIn(const char* pattern, const char* text, const BoundedText& t) {
    const std::size_t length = std::strlen(pattern);
    if (length == 0) return nullptr;
    const char last = pattern[length - 1];
    if (last != '=' && last != ']') return nullptr;
    for (const char* line = text; line; line = FollowingLine(t, line)) {
        if (IsComment(t.At(line))) continue;  // a comment never matches a key or a header
        const char* after = MatchPattern(t, SkipLeading(t, line), pattern);
        if (after) return after;
    }
    return nullptr;
}

// Whether two NULs in a row, which end the text of a block, stand before q.
bool TextEndsBefore(const char* block, const char* q) {
    for (auto* p = static_cast<const char*>(std::memchr(block, '\0', q - block)); p;
         p = static_cast<const char*>(std::memchr(p + 1, '\0', q - (p + 1)))) {
        if (p + 1 < q && p[1] == '\0') return true;
    }
    return false;
}

// Whether a "[" at q opens a line: only blanks and at most one separator with its blanks
// stand between it and the line break (CR, LF or a single NUL) or the block's start before.
bool OpensLine(const char* block, const char* q) {
    while (q > block && IsBlank(q[-1])) --q;
    if (q > block && IsSeparator(q[-1])) {
        --q;
        while (q > block && IsBlank(q[-1])) --q;
    }
    return q == block || IsLineBreak(q[-1]) || q[-1] == '\0';
}

// The position after the upper-case pattern at p when it matches there in full before end.
// Names often share their start ("[640,480,8]", "[640,480,16]"), so the byte before the
// pattern's last one is compared first.
const char* MatchBefore(const char* p, const char* end, const char* upper_pattern,
                        std::size_t length) {
    if (static_cast<std::size_t>(end - p) < length) return nullptr;
    if (length >= 2 && ToUpper(p[length - 2]) != upper_pattern[length - 2]) return nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        if (ToUpper(p[i]) != upper_pattern[i]) return nullptr;
    }
    return p + length;
}

// The header search of the block-wise scan. Only a "[" can begin a header, so instead of
// walking every line it jumps from one "[" to the next and checks that the "[" opens a line.
// It gives the same result as FindEntry would on the block.
const char* FindHeaderIn(const char* header, const char* block, std::uint16_t length) {
    const std::size_t header_length = std::strlen(header);
    if (header_length < 2 || header_length >= kNameSize || header[0] != '[' ||
        header[header_length - 1] != ']') {
        return FindEntryIn(header, block, BoundedText{block + length});
    }
    char upper[kNameSize];
    for (std::size_t i = 0; i < header_length; ++i) upper[i] = ToUpper(header[i]);
    // A header holds no NUL, so a match never spans the two NULs that end the text; only a
    // match that lies after them has to be refused.
    const char* end = block + length;
    for (auto* q = static_cast<const char*>(std::memchr(block, '[', length)); q;
         q = static_cast<const char*>(std::memchr(q + 1, '[', end - (q + 1)))) {
        const char* after = MatchBefore(q, end, upper, header_length);
        if (after && OpensLine(block, q)) return TextEndsBefore(block, q) ? nullptr : after;
    }
    return nullptr;
}

// The searched part of a full block: up to and including its last line break, or only its
// first byte when it has none, so that an incomplete last line is read again whole.
std::uint16_t CompleteLines(const char* block, std::uint16_t length) {
    for (std::uint16_t i = length - 1; i > 0; --i) {
        if (IsLineBreak(block[i])) return static_cast<std::uint16_t>(i + 1);
    }
    return 1;
}

// Block-wise search for the header text; returns the file offset just after it, or -1.
// The incomplete line at the end of a full block stays in the buffer and the next block is
// read after it, so every byte of the file is read once. When the header is found, the
// bytes of the block that follow it are moved to the buffer's start and held says how many.
std::int32_t FindHeader(LibraryState& lib, std::int16_t slot, const char* header, char* buffer,
                        std::uint16_t size, std::int32_t* header_position, std::uint16_t& held) {
    std::int32_t base = 0;   // the file offset of the buffer's first byte
    std::uint16_t kept = 0;  // bytes of the previous block's cut line at the buffer's start
    for (;;) {
        const auto got = static_cast<std::uint16_t>(
            kept + FileRead(lib, buffer + kept, 1, static_cast<std::uint16_t>(size - kept), slot));
        const std::uint16_t searched = got == size ? CompleteLines(buffer, got) : got;
        const char* found = FindHeaderInBlock(header, buffer, searched);
        if (found) {
            const auto after = static_cast<std::uint16_t>(found - buffer);
            if (header_position) {
                *header_position = base + after - static_cast<std::int32_t>(TextLength(header));
            }
            held = static_cast<std::uint16_t>(got - after);
            std::memmove(buffer, found, held);
            return base + after;
        }
        base += searched;
        if (FileAtEnd(lib, slot)) return -1;
        kept = static_cast<std::uint16_t>(got - searched);
        std::memmove(buffer, buffer + searched, kept);
    }
}

// Ends the loaded text at the first "[" or NUL; returns its length. end_offset is the
// position in the buffer of a "[", an embedded NUL or the cut point, or -1 when the section
// runs to the end of the file within the bytes read.
std::uint16_t EndLoadedText(char* buffer, std::uint16_t size, std::uint16_t got,
                            std::int32_t& end_offset) {
    const std::uint16_t limit = got <= size - 2 ? got : static_cast<std::uint16_t>(size - 2);
    buffer[limit] = '\0';
    buffer[limit + 1] = '\0';
    std::uint16_t i = 0;
    while (buffer[i] != '[' && buffer[i] != '\0') ++i;
    buffer[i] = '\0';
    buffer[i + 1] = '\0';
    end_offset = i < got ? i : -1;
    return i;
}

std::uint16_t CopyDefault(const char* default_text, char* buffer, std::uint16_t size) {
    return CopyText(buffer, default_text, size);
}

// Lists the section's lines into buffer, each followed by a NUL and one more after the last.
std::uint16_t ListSection(const char* text, char* buffer, std::uint16_t size) {
    std::uint16_t used = 0;  // bytes of buffer taken by entries and their NULs
    std::uint16_t total = 0;
    const char* line = NextLine(text);
    while (used < size) {
        while (IsComment(*line)) line = NextLine(line);
        // The room left, keeping one byte for the final NUL.
        const std::uint16_t copied =
            CopyValue(buffer + used, line, static_cast<std::uint16_t>(size - used - 1));
        if (copied == 0) break;
        used = static_cast<std::uint16_t>(used + copied + 1);
        total = static_cast<std::uint16_t>(total + copied);
        const char* next = NextLine(line);
        // A control code inside the line stops NextLine; step over it so the walk goes on.
        line = (next == line) ? NextLine(line + 1) : next;
    }
    if (used < size) buffer[used] = '\0';
    return total;
}

bool CacheHolds(const ReaderState& reader, const char* path, const char* section) {
    return !reader.cache_stale && EqualsIgnoreCase(path, reader.cached_file) &&
           EqualsIgnoreCase(section, reader.cached_section);
}

// Tells the library's lookup observer, when it has one, where a lookup's answer came from.
void TellLookup(LibraryState& lib, const char* path, const char* section, const char* key,
                ProfileLookupSource source, std::uint16_t section_length) {
    if (lib.lookup_observer)
        lib.lookup_observer->ProfileLookup(path, section, key, source, section_length);
}

}  // namespace

std::uint16_t ProfileGetString(LibraryState& lib, const char* section, const char* key,
                               const char* default_text, char* buffer, std::uint16_t size,
                               const char* path) {
    if (!buffer || size == 0) return 0;
    if (!section || !path) return CopyDefault(default_text, buffer, size);
    ReaderState& reader = lib.profile.reader;
    if (CacheHolds(reader, path, section)) {
        TellLookup(lib, path, section, key, ProfileLookupSource::kCache, reader.cached_length);
    } else {
        const std::int16_t slot = FileOpen(lib, path, FileMode::kRead);
        if (slot < 0) {
            TellLookup(lib, path, section, key, ProfileLookupSource::kUnreadable, 0);
            return CopyDefault(default_text, buffer, size);
        }
        reader.cached_length =
            LoadSection(lib, slot, section, reader.section_buffer, kLoadSize, nullptr, nullptr);
        reader.cache_stale = false;
        // A read that failed or did not end cleanly counts as no value at all, like a missing
        // file: the caller gets the default, never a value from a part of the file or what
        // its buffer held from an earlier read.
        const bool failed = FileFailed(lib, slot) != 0;
        if (FileClose(lib, slot) != 0 || failed) {
            reader.cache_stale = true;
            TellLookup(lib, path, section, key, ProfileLookupSource::kUnreadable, 0);
            return CopyDefault(default_text, buffer, size);
        }
        // A name that its copy does not keep whole (a quote, a line break, more than 127
        // bytes) would let the cache answer for another name: such a read is not cached.
        const bool whole =
            CopyValue(reader.cached_file, path, kNameSize) == TextLength(path) &&
            CopyValue(reader.cached_section, section, kNameSize) == TextLength(section);
        if (!whole) reader.cache_stale = true;
        TellLookup(lib, path, section, key, ProfileLookupSource::kFile, reader.cached_length);
    }
    if (reader.cached_length == 0) return CopyDefault(default_text, buffer, size);
    if (!key) return ListSection(reader.section_buffer, buffer, size);
    const std::uint16_t length = GetEntryValue(key, NextLine(reader.section_buffer), buffer, size);
    return length ? length : CopyDefault(default_text, buffer, size);
}

std::uint16_t LoadSection(LibraryState& lib, std::int16_t slot, const char* name, char* buffer,
                          std::uint16_t size, std::int32_t* header_position,
                          std::int32_t* end_position) {
    if (header_position) *header_position = 0;
    if (end_position) *end_position = 0;
    if (!buffer || size < 2 || !name) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    const char* header = SectionHeader(lib, name);
    std::uint16_t held = 0;
    const std::int32_t start = FindHeader(lib, slot, header, buffer, size, header_position, held);
    if (start < 0) {
        buffer[0] = '\0';
        if (header_position) *header_position = 0;
        return 0;
    }
    // The section's first bytes are those the search's last block held after the header;
    // the rest of the buffer is filled from where that block ended.
    std::uint16_t got = held;
    if (!FileAtEnd(lib, slot)) {
        got = static_cast<std::uint16_t>(
            got + FileRead(lib, buffer + held, 1, static_cast<std::uint16_t>(size - held), slot));
    }
    std::int32_t end_offset = -1;
    const std::uint16_t length = EndLoadedText(buffer, size, got, end_offset);
    if (end_position && end_offset >= 0) *end_position = start + end_offset;
    return length;
}

void BuildKeyPattern(char* pattern, const char* key) {
    CopyValue(pattern, key ? key : "", kKeyCopySize);  // a longer key is searched cut short
    const std::uint16_t kept = TextLength(pattern);
    pattern[kept] = '=';
    pattern[kept + 1] = '\0';
}

const char* FindEntryInBlock(const char* pattern, const char* text, std::uint16_t length) {
    if (!pattern || !text) return nullptr;
    return FindEntryIn(pattern, text, BoundedText{text + length});
}

const char* FindHeaderInBlock(const char* header, const char* block, std::uint16_t length) {
    if (!header || !block) return nullptr;
    return FindHeaderIn(header, block, length);
}

const char* FindEntry(const char* pattern, const char* text) {
    if (!pattern || !text) return nullptr;
    return FindEntryIn(pattern, text, BoundedText{nullptr});
}

std::uint16_t GetEntryValue(const char* key, const char* text, char* buffer, std::uint16_t size) {
    char pattern[kKeyCopySize + 1];
    BuildKeyPattern(pattern, key);
    const char* value = FindEntry(pattern, text);
    if (!value) return 0;
    return CopyValue(buffer, SkipSeparators(value), size);
}

}  // namespace vidsyn::profile
