// Rebuilding the display timing from the CRT controller registers: an independent inverse of
// the library's register computation, used by the tests as their oracle, by the retrace
// model and by the tool to show what the registers encode.
//
// Horizontal fields are in character clocks and, assuming 8-pixel characters, in pixels;
// vertical fields are in lines (doubled when CR17 bit 2 clocks the line counter every second
// line). Fields split across registers are put back together as follows:
//   horizontal total    CR00 + CR5D bit 0 -> bit 8, plus 5
//   display end         CR01 + CR5D bit 1 -> bit 8, plus 1
//   blank start         CR02 + CR5D bit 2 -> bit 8
//   retrace start       CR04 + CR5D bit 4 -> bit 8
//   retrace end         the first character after the start whose bits 0-4 equal CR05 bits
//                       0-4; CR5D bit 5 makes the retrace 32 characters longer
//   vertical total      CR06 + CR07 bit 0 -> bit 8, CR07 bit 5 -> bit 9, CR5E bit 0 -> bit 10,
//                       plus 2
//   display end         CR12 + CR07 bit 1 -> 8, CR07 bit 6 -> 9, CR5E bit 1 -> 10, plus 1
//   blank start         CR15 + CR07 bit 3 -> 8, CR09 bit 5 -> 9, CR5E bit 2 -> 10
//   retrace start       CR10 + CR07 bit 2 -> 8, CR07 bit 7 -> 9, CR5E bit 4 -> 10
//   retrace end         the first line after the start whose bits 0-3 equal CR11 bits 0-3
#pragma once

#include <string>

#include "simpc/card_registers.h"

namespace simpc {

struct CrtcTiming {
    int h_total_chars = 0;
    int h_display_chars = 0;
    int h_blank_start_chars = 0;
    int h_retrace_start_chars = 0;
    int h_retrace_end_chars = 0;
    int v_total = 0;
    int v_display = 0;
    int v_blank_start = 0;
    int v_retrace_start = 0;
    int v_retrace_end = 0;

    int h_total_px() const { return h_total_chars * 8; }
    int h_display_px() const { return h_display_chars * 8; }
    int h_retrace_start_px() const { return h_retrace_start_chars * 8; }
    int h_retrace_end_px() const { return h_retrace_end_chars * 8; }

    // "CR00..CR18 encode 800 x 525 total, 640 x 480 shown, h retrace 656-752, v retrace
    // 490-492"
    std::string Describe() const;
};

CrtcTiming DecodeCrtcTiming(const CardRegisters& card);

}  // namespace simpc
