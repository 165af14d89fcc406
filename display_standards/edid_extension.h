// Decoding of the EDID's extension blocks, for edid_block.cpp: CTA-861 (tag 0x02) and
// DisplayID (tag 0x70, and a DisplayID structure read on its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "display_standards/edid.h"

namespace display_standards {

// The 18-byte detailed timing descriptor of the base block and the CTA-861 block.
DetailedTiming DecodeDetailedTiming(const std::uint8_t* d, int descriptor);

// The 128 bytes of CTA-861 block number `index` (1 for the first after the base block).
void ReadCtaBlock(const std::uint8_t* block, int index, Edid& edid);

// A run of CTA-861 data blocks (in a CTA-861 block, or in a DisplayID block that carries them).
void ReadCtaDataBlocks(const std::uint8_t* p, std::size_t length, const std::string& where,
                       Edid& edid);

// A DisplayID section at `section`, `size` bytes available to it. `where` names the block in
// notes ("block 2", "DisplayID section 1"). With `identity`, its product identification block
// fills manufacturer, product and names. Returns the section's whole length (header, data
// blocks and checksum), or 0 when its header does not fit in size.
std::size_t ReadDisplayIdSection(const std::uint8_t* section, std::size_t size,
                                 const std::string& where, bool identity, Edid& edid);

}  // namespace display_standards
