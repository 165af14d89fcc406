/* A display driver and a control applet in C, built outside the source tree against the
 * installed library through pkg-config (vidsyn-simpc). The library starts on the simulated PC
 * of the machine folder given as the argument; the driver hands over its resources, enables
 * the library, finds a mode for a wish the table does not hold and sets one it does, and the
 * applet asks for the library's version and status text. Exit status 0 when every answer is
 * the expected one; each wrong answer is printed. */
#include <simpc/c_interface.h>
#include <stdio.h>
#include <string.h>
#include <vidsyn/vidsyn.h>

static int failures = 0;

static void Expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "c consumer: wrong answer: %s\n", what);
        ++failures;
    }
}

static void DriverCalls(void) {
    DriverResources resources;
    memset(&resources, 0, sizeof resources);
    resources.mmio_selector = SimpcMmioSelector();
    Expect(resources.mmio_selector == 0x00A7, "the example machine's selector is 0x00A7");
    Expect(VIDSYN(VIDSYN_SET_RESOURCES, 0, &resources) == 0, "SetResources -> 0");

    DriverInfo info;
    memset(&info, 0, sizeof info);
    info.count = 13;
    Expect(VIDSYN(VIDSYN_ENABLE, 0, &info) == 0x1000, "Enable -> 0x1000");
    Expect(info.count == 13 && info.identified == 1, "Enable fills 13 words, card identified");
    Expect(info.card_id == 0x021A && info.card_memory == 4u * 1024 * 1024,
           "card 0x021A with 4 MiB");

    ModeRequest wish = {1000, 700, 16, 0, 0, 0};
    Expect(VIDSYN(VIDSYN_FIND_MODE, 0, &wish) == 1, "FindMode 1000x700x16 -> 1 (another size)");
    Expect(wish.width == 800 && wish.height == 600 && wish.line_bytes == 1600,
           "FindMode chooses 800x600 with 1600 bytes a line");

    ModeRequest mode = {1024, 768, 16, 0, 0, 0};
    Expect(VIDSYN(VIDSYN_SET_MODE, 0, &mode) == 0, "SetMode 1024x768x16 -> 0 (the wished size)");
    Expect(mode.line_bytes == 2048 && mode.lines == 2048, "SetMode: 2048 lines of 2048 bytes");
    int width = 0;
    int height = 0;
    SimpcDisplaySize(&width, &height);
    Expect(width == 1024 && height == 768, "the card's registers show 1024 x 768");
}

static void AppletCalls(void) {
    VersionInfo version;
    memset(&version, 0xCC, sizeof version);
    Expect(VSC(0, VSC_GET_LIBRARY_VERSION, 0, &version) == 0, "GetLibraryVersion -> 0");
    Expect(version.word0 == 0 && version.word1 == 1 && version.major == 0 && version.minor == 0 &&
               version.build == 29,
           "version 0.0 build 29");

    char status[VSC_STATUS_TEXT_SIZE];
    memset(status, 0, sizeof status);
    const int length = (int)VSC(0, VSC_GET_STATUS_TEXT, 0, status);
    Expect(length > 0 && length == (int)strlen(status), "GetStatusText returns its length");
    Expect(strncmp(status, "VIDSYN:", 7) == 0, "the status text starts with VIDSYN:");
    Expect(strstr(status, "1024,768,16") != NULL, "the status text names the mode set");
}

int main(int argc, char** argv) {
    char error[256];
    if (argc != 2) {
        fprintf(stderr, "usage: %s MACHINE-FOLDER\n", argv[0]);
        return 2;
    }
    if (SimpcStartMachine(argv[1], error, sizeof error) != 0) {
        fprintf(stderr, "c consumer: %s\n", error);
        return 1;
    }
    DriverCalls();
    AppletCalls();
    SimpcStopMachine();
    Expect(SimpcMmioSelector() == 0, "no selector once the machine is closed");
    Expect(SimpcStartMachine("/nonexistent-machine", error, sizeof error) == -1 && error[0],
           "a missing machine folder is refused with a reason");
    if (failures == 0) printf("c consumer: all answers as expected\n");
    return failures == 0 ? 0 : 1;
}
