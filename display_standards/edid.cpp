// Decoding the base block of an EDID: bytes 8 to 17 identity, 18 and 19 the version, 24 the
// feature flags, 35 to 37 the established timings, 38 to 53 the standard timings, and four
// 18-byte descriptors from byte 54; then each extension block by its tag (byte 0).
#include "display_standards/edid.h"

#include "display_standards/edid_extension.h"
#include "display_standards/text.h"

namespace display_standards {

namespace {

constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

std::optional<std::string> CheckFrame(const std::vector<std::uint8_t>& b) {
    if (b.size() < kEdidBlockSize)
        return Format("the EDID is %zu bytes long; its base block needs 128", b.size());
    for (std::size_t i = 0; i < sizeof kHeader; ++i)
        if (b[i] != kHeader[i])
            return Format(
                "wrong header: byte %zu is 0x%02X; an EDID starts with the bytes "
                "00 FF FF FF FF FF FF 00",
                i, b[i]);
    unsigned sum = 0;
    for (std::size_t i = 0; i < kEdidBlockSize; ++i) sum += b[i];
    if (sum % 256 != 0)
        return Format(
            "wrong checksum: bytes 0 to 127 of the base block add up to 0x%02X "
            "modulo 256, not 0; the checksum at byte 127 is 0x%02X and would be "
            "0x%02X",
            sum % 256, b[127], (b[127] + 256 - sum % 256) % 256);
    return std::nullopt;
}

// Three letters of five bits each, 1 standing for A.
std::string Manufacturer(std::uint8_t high, std::uint8_t low) {
    const unsigned word = static_cast<unsigned>(high) << 8 | low;
    std::string letters;
    for (int shift : {10, 5, 0}) {
        const unsigned letter = (word >> shift) & 0x1F;
        letters += letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1) : '?';
    }
    return letters;
}

// The sync polarities from byte 17 of a detailed timing: bits 4-3 11 is separate digital
// sync with bit 2 the vertical and bit 1 the horizontal polarity (1 positive); 10 is digital
// composite sync, bit 1 its polarity for both; analog composite sync is negative-going.
void SyncPolarities(std::uint8_t flags, Timing& t) {
    switch ((flags >> 3) & 3) {
        case 3:
            t.h_negative = !(flags & 0x02);
            t.v_negative = !(flags & 0x04);
            break;
        case 2:
            t.h_negative = t.v_negative = !(flags & 0x02);
            break;
        default:
            t.h_negative = t.v_negative = true;
            break;
    }
}

}  // namespace

DetailedTiming DecodeDetailedTiming(const std::uint8_t* d, int descriptor) {
    DetailedTiming dt;
    dt.descriptor = descriptor;
    Timing& t = dt.timing;
    t.pixel_khz = (d[0] | d[1] << 8) * 10u;
    const int h_blank = d[3] | (d[4] & 0x0F) << 8, v_blank = d[6] | (d[7] & 0x0F) << 8;
    t.h_disp = d[2] | (d[4] & 0xF0) << 4;
    t.v_disp = d[5] | (d[7] & 0xF0) << 4;
    t.h_fp = d[8] | (d[11] & 0xC0) << 2;
    t.h_sync = d[9] | (d[11] & 0x30) << 4;
    t.v_fp = (d[10] >> 4) | (d[11] & 0x0C) << 2;
    t.v_sync = (d[10] & 0x0F) | (d[11] & 0x03) << 4;
    t.h_total = t.h_disp + h_blank;
    t.v_total = t.v_disp + v_blank;
    t.h_bp = h_blank - t.h_fp - t.h_sync;
    t.v_bp = v_blank - t.v_fp - t.v_sync;
    dt.interlaced = d[17] & 0x80;
    SyncPolarities(d[17], t);
    return dt;
}

namespace {

// Bytes 5 to 17 of a text descriptor up to its newline or NUL, trailing blanks cut. Bytes that
// are not printable ASCII (the 0xFF some monitors pad with) are dropped.
std::string DescriptorText(const std::uint8_t* d) {
    std::string text;
    for (std::size_t i = 5; i < kEdidDescriptorSize && d[i] != 0x0A && d[i] != 0x00; ++i)
        if (d[i] >= 0x20 && d[i] < 0x7F) text += static_cast<char>(d[i]);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Byte 4 holds the EDID 1.4 offsets: bits 1-0 10 add 255 to the maximum vertical rate, 11 to
// the minimum as well; bits 3-2 the same for the horizontal rates.
RangeLimits Range(const std::uint8_t* d, bool offsets) {
    RangeLimits r{d[5], d[6], d[7], d[8], d[9] * 10};
    if (!offsets) return r;
    r.cvt = d[10] == 0x04;
    const int v = d[4] & 3, h = (d[4] >> 2) & 3;
    if (v >= 2) r.v_max_hz += 255;
    if (v == 3) r.v_min_hz += 255;
    if (h >= 2) r.h_max_khz += 255;
    if (h == 3) r.h_min_khz += 255;
    return r;
}

constexpr std::uint8_t kCtaTag = 0x02;
constexpr std::uint8_t kDisplayIdTag = 0x70;
constexpr std::uint8_t kBlockMapTag = 0xF0;

bool ChecksumRight(const std::uint8_t* block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kEdidBlockSize; ++i) sum += block[i];
    return sum % 256 == 0;
}

void ReadExtension(const std::uint8_t* block, int index, Edid& e) {
    const std::string where = Format("block %d", index);
    if (!ChecksumRight(block)) {
        e.notes.push_back(
            Format("%s (tag 0x%02X): wrong checksum; not read", where.c_str(), block[0]));
        return;
    }
    switch (block[0]) {
        case kCtaTag:
            ReadCtaBlock(block, index, e);
            break;
        case kDisplayIdTag:
            // The section lies in bytes 1 to 126; byte 127 is the block's checksum.
            ReadDisplayIdSection(block + 1, kEdidBlockSize - 2, where + " (DisplayID)", false, e);
            break;
        case kBlockMapTag:  // lists the tags of the blocks that follow; nothing to learn
            break;
        default:
            e.notes.push_back(
                Format("%s: unknown extension tag 0x%02X; not read", where.c_str(), block[0]));
            break;
    }
}

// The first byte of a DisplayID section is its version: 1.x or 2.x.
bool DisplayIdStart(const std::uint8_t* b, std::size_t size) {
    return size >= 5 && (b[0] >> 4 == 1 || b[0] >> 4 == 2);
}

// A first section that does not fit, or does not add up, makes the bytes no DisplayID
// structure either: the header is wrong.
bool DisplayIdSectionSound(const std::vector<std::uint8_t>& b) {
    const std::size_t whole = 5 + static_cast<std::size_t>(b[1]);
    if (whole > b.size()) return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i < whole; ++i) sum += b[i];
    return sum % 256 == 0;
}

