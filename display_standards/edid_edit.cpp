// EDID byte operations: descriptors of the base block, the detailed timings and video data
// block of CTA-861 blocks, whole extension blocks.
#include "display_standards/edid_edit.h"

#include <algorithm>
#include <cmath>

#include "display_standards/edid.h"
#include "display_standards/edid_extension.h"
#include "display_standards/edid_writer.h"
#include "display_standards/known_timings.h"
#include "display_standards/text.h"
#include "display_standards/timing_formulas.h"
#include "display_standards/video_formats.h"

namespace display_standards {

namespace {

constexpr std::size_t kDescriptorCount = 4;
constexpr std::size_t kNameLength = 13;
constexpr std::uint8_t kDummyTag = 0x10;
constexpr std::uint8_t kCtaTag = 0x02;
constexpr std::size_t kStandardTimings = 38;  // eight two-byte codes, 01 01 unused
constexpr std::size_t kEstablishedTimings = 35;
constexpr std::uint8_t kVideoDataBlock = 2;

std::size_t BlockCount(const EdidBytes& edid) {
    return edid.size() / kEdidBlockSize;
}

std::uint8_t* Descriptor(EdidBytes& edid, std::size_t i) {
    return edid.data() + kEdidFirstDescriptor + i * kEdidDescriptorSize;
}

bool IsDetailed(const std::uint8_t* d) {
    return d[0] != 0 || d[1] != 0;
}

// A display descriptor of that tag in the base block, or null.
std::uint8_t* FindDisplayDescriptor(EdidBytes& edid, std::uint8_t tag) {
    for (std::size_t i = 0; i < kDescriptorCount; ++i) {
        std::uint8_t* d = Descriptor(edid, i);
        if (!IsDetailed(d) && d[3] == tag) return d;
    }
    return nullptr;
}

// A display descriptor with the tag and the rest of it cleared.
void StartDisplayDescriptor(std::uint8_t* d, std::uint8_t tag) {
    std::fill(d, d + kEdidDescriptorSize, 0);
    d[3] = tag;
}

bool IsBaseEdid(const EdidBytes& edid) {
    static const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return edid.size() >= kEdidBlockSize && std::equal(header, header + 8, edid.begin());
}

// The refresh in whole Hz as a user names it.
int WholeHz(const Timing& t) {
    return static_cast<int>(std::lround(RefreshMillihertz(t) / 1000.0));
}

bool Matches(const Timing& t, int frame_height, int width, int height, std::optional<int> hz) {
    return t.h_disp == width && frame_height == height && (!hz || WholeHz(t) == *hz);
}

// A CTA-861 block's data block collection: bytes 4 up to the first detailed timing.
struct CtaLayout {
    std::uint8_t* block;
    std::size_t dtd_start;  // byte 2; 0 or 4 when the block has no data blocks
};

std::optional<CtaLayout> Cta(EdidBytes& edid, std::size_t n) {
    std::uint8_t* c = edid.data() + n * kEdidBlockSize;
    if (c[0] != kCtaTag) return std::nullopt;
    std::size_t d = c[2];
    if (d != 0 && (d < 4 || d > kEdidBlockSize - 1)) return std::nullopt;
    return CtaLayout{c, d == 0 ? 4 : d};
}

// Where the detailed timings of a CTA-861 block end: the first one of clock 0, or the last
// whole descriptor before the checksum.
std::size_t CtaDtdEnd(const CtaLayout& cta) {
    std::size_t at = cta.dtd_start;
    while (at + kEdidDescriptorSize <= kEdidBlockSize - 1 && IsDetailed(cta.block + at))
        at += kEdidDescriptorSize;
    return at;
}

// The detailed timing a descriptor holds, with the height of a whole picture.
std::pair<Timing, int> DescriptorTiming(const std::uint8_t* d) {
    const DetailedTiming dt = DecodeDetailedTiming(d, 0);
    return {dt.timing, dt.timing.v_disp * (dt.interlaced ? 2 : 1)};
}

// The video format with exactly the timing's values, or 0.
int MatchingVic(const Timing& t) {
    for (const KnownTiming& k : VideoFormats()) {
        if (k.interlaced) continue;
        const Timing f = ToTiming(k);
        if (f.h_disp == t.h_disp && f.v_disp == t.v_disp && f.h_total == t.h_total &&
            f.v_total == t.v_total && f.h_fp == t.h_fp && f.h_sync == t.h_sync &&
            f.v_fp == t.v_fp && f.v_sync == t.v_sync && f.pixel_khz == t.pixel_khz)
            for (int vic = 1; vic < 256; ++vic)
                if (FindVideoFormat(vic) == &k) return vic;
    }
    return 0;
}

// Appends a CTA-861 block (revision 3) with a video capability data block (RGB quantization
// selectable) and no timings; a display with that block must list 640 x 480 at 60 Hz, so the
// established timing is set. Returns what it did, for the caller to tell.
std::string AppendCtaBlock(EdidBytes& edid) {
    const std::size_t at = edid.size();
    edid.resize(at + kEdidBlockSize, 0);
    std::uint8_t* c = edid.data() + at;
    c[0] = kCtaTag;
    c[1] = 3;
    c[2] = 7;
    c[3] = 0x80;        // underscanned, as the video capability block says of IT formats
    c[4] = 7 << 5 | 2;  // extended tag, two bytes
    c[5] = 0x00;        // video capability
    c[6] = 0x40 | 0x08 | 0x02;
    edid[126] = static_cast<std::uint8_t>(BlockCount(edid) - 1);
    const bool listed = edid[kEstablishedTimings] & 0x20;
    edid[kEstablishedTimings] |= 0x20;
    return Format(" (a CTA-861 block added as block %zu%s)", BlockCount(edid) - 1,
                  listed ? "" : ", and the established timing 640x480 at 60 Hz it requires");
}

// Inserts a VIC into the first video data block of a CTA-861 block (one made when it has
// none), moving the rest of the block up by a byte or two; false when the block has no room.
bool InsertVic(CtaLayout cta, int vic) {
    std::uint8_t* c = cta.block;
    const std::size_t end = CtaDtdEnd(cta);
    std::size_t vdb = 0;
    for (std::size_t at = 4; at < cta.dtd_start; at += 1 + (c[at] & 0x1F))
        if (c[at] >> 5 == kVideoDataBlock) {
            vdb = at;
            break;
        }
    const std::size_t grow = vdb ? 1 : 2;
    if (end + grow > kEdidBlockSize - 1) return false;
    const std::size_t insert = vdb ? vdb + 1 + (c[vdb] & 0x1F) : cta.dtd_start;
    if (vdb && (c[vdb] & 0x1F) == 0x1F) return false;
    std::copy_backward(c + insert, c + end, c + end + grow);
    if (vdb) {
        c[insert] = static_cast<std::uint8_t>(vic);
        c[vdb] = static_cast<std::uint8_t>(c[vdb] + 1);
    } else {
        c[insert] = kVideoDataBlock << 5 | 1;
        c[insert + 1] = static_cast<std::uint8_t>(vic);
    }
    c[2] = static_cast<std::uint8_t>(cta.dtd_start + grow);
    return true;
}

}  // namespace

void SealEdidBlocks(EdidBytes& edid) {
    for (std::size_t n = 0; n < BlockCount(edid); ++n) {
        std::uint8_t* b = edid.data() + n * kEdidBlockSize;
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < kEdidBlockSize; ++i) sum += b[i];
        b[kEdidBlockSize - 1] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    }
}

