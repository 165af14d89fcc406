// Decoding a DisplayID section: byte 0 the version (0x1n or 0x2n), byte 1 the length of its
// data blocks, byte 2 the product type, byte 3 the extension count, the data blocks (tag,
// revision, payload length, payload) and a checksum byte that makes the section add up to 0.
#include "display_standards/edid_extension.h"
#include "display_standards/text.h"

namespace display_standards {

namespace {

constexpr std::size_t kSectionHeader = 4;
constexpr std::size_t kTimingSize = 20;

// Data block tags of version 1.x and 2.x.
constexpr int kProductIdV1 = 0x00, kTypeITimings = 0x03, kProductIdV2 = 0x20,
              kTypeViiTimings = 0x22;

// Tags of blocks that hold no timing.
constexpr int kNoTimingTags[] = {
    0x01, 0x02, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x12,  // 1.x
    0x21, 0x25, 0x26, 0x27, 0x28, 0x29,                                // 2.x
    0x7E, 0x7F,                                                        // vendor-specific
};
// Tags of blocks with timings of kinds not read here.
constexpr int kOtherTimingTags[] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x11, 0x13, 0x23, 0x24};
constexpr int kCtaDataBlocks = 0x81;

bool Listed(const int* first, const int* last, int value) {
    for (; first != last; ++first)
        if (*first == value) return true;
    return false;
}

int Word(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}

// A type I (clock in 10 kHz) or type VII (clock in kHz) detailed timing: 3 bytes clock - 1,
// flags (bit 4 interlaced), then active, blank, sync offset (bit 15: positive sync) and sync
// width, each less 1, horizontal then vertical.
ExtensionTiming DisplayIdTiming(const std::uint8_t* p, std::uint32_t clock_unit_khz,
                                std::string source) {
    ExtensionTiming t;
    t.source = std::move(source);
    t.detailed = true;
    Timing& x = t.timing;
    x.pixel_khz = (static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) + 1) * clock_unit_khz;
    const bool interlaced = p[3] & 0x10;
    x.h_disp = Word(p + 4) + 1;
    const int h_blank = Word(p + 6) + 1;
    x.h_fp = (Word(p + 8) & 0x7FFF) + 1;
    x.h_negative = !(p[9] & 0x80);
    x.h_sync = Word(p + 10) + 1;
    x.v_disp = Word(p + 12) + 1;
    const int v_blank = Word(p + 14) + 1;
    x.v_fp = (Word(p + 16) & 0x7FFF) + 1;
    x.v_negative = !(p[17] & 0x80);
    x.v_sync = Word(p + 18) + 1;
    x.h_bp = h_blank - x.h_fp - x.h_sync;
    x.v_bp = v_blank - x.v_fp - x.v_sync;
    x.h_total = x.h_disp + h_blank;
    x.v_total = x.v_disp + v_blank;
    t.frame_height = x.v_disp;
    if (p[3] & 0x80) t.source += " (preferred)";
    t.interlaced = interlaced;
    return t;
}

void ReadTimings(const std::uint8_t* p, std::size_t length, std::size_t size,
                 std::uint32_t clock_unit_khz, const char* kind, const std::string& where,
                 Edid& e) {
    if (length % size != 0)
        e.notes.push_back(
            Format("%s: %s timing block of %zu bytes; its last %zu bytes are not "
                   "read",
                   where.c_str(), kind, length, length % size));
    for (std::size_t at = 0; at + size <= length; at += size)
        e.extension_timings.push_back(
            DisplayIdTiming(p + at, clock_unit_khz, Format("DisplayID type %s", kind)));
}

// Vendor (three letters in 1.x, an OUI in 2.x), product code, serial, week, year, the name's
// length and the name.
void ReadProductId(const std::uint8_t* p, std::size_t length, bool v2, Edid& e) {
    if (length < 12) return;
    e.manufacturer = v2 ? Format("%02X%02X%02X", p[0], p[1], p[2])
                        : std::string(reinterpret_cast<const char*>(p), 3);
    for (char& c : e.manufacturer)
        if (c < 0x20 || c >= 0x7F) c = '?';
    e.product = static_cast<std::uint16_t>(Word(p + 3));
    std::string name;
    for (std::size_t i = 12; i < length && i < 12u + p[11]; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7F) name += static_cast<char>(p[i]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    e.names.push_back(name);
}

bool AllZero(const std::uint8_t* p, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

std::size_t ReadDisplayIdSection(const std::uint8_t* s, std::size_t size, const std::string& where,
                                 bool identity, Edid& e) {
    if (size < kSectionHeader + 1) return 0;
    const std::size_t length = s[1];
    const std::size_t whole = kSectionHeader + length + 1;
    if (whole > size) {
        e.notes.push_back(Format("%s: a section of %zu bytes does not fit in %zu; not read",
                                 where.c_str(), whole, size));
        return 0;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < whole; ++i) sum += s[i];
    if (sum % 256 != 0) {
        e.notes.push_back(where + ": wrong section checksum; not read");
        return whole;
    }
    const std::uint8_t* p = s + kSectionHeader;
    std::size_t at = 0;
    while (at + 3 <= length && !AllZero(p + at, length - at)) {
        const int tag = p[at];
        const std::size_t payload = p[at + 2];
        if (at + 3 + payload > length) {
            e.notes.push_back(Format("%s: data block 0x%02X runs past the section; not read",
                                     where.c_str(), tag));
            break;
        }
        const std::uint8_t* q = p + at + 3;
        if (tag == kTypeITimings)
            ReadTimings(q, payload, kTimingSize, 10, "I", where, e);
        else if (tag == kTypeViiTimings)
            ReadTimings(q, payload, kTimingSize + ((p[at + 1] >> 4) & 7), 1, "VII", where, e);
        else if (tag == kCtaDataBlocks)
            ReadCtaDataBlocks(q, payload, where, e);
        else if (tag == kProductIdV1 || tag == kProductIdV2) {
            if (identity) ReadProductId(q, payload, tag == kProductIdV2, e);
        } else if (Listed(std::begin(kOtherTimingTags), std::end(kOtherTimingTags), tag))
            e.notes.push_back(
                Format("%s: data block 0x%02X holds timings of a kind not read "
                       "here; left out",
                       where.c_str(), tag));
        else if (!Listed(std::begin(kNoTimingTags), std::end(kNoTimingTags), tag))
            e.notes.push_back(
                Format("%s: unknown data block 0x%02X; not read", where.c_str(), tag));
        at += 3 + payload;
    }
    return whole;
}

}  // namespace display_standards
