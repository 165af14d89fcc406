/* Public interface of the VIDSYN display-timing library, for display drivers and control
 * applets written in C or C++.
 *
 * Two entries are exported:
 *   VIDSYN (code, argument, data)        the display driver's services
 *   VSC (window, function, parameter, data)  the control applet's functions
 *
 * Every caller record below is a packed little-endian structure of 16- and 32-bit fields whose
 * size is checked against the record's documented byte size.
 *
 * Pointers. On 16-bit Windows the data arguments are far pointers (segment:offset, 32 bits).
 * In a 32- or 64-bit build they are native pointers:
 *   - VIDSYN's data argument is a native pointer to the caller's record, or null.
 *   - VSC's data argument is a native pointer for every function but SetNotify (function 9),
 *     which takes a plain 32-bit number (message number in the low word, selector word in the
 *     high word). The caller passes that number cast to a pointer,
 *     (void*)(uintptr_t)value; the library reads it back as (uint32_t)(uintptr_t)data.
 *   - ZoomRequest starts with a native pointer to the ModeRequest buffer, so its size is
 *     4 + 4 bytes in a 16- or 32-bit build and 8 + 4 bytes in a 64-bit build; the state and
 *     magnification words follow the pointer directly, without padding.
 */
#ifndef VIDSYN_PUBLIC_H
#define VIDSYN_PUBLIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The vendor signature "VSYN": reported by GetInfo and answered by the card's video BIOS to
 * interrupt 10h function 4F80h (AX = first word, DX = second word). */
#define VIDSYN_SIGNATURE_LOW 0x5356u  /* 'V', 'S' */
#define VIDSYN_SIGNATURE_HIGH 0x4E59u /* 'Y', 'N' */

/* Driver service codes (VIDSYN). */
enum {
    VIDSYN_GET_LAST_SERVICE = 0,
    VIDSYN_ENABLE = 1,
    VIDSYN_SET_RESOURCES = 2,
    VIDSYN_RESERVE_MEMORY = 3,
    VIDSYN_GET_INFO = 4,
    VIDSYN_FIND_MODE = 5,
    VIDSYN_SET_MODE = 6,
    VIDSYN_LEAVE_MODE = 7,
    VIDSYN_RESTORE_MODE = 8,
    VIDSYN_SET_POWER_STATE = 11,
    VIDSYN_ZOOM = 0x1000,
    VIDSYN_SELECT_OUTPUT = 0x1001,
    VIDSYN_GET_MODE_NAME = 0x1002
};

/* The flags word of VIDSYN_ZOOM and VIDSYN_SELECT_OUTPUT. */
enum {
    VIDSYN_ZOOM_ON = 0x0001,               /* zoom on; without it, off */
    VIDSYN_ZOOM_QUERY_STATE = 0x0100,      /* answer the zoom state, change nothing */
    VIDSYN_ZOOM_QUERY_CAPABILITY = 0x4000, /* answer whether zoom exists, change nothing */
    VIDSYN_OUTPUT_TV = 0x0001,             /* the TV output; without it, the monitor */
    VIDSYN_OUTPUT_QUERY = 0x0100,          /* answer the active output, change nothing */
    VIDSYN_REPORT_ONLY = 0x8000            /* describe the change in the record, make none */
};

/* Control applet function numbers (VSC); the other numbers up to 25 answer -1. */
enum {
    VSC_QUERY_FUNCTION = 0,
    VSC_GET_LIBRARY_VERSION = 1,
    VSC_GET_STATUS_TEXT = 2,
    VSC_GET_CARD_INFO = 6,
    VSC_GET_MODE_INFO = 7,
    VSC_SET_NOTIFY = 9,
    VSC_FUNCTION_10 = 10, /* answers -1 */
    VSC_LIST_RESOLUTIONS = 11,
    VSC_FUNCTION_12 = 12, /* answers 65535 */
    VSC_LIST_DEPTHS = 13,
    VSC_GET_MODE_RATES = 14,
    VSC_BEGIN_ADJUST = 19,
    VSC_ADJUST = 20,
    VSC_END_ADJUST = 21,
    VSC_GET_MONITOR_INFO = 25
};

/* The text buffer GetStatusText (VSC function 2) fills: the longest text and its NUL. */
#define VSC_STATUS_TEXT_SIZE 177