bool SetEdidName(EdidBytes& edid, const std::string& name, std::string& error) {
    if (!IsBaseEdid(edid)) {
        error = "the EDID has no base block";
        return false;
    }
    if (name.size() > kNameLength ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        error = "a monitor name is 1 to 13 printable ASCII characters: \"" + name + "\"";
        return false;
    }
    std::uint8_t* d = FindDisplayDescriptor(edid, kEdidNameTag);
    if (!d) d = FindDisplayDescriptor(edid, kDummyTag);
    if (!d) {
        error = "the base block has no name descriptor and no free descriptor for one";
        return false;
    }
    StartDisplayDescriptor(d, kEdidNameTag);
    std::size_t i = 0;
    for (; i < name.size(); ++i) d[5 + i] = static_cast<std::uint8_t>(name[i]);
    if (i < kNameLength) d[5 + i++] = 0x0A;
    for (; i < kNameLength; ++i) d[5 + i] = 0x20;
    SealEdidBlocks(edid);
    return true;
}

bool SetEdidRanges(EdidBytes& edid, const EdidRanges& r, std::string& error) {
    if (!IsBaseEdid(edid)) {
        error = "the EDID has no base block";
        return false;
    }
    const bool v14 = edid[18] == 1 && edid[19] >= 4;
    const int most = v14 ? 510 : 255;
    if (r.h_min_khz < 1 || r.h_min_khz > r.h_max_khz || r.h_max_khz > most || r.v_min_hz < 1 ||
        r.v_min_hz > r.v_max_hz || r.v_max_hz > most || r.max_clock_mhz < 0 ||
        r.max_clock_mhz > 2550) {
        error = Format(
            "range limits are 1 to %d kHz and Hz, the low end first, and a pixel "
            "clock up to 2550 MHz",
            most);
        return false;
    }
    std::uint8_t* d = FindDisplayDescriptor(edid, kEdidRangeLimitsTag);
    if (!d) {
        d = FindDisplayDescriptor(edid, kDummyTag);
        if (!d) {
            error = "the base block has no range limits and no free descriptor for them";
            return false;
        }
        StartDisplayDescriptor(d, kEdidRangeLimitsTag);
        d[10] = 0x01;  // range limits only
        d[11] = 0x0A;
        std::fill(d + 12, d + 18, 0x20);
    }
    auto rate = [](int value, bool& offset) {
        offset = value > 255;
        return static_cast<std::uint8_t>(offset ? value - 255 : value);
    };
    bool vmin, vmax, hmin, hmax;
    d[5] = rate(r.v_min_hz, vmin);
    d[6] = rate(r.v_max_hz, vmax);
    d[7] = rate(r.h_min_khz, hmin);
    d[8] = rate(r.h_max_khz, hmax);
    // An offset for the minimum is only written with the one for the maximum.
    d[4] = static_cast<std::uint8_t>((vmax ? 2 : 0) | (vmin ? 1 : 0) | (hmax ? 8 : 0) |
                                     (hmin ? 4 : 0));
    if (r.max_clock_mhz > 0) d[9] = static_cast<std::uint8_t>((r.max_clock_mhz + 9) / 10);
    SealEdidBlocks(edid);
    return true;
}

