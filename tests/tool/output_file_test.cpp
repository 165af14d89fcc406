// Output files: replaced whole through a fresh file, links kept, devices and FIFOs written
// where they are, and every failure a message with the old file left whole and nothing beside.
#include "tool/base/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/example_machine.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using vidsyn_tool::PublishOutputFile;

class OutputFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vidsyn-output-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string At(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(At(name), std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(At(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The folder's names, sorted: what a failed or finished write must not add to.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(OutputFile, ReplacesAFileWholeKeepingItsPermissionsAndLeavesNothingBeside) {
    Put("out.bin", "old bytes");
    ASSERT_EQ(::chmod(At("out.bin").c_str(), 0640), 0);
    // A fresh file a killed run left behind is no obstacle.
    Put(".out.bin.new", "half");
    std::string error;
    ASSERT_TRUE(PublishOutputFile(At("out.bin"), "new", error)) << error;
    EXPECT_EQ(Get("out.bin"), "new");
    struct stat status {};
    ASSERT_EQ(::stat(At("out.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

// A bare name is a file of the working folder, and that folder is the one flushed.
TEST_F(OutputFile, BareNameIsWrittenInTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    std::string error;
    const bool done = PublishOutputFile("bare.svg", "<svg/>", error);
    fs::current_path(before);
    ASSERT_TRUE(done) << error;
    EXPECT_EQ(Get("bare.svg"), "<svg/>");
    struct stat status {};
    ASSERT_EQ(::stat(At("bare.svg").c_str(), &status), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
}

// A link stays a link and its target takes the bytes, through a chain of links, relative and
// absolute, and also when the target does not exist yet.
TEST_F(OutputFile, SymbolicLinkIsKeptAndItsTargetReplaced) {
    fs::create_directory(dir_ / "real");
    Put("real/target.edid", "old");
    fs::create_symlink("real/target.edid", dir_ / "hop");
    fs::create_symlink(dir_ / "hop", dir_ / "link.edid");
    fs::create_symlink("real/later.edid", dir_ / "dangling");
    std::string error;
    ASSERT_TRUE(PublishOutputFile(At("link.edid"), "new", error)) << error;
    ASSERT_TRUE(PublishOutputFile(At("dangling"), "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.edid"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "hop"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(Get("real/target.edid"), "new");
    EXPECT_EQ(Get("real/later.edid"), "made");
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling", "hop", "link.edid", "real"}));
    fs::create_symlink("loop", dir_ / "loop");
    EXPECT_FALSE(PublishOutputFile(At("loop"), "x", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

// A device, a FIFO and a socket are written where they are and stay what they are.
TEST_F(OutputFile, DeviceFifoAndSocketAreWrittenInPlace) {
    std::string error;
    ASSERT_TRUE(PublishOutputFile("/dev/null", "bytes", error)) << error;
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    EXPECT_FALSE(PublishOutputFile("/dev/full", "bytes", error));
    EXPECT_NE(error.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << error;
    ASSERT_EQ(::stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
    std::string read_back;
    std::thread reader([&] {
        std::ifstream in(At("fifo"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        read_back = text.str();
    });
    const std::string big(200000, 'f');  // more than a pipe holds at once
    const bool fifo_done = PublishOutputFile(At("fifo"), big, error);
    reader.join();
    EXPECT_TRUE(fifo_done) << error;
    EXPECT_EQ(read_back, big);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = At("sock");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string received;
    std::thread server([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(peer);
    });
    const bool socket_done = PublishOutputFile(socket_path, "to the socket", error);
    server.join();
    ::close(listener);
    EXPECT_TRUE(socket_done) << error;
    EXPECT_EQ(received, "to the socket");
    EXPECT_TRUE(fs::is_socket(dir_ / "sock"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
}

// Each refusal names the file and its cause, and leaves the folder as it was.
TEST_F(OutputFile, FailuresNameTheCauseAndChangeNothing) {
    Put("locked.bin", "old");
    ASSERT_EQ(::chmod(At("locked.bin").c_str(), 0444), 0);
    fs::create_directory(dir_ / "folder");
    struct Case {
        std::string path;
        std::string says;
    };
    const Case kCases[] = {
        {At("locked.bin"), "it is read-only; it was not changed"},
        {At("folder"), "it is a folder"},
        {At("folder") + "/", "it names a folder"},
        {At("missing/out.bin"), "its folder " + At("missing") + " cannot be used"},
        {"", "without a name"},
    };
    const std::vector<std::string> before = Names();
    for (const Case& c : kCases) {
        std::string error;
        EXPECT_FALSE(PublishOutputFile(c.path, "new", error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
        EXPECT_EQ(Names(), before) << c.path;
    }
    EXPECT_EQ(Get("locked.bin"), "old");
}

// Run in a child, because the limit and a closed output belong to the whole process.
int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A write past the file size limit fails with its message (no SIGXFSZ), and the old file
// stays whole with no fresh file beside it.
TEST_F(OutputFile, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    Put("out.bin", "old");
    const std::string path = At("out.bin");
    const int status = InChild([&] {
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        if (PublishOutputFile(path, std::string(4096, 'x'), error)) return 1;
        return error.find("File too large; it was not changed") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Get("out.bin"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

// Standard output's failures are errors: a reader that went away, a full disk.
TEST(OutputFileStandardOutput, ClosedPipeAndFullDiskAreErrors) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    const int closed = InChild([&] {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        std::string error;
        if (PublishOutputFile("-", "bytes", error)) return 1;
        return error == "cannot write to standard output: Broken pipe" ? 0 : 2;
    });
    ::close(pipe_ends[1]);
    EXPECT_EQ(closed, 0);
    // The program: exit status and message, for a pipe and for /dev/full.
    vidsyn_test::ExampleMachine machine;
    const std::string program =
        vidsyn_test::ShellQuote(vidsyn_test::ProgramPath("vidsyn")) + " " + machine.Option();
    for (const std::string& line : {"{ (sleep 0.3; " + program + "monitor export -) | true; }",
                                    program + "monitor export - > /dev/full"}) {
        const auto run = vidsyn_test::RunShell(line);
        EXPECT_NE(run.err.find("cannot write to standard output"), std::string::npos)
            << line << ": " << run.err;
    }
}

}  // namespace