EdidReadResult ReadDisplayIdOnly(const std::vector<std::uint8_t>& b) {
    if (!DisplayIdSectionSound(b))
        return {std::nullopt,
                Format("wrong header: byte 0 is 0x%02X; an EDID starts with the bytes 00 FF FF "
                       "FF FF FF FF 00, a DisplayID structure with a section that adds up to 0",
                       b[0])};
    Edid e;
    std::size_t at = 0, data = 0;
    for (int n = 1; at < b.size() && DisplayIdStart(&b[at], b.size() - at); ++n) {
        const std::size_t length = ReadDisplayIdSection(
            &b[at], b.size() - at, Format("DisplayID section %d", n), n == 1, e);
        if (length == 0) break;
        data += b[at + 1];
        at += length;
        e.block_count = n;
    }
    // Sections of a header and a checksum alone say nothing of any monitor.
    if (data == 0)
        return {std::nullopt,
                Format("the DisplayID structure of %zu bytes holds no data block: no identity "
                       "and no timing of a monitor",
                       at)};
    if (e.manufacturer.empty()) e.manufacturer = "???";
    return {e, {}};
}

}  // namespace

// Two bytes of a standard timing: width / 8 - 31, then aspect ratio (bits 7-6) and refresh
// - 60 (bits 5-0). 01 01 (and 00 00) mark an unused slot.
std::optional<StandardTiming> DecodeStandardTiming(std::uint8_t first, std::uint8_t second,
                                                   bool aspect_16_10) {
    if (first == 0x00 || (first == 0x01 && second == 0x01)) return std::nullopt;
    StandardTiming s;
    s.width = (first + 31) * 8;
    switch (second >> 6) {
        case 0:
            s.height = aspect_16_10 ? s.width * 10 / 16 : s.width;
            break;
        case 1:
            s.height = s.width * 3 / 4;
            break;
        case 2:
            s.height = s.width * 4 / 5;
            break;
        default:
            s.height = s.width * 9 / 16;
            break;
    }
    s.refresh_hz = (second & 0x3F) + 60;
    return s;
}

EdidReadResult ReadEdid(const std::vector<std::uint8_t>& b) {
    if (!b.empty() && b[0] != kHeader[0] && DisplayIdStart(b.data(), b.size()))
        return ReadDisplayIdOnly(b);
    if (auto error = CheckFrame(b)) return {std::nullopt, *error};
    Edid e;
    e.manufacturer = Manufacturer(b[8], b[9]);
    e.product = static_cast<std::uint16_t>(b[10] | b[11] << 8);
    e.version = b[18];
    e.revision = b[19];
    e.preferred_timing = b[24] & 0x02;
    for (int i = 0; i < 17; ++i) e.established[i] = b[35 + i / 8] & (0x80 >> (i % 8));
    const bool aspect_16_10 = e.version > 1 || e.revision >= 3;
    for (std::size_t i = 38; i < 54; i += 2)
        if (auto s = DecodeStandardTiming(b[i], b[i + 1], aspect_16_10)) e.standard.push_back(*s);
    for (int n = 0; n < 4; ++n) {
        const std::uint8_t* d = &b[kEdidFirstDescriptor + n * kEdidDescriptorSize];
        if (d[0] || d[1])
            e.detailed.push_back(DecodeDetailedTiming(d, n + 1));
        else if (d[3] == kEdidNameTag)
            e.names.push_back(DescriptorText(d));
        else if (d[3] == kEdidRangeLimitsTag && !e.range)
            e.range = Range(d, e.version == 1 && e.revision >= 4);
    }
    const std::size_t blocks = b.size() / kEdidBlockSize;
    for (std::size_t n = 1; n < blocks && n < 256; ++n) {
        ReadExtension(&b[n * kEdidBlockSize], static_cast<int>(n), e);
        e.block_count = static_cast<int>(n + 1);
    }
    if (b.size() % kEdidBlockSize != 0)
        e.notes.push_back(
            Format("the last %zu bytes make no whole block; not read", b.size() % kEdidBlockSize));
    if (b[126] != e.block_count - 1)
        e.notes.push_back(Format("the base block announces %d extension blocks; %d follow it",
                                 b[126], e.block_count - 1));
    return {e, {}};
}

}  // namespace display_standards