// A new detailed timing in a cleared descriptor, with the image size of the base block's first
// detailed timing: a timing without one contradicts the display size the EDID gives.
void WriteNewDetailedTiming(const EdidBytes& edid, const Timing& t, std::uint8_t* d) {
    std::fill(d, d + kEdidDescriptorSize, 0);
    WriteDetailedTiming(t, d);
    const std::uint8_t* first = edid.data() + kEdidFirstDescriptor;
    if (IsDetailed(first) && first != d) std::copy(first + 12, first + 15, d + 12);
}

bool AddEdidTiming(EdidBytes& edid, const Timing& t, std::string& where, std::string& error) {
    if (!IsBaseEdid(edid)) {
        error = "the EDID has no base block";
        return false;
    }
    const std::string fault = DescriptorFault(t);
    if (!fault.empty()) {
        // Too big for a descriptor: a CTA-861 video format of the same values, when one is.
        const int vic = MatchingVic(t);
        if (vic == 0) {
            error = "the timing has " + fault + " and is no CTA-861 video format";
            return false;
        }
        std::string added;
        if (BlockCount(edid) == 1) added = AppendCtaBlock(edid);
        for (std::size_t n = 1; n < BlockCount(edid); ++n)
            if (const auto cta = Cta(edid, n); cta && InsertVic(*cta, vic)) {
                where = Format("block %zu, VIC %d", n, vic) + added;
                SealEdidBlocks(edid);
                return true;
            }
        error = Format("no CTA-861 block has room for VIC %d", vic);
        return false;
    }
    // A base block's DTDs come before its display descriptors: a dummy descriptor right after
    // the last DTD takes it, the display descriptors in between moving down one place.
    std::size_t dtds = 0;
    while (dtds < kDescriptorCount && IsDetailed(Descriptor(edid, dtds))) ++dtds;
    for (std::size_t i = dtds; i < kDescriptorCount; ++i) {
        std::uint8_t* d = Descriptor(edid, i);
        if (IsDetailed(d) || d[3] != kDummyTag) continue;
        std::copy_backward(Descriptor(edid, dtds), d, d + kEdidDescriptorSize);
        WriteNewDetailedTiming(edid, t, Descriptor(edid, dtds));
        where = Format("detailed timing %zu", dtds + 1);
        SealEdidBlocks(edid);
        return true;
    }
    std::string added;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t n = 1; n < BlockCount(edid); ++n) {
            const auto cta = Cta(edid, n);
            if (!cta) continue;
            const std::size_t end = CtaDtdEnd(*cta);
            if (end + kEdidDescriptorSize > kEdidBlockSize - 1) continue;
            WriteNewDetailedTiming(edid, t, cta->block + end);
            if (cta->block[2] == 0) cta->block[2] = 4;
            where = Format("block %zu, detailed timing %zu", n,
                           (end - cta->dtd_start) / kEdidDescriptorSize + 1) +
                    added;
            SealEdidBlocks(edid);
            return true;
        }
        if (pass == 0 && BlockCount(edid) == 1)
            added = AppendCtaBlock(edid);
        else
            break;
    }
    error = "the EDID has no free descriptor and no CTA-861 block with room left";
    return false;
}

