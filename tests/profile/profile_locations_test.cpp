// Profile file locations: the installation directory on Windows 95 and Windows 3.x, and the
// path of each profile file under it.
#include "vidsyn/profile/profile_locations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/profile/profile_fixture.h"
#include "vidsyn/records/display_profile.h"

namespace vidsyn::profile {
namespace {

// Checks how the installation directory is chosen and how each profile file's path is built under
// it. The simulated Windows version and system INI entries decide between the Windows directory
// and a configured path; the result lands in the profile's install_dir and the file's part is
// appended. The version code is kept in the library state after its first use, so a test must set
// version and INI entries before the first call. The version words hold the major number in the
// low byte and the minor number in the high byte.
constexpr std::uint32_t kWindows95 = 0x5F03;
constexpr std::uint32_t kWindows31 = 0x0A03;

class ProfileLocations : public ::testing::Test, protected vidsyn_test::ProfileFixture {
  protected:
    vidsyn::DisplayProfile profile;

    // The card file's path takes its name from the profile, so that field has to be filled before
    // the call.
    ProfileLocations() { std::strcpy(profile.card_file, "card021A.ini"); }
};

// The name matters for kNamedFile, which brings its own subdirectory; the fixed files ignore it,
// as the "ignored" row shows.
struct PathCase {
    ProfileFile file;
    const char* name;
    const char* expected;
};

TEST_F(ProfileLocations, PathsOnWindows95) {
    disk.SetVersion(kWindows95);
    const PathCase cases[] = {
        {ProfileFile::kMonitorFile, nullptr, "C:\\WINDOWS\\TAVK\\TIMING\\MONITOR.INI"},
        {ProfileFile::kTimingFile, "ignored", "C:\\WINDOWS\\TAVK\\TIMING\\TIMING.INI"},
        {ProfileFile::kInstallFile, nullptr, "C:\\WINDOWS\\TAVK\\TIMING\\INSTALL.INI"},
        {ProfileFile::kAdjustFile, nullptr, "C:\\WINDOWS\\TAVK\\TIMING\\ADJUST.INI"},
        {ProfileFile::kFontFile, nullptr, "C:\\WINDOWS\\TAVK\\FONT\\FONT.RSC"},
        {ProfileFile::kCardFile, nullptr, "C:\\WINDOWS\\TAVK\\TIMING\\card021A.ini"},
        {ProfileFile::kNamedFile, "TIMING\\VGA.INI", "C:\\WINDOWS\\TAVK\\TIMING\\VGA.INI"},
    };
    for (const PathCase& c : cases) {
        EXPECT_STREQ(ProfileFilePath(lib, profile, c.file, c.name), c.expected);
    }
    // The code is major times 256 plus minor: 0x5F03 gives 3 * 256 + 95 = 863.
    EXPECT_EQ(WindowsVersionCode(lib), 863);
    EXPECT_STREQ(profile.install_dir, "C:\\WINDOWS\\TAVK");
}

TEST_F(ProfileLocations, Windows95FollowsTheWindowsDirectoryOnEveryCall) {
    disk.SetWindowsDirectory("D:\\WIN95");
    EXPECT_STREQ(InstallDirectory(lib, profile), "D:\\WIN95\\TAVK");
    // A directory remembered from the first call would still give D: here.
    disk.SetWindowsDirectory("E:\\W");
    EXPECT_STREQ(InstallDirectory(lib, profile), "E:\\W\\TAVK");
}

TEST_F(ProfileLocations, InstallIniOnWindows95UsesTavkpathOnce) {
    disk.SetVersion(kWindows95);
    disk.SetSystemIni("XBOOT.DESCRIPTION", "install_ini", "C:\\TAVK\\INSTALL.INI");
    disk.SetSystemIni("XBOOT.DESCRIPTION", "tavkpath", "D:\\VID");
    // With an install_ini entry present, Windows 95 reports 785 instead of 863, and the directory
    // comes from tavkpath instead of the Windows directory.
    EXPECT_EQ(WindowsVersionCode(lib), 785);
    EXPECT_STREQ(ProfileFilePath(lib, profile, ProfileFile::kTimingFile, nullptr),
                 "D:\\VID\\TIMING\\TIMING.INI");
}

TEST_F(ProfileLocations, Windows3ReadsTavkpathOnceInTheLibrarysLifetime) {
    disk.SetVersion(kWindows31);
    disk.SetSystemIni("XBOOT.DESCRIPTION", "tavkpath", "D:\\VID\\");
    EXPECT_EQ(WindowsVersionCode(lib), 778);
    EXPECT_STREQ(ProfileFilePath(lib, profile, ProfileFile::kMonitorFile, nullptr),
                 "D:\\VID\\TIMING\\MONITOR.INI");

    disk.SetSystemIni("XBOOT.DESCRIPTION", "tavkpath", "E:\\OTHER");
    EXPECT_STREQ(ProfileFilePath(lib, profile, ProfileFile::kMonitorFile, nullptr),
                 "D:\\VID\\TIMING\\MONITOR.INI");
    vidsyn::DisplayProfile tv = profile;  // the TV profile starts as a copy
    EXPECT_STREQ(InstallDirectory(lib, tv), "D:\\VID\\");
}

TEST_F(ProfileLocations, MissingTavkpathLeavesPathsRelative) {
    disk.SetVersion(kWindows31);
    // An empty directory adds no leading backslash; with one, the path would point at the root of
    // the drive.
    EXPECT_STREQ(ProfileFilePath(lib, profile, ProfileFile::kMonitorFile, nullptr),
                 "TIMING\\MONITOR.INI");
}

TEST_F(ProfileLocations, VersionCodeIsComputedOnce) {
    disk.SetVersion(kWindows31);
    EXPECT_EQ(WindowsVersionCode(lib), 778);
    disk.SetVersion(kWindows95);
    disk.SetSystemIni("XBOOT.DESCRIPTION", "install_ini", "X");
    EXPECT_EQ(WindowsVersionCode(lib), 778);
}

TEST_F(ProfileLocations, OverlongTextsStayInTheirBuffers) {
    // 126 characters plus the 5 of "\TAVK" make 131, which is cut to 127 and a NUL. The directory
    // alone then fills the path, so the file's part is cut off entirely.
    disk.SetWindowsDirectory(std::string(126, 'W'));
    const char* path = ProfileFilePath(lib, profile, ProfileFile::kMonitorFile, nullptr);
    EXPECT_EQ(std::strlen(profile.install_dir), 127u);
    EXPECT_EQ(std::strlen(path), 127u);

    disk.SetWindowsDirectory(std::string(200, 'W'));  // does not fit: no directory at all
    EXPECT_STREQ(InstallDirectory(lib, profile), "\\TAVK");

    // Without a NUL in the field, the copy must stop at the field's end instead of running on into
    // the memory behind it.
    std::memset(profile.card_file, 'c', sizeof profile.card_file);  // no NUL in the field
    disk.SetWindowsDirectory("C:\\WINDOWS");
    EXPECT_STREQ(ProfileFilePath(lib, profile, ProfileFile::kCardFile, nullptr),
                 "C:\\WINDOWS\\TAVK\\TIMING\\ccccccccccccc");
}

}  // namespace
}  // namespace vidsyn::profile