/* ModeRequest: 12 bytes, the mode record exchanged with the display driver. */
typedef struct ModeRequest {
    uint16_t width;         /* in: wished, out: chosen */
    uint16_t height;        /* in: wished, out: chosen */
    uint16_t bpp;           /* bits per pixel */
    uint16_t virtual_width; /* pixels per scan line in memory; in: 0 = as wide as the picture */
    uint16_t lines;         /* out: whole scan lines that fit in video memory */
    uint16_t line_bytes;    /* out: bytes per scan line */
} ModeRequest;

/* DriverResources: 16 bytes, handed over by SetResources (code 2). */
typedef struct DriverResources {
    uint8_t kept0[8];       /* kept, not interpreted */
    uint16_t mmio_selector; /* selector of the card's memory-mapped register window */
    uint8_t kept1[6];       /* kept, not interpreted */
} DriverResources;

/* MemoryReservation: 8 bytes, handed over by ReserveMemory (code 3). */
typedef struct MemoryReservation {
    uint16_t kept;           /* kept, not interpreted */
    uint16_t extra_lines;    /* scan lines a mode needs beyond its visible height */
    uint32_t reserved_bytes; /* video memory not available to the visible picture */
} MemoryReservation;

/* LibraryInfo: 12 bytes, filled by GetInfo (code 4). */
typedef struct LibraryInfo {
    uint16_t signature_low;     /* first two characters of the vendor signature */
    uint16_t signature_high;    /* last two characters */
    uint16_t interface_version; /* 0x0100 */
    uint16_t level;             /* 0x1000 + negotiated level */
    uint16_t first_extended;    /* 0x1000 */
    uint16_t last_extended;     /* 0x1002 */
} LibraryInfo;

/* DriverInfo: 28 bytes, filled by Enable (code 1). count: in, the 16-bit words the caller has
 * room for after the count; out, 1, 5 or 13. */
typedef struct DriverInfo {
    uint16_t count;
    uint16_t identified;  /* 1 when a card was identified */
    uint32_t card_memory; /* video memory in bytes */
    uint16_t depth_mask;  /* 0x04 4 bpp, 0x08 8, 0x10 16, 0x20 32, 0x0100 15, 0x0200 24 */
    uint16_t one;         /* 1 */
    uint16_t card_id;
    uint16_t zero;    /* 0 */
    uint32_t chip_id; /* CR2D | CR2E << 8 | CR2F << 16 | CR30 << 24 */
    uint32_t pll;
    uint32_t dac_type;
} DriverInfo;

/* ZoomRequest: exchanged with Zoom (code 0x1000); see the note on pointers above. */
typedef struct ZoomRequest {
    ModeRequest* mode;      /* receives the mode as the driver sees it */
    uint16_t state;         /* 0 off, 1 on */
    uint16_t magnification; /* 1 or 2 */
} ZoomRequest;

/* ----- Records of the VSC entry ----- */

/* VersionInfo: 10 bytes (function 1). */
typedef struct VersionInfo {
    uint16_t word0; /* 0 */
    uint16_t word1; /* 1 */
    uint16_t major;
    uint16_t minor;
    uint16_t build;
} VersionInfo;

/* CardInfo: 10 bytes (function 6); count in 16-bit words. */
typedef struct CardInfo {
    uint16_t count;
    uint16_t card_id;
    uint16_t processor;
    uint16_t dac_type;
    uint16_t pll;
} CardInfo;

/* ModeInfo: 52 bytes (function 7); count in 16-bit words. */
typedef struct ModeInfo {
    uint16_t count;
    uint16_t width;
    uint16_t height;
    uint16_t bpp;
    uint16_t h_khz;
    uint16_t v_hz;
    char monitor_name[40];
} ModeInfo;

/* ResolutionEntry: 6 bytes (function 11 fills an array of them). */
typedef struct ResolutionEntry {
    uint16_t width;
    uint16_t height;
    uint16_t bpp;
} ResolutionEntry;

/* ModeRates: 12 bytes (function 14); count in 16-bit words. */
typedef struct ModeRates {
    uint16_t count;
    uint16_t width;
    uint16_t height;
    uint16_t bpp;
    uint16_t h_freq; /* units of 100 Hz */
    uint16_t v_freq; /* units of 0.1 Hz */
} ModeRates;

/* MonitorInfo: 56 bytes (function 25); count in bytes. */
typedef struct MonitorInfo {
    uint16_t count;
    char monitor_name[42];
    uint16_t x_size;
    uint16_t y_size;
    uint16_t max_khz;
    uint16_t min_khz;
    uint16_t zero0;
    uint16_t zero1;
} MonitorInfo;