std::vector<std::string> RemoveEdidTimings(EdidBytes& edid, int width, int height,
                                           std::optional<int> hz) {
    std::vector<std::string> removed;
    if (!IsBaseEdid(edid)) return removed;
    // Base block: the DTDs kept move up in order, dummies fill the places left.
    std::vector<std::array<std::uint8_t, kEdidDescriptorSize>> kept, displays;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kDescriptorCount; ++i) {
        const std::uint8_t* d = Descriptor(edid, i);
        std::array<std::uint8_t, kEdidDescriptorSize> copy;
        std::copy(d, d + kEdidDescriptorSize, copy.begin());
        if (!IsDetailed(d)) {
            displays.push_back(copy);
            continue;
        }
        const auto [t, frame] = DescriptorTiming(d);
        if (Matches(t, frame, width, height, hz)) {
            removed.push_back(Format("detailed timing %zu", i + 1));
            ++count;
        } else {
            kept.push_back(copy);
        }
    }
    if (count > 0) {
        std::size_t i = 0;
        for (const auto& d : kept) std::copy(d.begin(), d.end(), Descriptor(edid, i++));
        for (const auto& d : displays) std::copy(d.begin(), d.end(), Descriptor(edid, i++));
        for (; i < kDescriptorCount; ++i) StartDisplayDescriptor(Descriptor(edid, i), kDummyTag);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        std::uint8_t* code = edid.data() + kStandardTimings + 2 * i;
        const auto s = DecodeStandardTiming(code[0], code[1], edid[18] > 1 || edid[19] >= 3);
        if (s && s->width == width && s->height == height && (!hz || s->refresh_hz == *hz)) {
            code[0] = code[1] = 0x01;
            removed.push_back(Format("standard timing %zu", i + 1));
        }
    }
    for (int i = 0; i < kEstablishedTimingCount; ++i) {
        const KnownTiming& k = EstablishedTiming(i);
        std::uint8_t& byte = edid[kEstablishedTimings + static_cast<std::size_t>(i / 8)];
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i % 8));
        if ((byte & bit) && k.width == width && k.height == height &&
            (!hz || k.refresh_hz == *hz)) {
            byte = static_cast<std::uint8_t>(byte & ~bit);
            removed.push_back(
                Format("established timing %dx%d at %d Hz", k.width, k.height, k.refresh_hz));
        }
    }
    for (std::size_t n = 1; n < BlockCount(edid); ++n) {
        const auto cta = Cta(edid, n);
        if (!cta) continue;
        std::uint8_t* c = cta->block;
        // The VICs of its video data blocks, each taken out and the rest of the block moved
        // down a byte.
        for (std::size_t at = 4; at < c[2] && at < kEdidBlockSize - 1;) {
            const std::size_t length = c[at] & 0x1F;
            if (c[at] >> 5 != kVideoDataBlock) {
                at += 1 + length;
                continue;
            }
            std::size_t i = at + 1;
            while (i < at + 1 + (c[at] & 0x1F)) {
                const int code = c[i] >= 129 && c[i] <= 192 ? c[i] & 0x7F : c[i];
                const KnownTiming* k = FindVideoFormat(code);
                const int frame = k ? k->height : 0;
                if (k && Matches(ToTiming(*k), frame, width, height, hz)) {
                    std::copy(c + i + 1, c + kEdidBlockSize - 1, c + i);
                    c[kEdidBlockSize - 2] = 0;
                    c[at] = static_cast<std::uint8_t>(c[at] - 1);
                    c[2] = static_cast<std::uint8_t>(c[2] - 1);
                    removed.push_back(Format("block %zu, VIC %d", n, code));
                } else {
                    ++i;
                }
            }
            at += 1 + (c[at] & 0x1F);
        }
        const auto layout = Cta(edid, n);
        if (!layout || layout->block[2] == 0) continue;
        std::size_t at = layout->dtd_start;
        int number = 1;
        while (at + kEdidDescriptorSize <= kEdidBlockSize - 1 && IsDetailed(c + at)) {
            const auto [t, frame] = DescriptorTiming(c + at);
            if (Matches(t, frame, width, height, hz)) {
                std::copy(c + at + kEdidDescriptorSize, c + kEdidBlockSize - 1, c + at);
                std::fill(c + kEdidBlockSize - 1 - kEdidDescriptorSize, c + kEdidBlockSize - 1, 0);
                removed.push_back(Format("block %zu, detailed timing %d", n, number));
            } else {
                at += kEdidDescriptorSize;
            }
            ++number;
        }
    }
    if (!removed.empty()) SealEdidBlocks(edid);
    return removed;
}

