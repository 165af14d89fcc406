// Decoding a CTA-861 extension block: byte 1 the revision, byte 2 the offset of the first
// detailed timing, bytes 4 up to that offset the data blocks (revision 3 and later), then
// 18-byte detailed timings up to a zero pixel clock or the block's end.
#include "display_standards/edid_extension.h"
#include "display_standards/text.h"
#include "display_standards/video_formats.h"

namespace display_standards {

namespace {

// Data block tags (bits 7-5 of a data block's first byte).
constexpr int kAudioBlock = 1, kVideoBlock = 2, kVendorBlock = 3, kSpeakerBlock = 4,
              kTransferBlock = 5, kExtendedBlock = 7;

// Extended tags (the first payload byte of tag 7) of blocks that hold no timing.
constexpr int kNoTimingExtended[] = {
    0x00,  // video capability
    0x01,  // vendor-specific video
    0x02,  // display device
    0x05,  // colorimetry
    0x06,  // HDR static metadata
    0x07,  // HDR dynamic metadata
    0x0D,  // video format preference: refers to formats listed elsewhere
    0x0F,  // YCbCr 4:2:0 capability map: refers to the video data block's formats
    0x11,  // vendor-specific audio
    0x12,  // room configuration
    0x13,  // speaker location
    0x20,  // InfoFrame
    0x78,  // HDMI Forum override
    0x79,  // HDMI Forum sink capability
};
constexpr int kYcbcr420VideoBlock = 0x0E;
// Extended tags of blocks with timings of kinds that are not read here.
constexpr int kOtherTimingExtended[] = {0x03, 0x22, 0x23, 0x2A};

constexpr std::uint8_t kHdmiOui[3] = {0x03, 0x0C, 0x00};  // 00-0C-03, least byte first

ExtensionTiming FromFormat(const KnownTiming& k, std::string source) {
    ExtensionTiming t;
    t.source = std::move(source);
    t.timing = ToTiming(k);
    t.frame_height = k.height;
    t.interlaced = k.interlaced;
    return t;
}

// A short video descriptor's byte: 1 to 127 and 193 to 253 name that code; 129 to 192 name
// codes 1 to 64 as the monitor's native format. 0, 128, 254 and 255 name none.
void ReadShortVideoDescriptor(std::uint8_t svd, const std::string& where, Edid& e) {
    int vic = svd;
    bool native = false;
    if (svd >= 129 && svd <= 192) vic = svd - 128, native = true;
    const KnownTiming* k = vic == 0 || vic == 128 || vic >= 254 ? nullptr : FindVideoFormat(vic);
    if (!k) {
        e.notes.push_back(Format("%s: video data block: code %d names no known video format",
                                 where.c_str(), vic));
        return;
    }
    ExtensionTiming t = FromFormat(*k, Format("CTA-861 VIC %d%s", vic, native ? " (native)" : ""));
    t.native = native;
    e.extension_timings.push_back(t);
}

// The HDMI block: after its OUI, the physical address (2 bytes), two bytes of flags and the
// clock, then a byte whose bit 5 says HDMI video fields follow; latency fields (bit 7: two
// bytes, bit 6: two more) come first. The video fields: a flags byte, then a byte whose bits
// 7-5 count the HDMI VICs that follow.
void ReadHdmiBlock(const std::uint8_t* p, std::size_t length, const std::string& where, Edid& e) {
    if (length < 8 || !(p[7] & 0x20)) return;
    std::size_t at = 8;
    if (p[7] & 0x80) at += 2;
    if ((p[7] & 0x80) && (p[7] & 0x40)) at += 2;
    if (at + 2 > length) return;
    const std::size_t count = p[at + 1] >> 5;
    at += 2;
    for (std::size_t i = 0; i < count && at + i < length; ++i) {
        const int hdmi_vic = p[at + i];
        const KnownTiming* k = FindHdmiVideoFormat(hdmi_vic);
        if (!k) {
            e.notes.push_back(Format("%s: HDMI block: HDMI VIC %d names no known video format",
                                     where.c_str(), hdmi_vic));
            continue;
        }
        e.extension_timings.push_back(FromFormat(*k, Format("HDMI VIC %d", hdmi_vic)));
    }
}

bool Listed(const int* first, const int* last, int value) {
    for (; first != last; ++first)
        if (*first == value) return true;
    return false;
}

void ReadExtendedBlock(const std::uint8_t* p, std::size_t length, const std::string& where,
                       Edid& e) {
    if (length == 0) {
        e.notes.push_back(where + ": an extended data block without its tag; not read");
        return;
    }
    const int tag = p[0];
    if (Listed(std::begin(kNoTimingExtended), std::end(kNoTimingExtended), tag)) return;
    if (tag == kYcbcr420VideoBlock) {
        for (std::size_t i = 1; i < length; ++i)
            e.notes.push_back(
                Format("%s: CTA-861 VIC %d is accepted only as YCbCr 4:2:0, which the card "
                       "does not send; left out",
                       where.c_str(), p[i] & 0x7F));
        return;
    }
    if (Listed(std::begin(kOtherTimingExtended), std::end(kOtherTimingExtended), tag)) {
        e.notes.push_back(
            Format("%s: extended data block 0x%02X holds timings of a kind not "
                   "read here; left out",
                   where.c_str(), tag));
        return;
    }
    e.notes.push_back(
        Format("%s: unknown extended data block 0x%02X; not read", where.c_str(), tag));
}

void ReadDataBlock(int tag, const std::uint8_t* p, std::size_t length, const std::string& where,
                   Edid& e) {
    switch (tag) {
        case kVideoBlock:
            for (std::size_t i = 0; i < length; ++i) ReadShortVideoDescriptor(p[i], where, e);
            break;
        case kVendorBlock:
            if (length >= 3 && p[0] == kHdmiOui[0] && p[1] == kHdmiOui[1] && p[2] == kHdmiOui[2])
                ReadHdmiBlock(p, length, where, e);
            break;
        case kExtendedBlock:
            ReadExtendedBlock(p, length, where, e);
            break;
        case kAudioBlock:
        case kSpeakerBlock:
        case kTransferBlock:
            break;
        default:
            e.notes.push_back(
                Format("%s: unknown data block tag %d; not read", where.c_str(), tag));
            break;
    }
}

int CtaDetailedCount(const Edid& e) {
    int count = 0;
    for (const ExtensionTiming& t : e.extension_timings)
        count += t.detailed && t.source.rfind("CTA-861 DTD", 0) == 0;
    return count;
}

}  // namespace

void ReadCtaDataBlocks(const std::uint8_t* p, std::size_t length, const std::string& where,
                       Edid& e) {
    std::size_t at = 0;
    while (at < length) {
        const int tag = p[at] >> 5;
        const std::size_t size = p[at] & 0x1F;
        if (at + 1 + size > length) {
            e.notes.push_back(
                Format("%s: a data block runs past the end of the data blocks; "
                       "the rest is not read",
                       where.c_str()));
            break;
        }
        ReadDataBlock(tag, p + at + 1, size, where, e);
        at += 1 + size;
    }
}

void ReadCtaBlock(const std::uint8_t* b, int index, Edid& e) {
    const std::string where = Format("block %d (CTA-861)", index);
    const std::size_t first_dtd = b[2];
    if (first_dtd == 0) return;  // neither data blocks nor detailed timings
    if (first_dtd < 4 || first_dtd > kEdidBlockSize - 1) {
        e.notes.push_back(Format("%s: its detailed timings would start at byte %zu; not read",
                                 where.c_str(), first_dtd));
        return;
    }
    if (b[1] >= 3) ReadCtaDataBlocks(b + 4, first_dtd - 4, where, e);
    int number = CtaDetailedCount(e);
    for (std::size_t at = first_dtd; at + kEdidDescriptorSize <= kEdidBlockSize - 1;
         at += kEdidDescriptorSize) {
        if (b[at] == 0 && b[at + 1] == 0) break;
        const DetailedTiming d = DecodeDetailedTiming(b + at, ++number);
        ExtensionTiming t;
        t.source = Format("CTA-861 DTD %d", number);
        t.timing = d.timing;
        t.frame_height = d.timing.v_disp * (d.interlaced ? 2 : 1);
        t.detailed = true;
        t.interlaced = d.interlaced;
        e.extension_timings.push_back(t);
    }
}

}  // namespace display_standards