/* AdjustBegin: 50 bytes (function 19); count in 16-bit words. */
typedef struct AdjustBegin {
    uint16_t count;
    uint16_t zero;
    uint16_t width;
    uint16_t height;
    uint16_t bpp;
    char monitor_name[40];
} AdjustBegin;

/* AdjustValue: 16 bytes (function 20); count in 16-bit words. */
typedef struct AdjustValue {
    uint16_t count;
    uint16_t value;
    uint16_t range;
    uint16_t base_value;
    uint32_t h_freq; /* units of 0.1 Hz */
    uint32_t v_freq; /* units of 0.1 Hz */
} AdjustValue;

#pragma pack(pop)

/* The calling convention of the exported entries: a Windows caller declares them with the
 * system's own convention for library exports (as WINAPI does); elsewhere it is empty. */
#if defined(_WIN32)
#define VIDSYN_WINAPI __stdcall
#else
#define VIDSYN_WINAPI
#endif

/* The exported entries. */
int16_t VIDSYN_WINAPI VIDSYN(uint16_t code, uint16_t argument, void* data);
int32_t VIDSYN_WINAPI VSC(uint16_t window, uint16_t function, uint32_t parameter, void* data);

/* A Windows program that loads VSYNCTL.DLL itself finds the entries by ordinal:
 *   VIDSYN_PROC vidsyn = (VIDSYN_PROC)GetProcAddress(dll, MAKEINTRESOURCEA(VIDSYN_ORDINAL)); */
#define VSC_ORDINAL 1
#define VIDSYN_ORDINAL 3
typedef int16_t(VIDSYN_WINAPI* VIDSYN_PROC)(uint16_t code, uint16_t argument, void* data);
typedef int32_t(VIDSYN_WINAPI* VSC_PROC)(uint16_t window, uint16_t function, uint32_t parameter,
                                         void* data);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(ModeRequest) == 12, "ModeRequest is 12 bytes");
static_assert(sizeof(DriverResources) == 16, "DriverResources is 16 bytes");
static_assert(sizeof(MemoryReservation) == 8, "MemoryReservation is 8 bytes");
static_assert(sizeof(LibraryInfo) == 12, "LibraryInfo is 12 bytes");
static_assert(sizeof(DriverInfo) == 28, "DriverInfo is 28 bytes");
static_assert(sizeof(ZoomRequest) == sizeof(void*) + 4, "ZoomRequest is a pointer and 2 words");
static_assert(sizeof(VersionInfo) == 10, "VersionInfo is 10 bytes");
static_assert(sizeof(CardInfo) == 10, "CardInfo is 10 bytes");
static_assert(sizeof(ModeInfo) == 52, "ModeInfo is 52 bytes");
static_assert(sizeof(ResolutionEntry) == 6, "ResolutionEntry is 6 bytes");
static_assert(sizeof(ModeRates) == 12, "ModeRates is 12 bytes");
static_assert(sizeof(MonitorInfo) == 56, "MonitorInfo is 56 bytes");
static_assert(sizeof(AdjustBegin) == 50, "AdjustBegin is 50 bytes");
static_assert(sizeof(AdjustValue) == 16, "AdjustValue is 16 bytes");
#else
_Static_assert(sizeof(ModeRequest) == 12, "ModeRequest is 12 bytes");
_Static_assert(sizeof(DriverResources) == 16, "DriverResources is 16 bytes");
_Static_assert(sizeof(MemoryReservation) == 8, "MemoryReservation is 8 bytes");
_Static_assert(sizeof(LibraryInfo) == 12, "LibraryInfo is 12 bytes");
_Static_assert(sizeof(DriverInfo) == 28, "DriverInfo is 28 bytes");
_Static_assert(sizeof(VersionInfo) == 10, "VersionInfo is 10 bytes");
_Static_assert(sizeof(CardInfo) == 10, "CardInfo is 10 bytes");
_Static_assert(sizeof(ModeInfo) == 52, "ModeInfo is 52 bytes");
_Static_assert(sizeof(ResolutionEntry) == 6, "ResolutionEntry is 6 bytes");
_Static_assert(sizeof(ModeRates) == 12, "ModeRates is 12 bytes");
_Static_assert(sizeof(MonitorInfo) == 56, "MonitorInfo is 56 bytes");
_Static_assert(sizeof(AdjustBegin) == 50, "AdjustBegin is 50 bytes");
_Static_assert(sizeof(AdjustValue) == 16, "AdjustValue is 16 bytes");
#endif

#endif /* VIDSYN_PUBLIC_H */