bool DropEdidBlock(EdidBytes& edid, int n, std::string& error) {
    const std::size_t count = BlockCount(edid);
    if (!IsBaseEdid(edid) || n < 1 || static_cast<std::size_t>(n) >= count) {
        error = Format("the EDID has %zu extension block%s: no block %d", count ? count - 1 : 0,
                       count == 2 ? "" : "s", n);
        return false;
    }
    const auto at = edid.begin() + static_cast<long>(static_cast<std::size_t>(n) * kEdidBlockSize);
    edid.erase(at, at + kEdidBlockSize);
    edid[126] = static_cast<std::uint8_t>(BlockCount(edid) - 1);
    SealEdidBlocks(edid);
    return true;
}

ListedTimingSpan SpanOfListedTimings(const EdidBytes& edid) {
    ListedTimingSpan span;
    const EdidReadResult read = ReadEdid(edid);
    if (!read.edid) return span;
    const Edid& e = *read.edid;
    // An interlaced timing counts at its field rate, as monitors state ranges: a field has
    // half the picture's lines (per_field: v_disp already is that half) and its blanking, plus
    // the half line interlacing adds.
    auto count = [&span](const Timing& t, bool interlaced = false, bool per_field = false) {
        const std::uint32_t h = LineFrequencyHz(t);
        std::uint32_t v = RefreshMillihertz(t);
        if (interlaced && h > 0) {
            const long field_lines = t.v_total - (per_field ? 0 : t.v_disp / 2);
            v = field_lines > 0 ? static_cast<std::uint32_t>((2000ull * h + field_lines) /
                                                             (2 * field_lines + 1))
                                : 0;
        }
        if (h == 0 || v == 0) return;
        if (!span.any) {
            span = {true, h, h, v, v, t.pixel_khz};
            return;
        }
        span.h_min_hz = std::min(span.h_min_hz, h);
        span.h_max_hz = std::max(span.h_max_hz, h);
        span.v_min_mhz = std::min(span.v_min_mhz, v);
        span.v_max_mhz = std::max(span.v_max_mhz, v);
        span.max_pixel_khz = std::max(span.max_pixel_khz, t.pixel_khz);
    };
    for (const DetailedTiming& d : e.detailed) count(d.timing, d.interlaced, true);
    const TimingMethod method = e.range && e.range->cvt ? TimingMethod::kCvt : TimingMethod::kGtf;
    for (const StandardTiming& s : e.standard) {
        if (const KnownTiming* dmt = FindDmtTiming(s.width, s.height, s.refresh_hz))
            count(ToTiming(*dmt));
        else if (const auto t = GenerateTiming(s.width, s.height, s.refresh_hz, method))
            count(*t);
    }
    for (int i = 0; i < kEstablishedTimingCount; ++i)
        if (e.established[i])
            count(ToTiming(EstablishedTiming(i)), EstablishedTiming(i).interlaced, false);
    for (const ExtensionTiming& t : e.extension_timings) count(t.timing, t.interlaced, t.detailed);
    return span;
}

void CoverListedTimings(EdidBytes& edid, std::vector<std::string>& notes) {
    const EdidReadResult read = ReadEdid(edid);
    if (!read.edid || !read.edid->range) return;
    const ListedTimingSpan span = SpanOfListedTimings(edid);
    if (!span.any) return;
    const RangeLimits& old = *read.edid->range;
    EdidRanges r{old.h_min_khz, old.h_max_khz, old.v_min_hz, old.v_max_hz, old.max_clock_mhz};
    // Whole kHz and Hz, as the descriptor holds them: a timing within half a unit of an end
    // counts as inside it.
    auto whole = [](std::uint32_t thousandths) {
        return static_cast<int>((thousandths + 500) / 1000);
    };
    r.h_min_khz = std::min(r.h_min_khz, whole(span.h_min_hz));
    r.h_max_khz = std::max(r.h_max_khz, whole(span.h_max_hz));
    r.v_min_hz = std::min(r.v_min_hz, whole(span.v_min_mhz));
    r.v_max_hz = std::max(r.v_max_hz, whole(span.v_max_mhz));
    const int clock = static_cast<int>((span.max_pixel_khz + 9999) / 10000 * 10);
    const bool clock_short = old.max_clock_mhz < clock;
    if (clock_short) r.max_clock_mhz = clock;
    const bool widened = r.h_min_khz != old.h_min_khz || r.h_max_khz != old.h_max_khz ||
                         r.v_min_hz != old.v_min_hz || r.v_max_hz != old.v_max_hz;
    if (!widened && !clock_short) return;
    const bool v14 = edid[18] == 1 && edid[19] >= 4;
    const int most = v14 ? 510 : 255;
    r.h_max_khz = std::min(r.h_max_khz, most);
    r.v_max_hz = std::min(r.v_max_hz, most);
    r.h_min_khz = std::max(r.h_min_khz, 1);
    r.v_min_hz = std::max(r.v_min_hz, 1);
    std::string error;
    if (!SetEdidRanges(edid, r, error)) return;
    if (widened)
        notes.push_back(
            Format("the range limits %d-%d kHz, %d-%d Hz do not cover every timing "
                   "the EDID lists: written as %d-%d kHz, %d-%d Hz",
                   old.h_min_khz, old.h_max_khz, old.v_min_hz, old.v_max_hz, r.h_min_khz,
                   r.h_max_khz, r.v_min_hz, r.v_max_hz));
    if (clock_short)
        notes.push_back(
            Format("the range limits' maximum pixel clock %d MHz is below the "
                   "fastest timing's: written as %d MHz",
                   old.max_clock_mhz, r.max_clock_mhz));
}

}  // namespace display_standards
