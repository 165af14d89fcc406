// The console as scripts and people use it: the exit status of commands, chains and scripts,
// the cause a refusal gives, and a script on standard input run line by line as it arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/machine_folder.h"
#include "tests/support/tool_run.h"

namespace {

using vidsyn_test::RunToolMerged;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A command line, the exit status it must end with and a text its output must show.
struct Answer {
    std::string words;
    int status;
    std::string shown;  // none when empty
};

void ExpectAnswers(const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.words);
        const vidsyn_test::ToolRun run = RunToolMerged(a.words);
        EXPECT_EQ(run.status, a.status) << run.out;
        EXPECT_TRUE(a.shown.empty() || Has(run.out, a.shown)) << run.out;
    }
}

// 0 done (also when only another choice is reported), 1 refused or failed, 2 not understood;
// a chain has the status of its first command that was not done.
TEST(ConsoleExitStatus, OneRuleForCommandsAndChains) {
    ExpectAnswers({
        {"set 640x480x8", 0, "SetMode 640x480x8 -> 0"},
        {"set 1000x700x8", 0, "-> 1 done: another size"},
        {"enable + find 1000x700x8", 0, "FindMode"},
        {"power 7", 1, "SetPowerState"},
        {"zoom on", 1, "why: the driver has not called enable yet"},
        {"enable + zoom on", 1, "why: the current mode cannot be zoomed"},
        {"enable + restore", 1, "why: no mode has been set yet"},
        {"set 640x480x77", 1, "Why: the table has no mode of this depth"},
        {"set 1024x768x17", 1,
         "has no mode of 17 bits per pixel; its depths are 8, 16, 24 (set "
         "1024x768x16)"},
        {"set 640x480x8 + adjust begin + set 800x600x8", 1, "Why: an adjustment is open"},
        {"set 640x480x8 + adjust begin + set 800x600x8 --json", 1,
         "\"why\":\"an adjustment is open"},
        {"adjust get hpos", 1, "-> -2"},  // no adjustment open
        {"set 640x480", 2, ""},
        {"power 7 + set 640x480x8", 1, "SetMode 640x480x8 -> 0"},  // the chain goes on
        {"power 7 + set 640x480", 1, ""},                          // the first failure decides
        {"set 640x480 + power 7", 2, ""},                          // a usage error stops the chain
    });
}

// A refusal names the check of the service that decided it, in the state before the call:
// FindMode and RestoreMode run before enable, so "not enabled" is no cause of theirs.
TEST(ConsoleRefusals, EachNamesTheCauseThatApplied) {
    const std::string open = "enable + set 640x480x8 + adjust begin + ";
    ExpectAnswers({
        {"call 6", 1, "why: no record was given (SetMode needs a ModeRequest)"},
        {"call 5", 1, "why: no record was given (FindMode needs a ModeRequest)"},
        {"call 2", 1, "why: no record was given (SetResources reads a 16-byte DriverResources)"},
        {"call 3", 1, "why: no record was given (ReserveMemory reads an 8-byte MemoryReservation)"},
        // GetInfo checks its record before the enable.
        {"call 4", 1, "why: no record was given (GetInfo fills a 12-byte LibraryInfo)"},
        {"enable + call 4", 1, "why: no record was given (GetInfo fills a 12-byte LibraryInfo)"},
        {"call 4 0 000000000000000000000000", 1, "why: the driver has not called enable yet"},
        {"restore", 1, "why: no mode has been set yet"},
        {"find 640x480x32", 1, "why: the monitor's table has no mode of 32 bits per pixel"},
        {"enable + reserve 8000 0 + find 640x480x8", 1,
         "why: no mode of 8 bits per pixel in the monitor's table fits in the video memory"},
        {open + "restore", 1, "why: an adjustment is open (adjust end --close ends it)"},
        {open + "adjust end + call 8", 1, "why: an adjustment is open"},
        {open + "call 0x1001 1", 1, "why: an adjustment is open"},
        {"enable + set 800x600x24 + zoom on + zoom on", 1, "why: zoom is already on"},
        {"enable + output monitor", 1, "why: the output is already the monitor"},
        {"call 0x1002", 1, "why: the driver has not called enable yet"},
        {"power 7", 1, "why: power state 7 is none of 0, 1, 2, 3 and 0x8000"},
        {"call 12", 1, "why: no service has this code"},
        {"call 7", 0, "VIDSYN 0x0007 -> 0 done"},
    });
}

// A word the tool does not understand is named, with the closest known word when there is
// one; a command line without a command gets the short usage.
TEST(ConsoleWords, TheWordNotUnderstoodIsNamed) {
    ExpectAnswers({
        {"", 2, "usage: vidsyn [--machine DIR]"},
        {"help", 0, "Monitors and timings:\n  modes "},
        {"bogus", 2, "\"bogus\" is not a command\ncommands: run enable"},
        {"zom on", 2, "\"zom\" is not a command (did you mean \"zoom\"?)"},
        {"hlp", 2, "\"hlp\" is not a command (did you mean \"help\"?)"},
        {"set 640x480x8 + zom on", 2, "\"zom\" is not a command (did you mean \"zoom\"?)"},
        {"set 800x600x8 --virtaul 1024", 2,
         "unknown option \"--virtaul\" (did you mean \"--virtual\"?)"},
        {"set 800x600x8 +zoom on", 2, "\"+zoom\" is not understood"},
        {"set zoom", 2, "\"zoom\" is not a mode"},
        {"set 800x600x8 1024", 2, "\"1024\" after the mode is not understood"},
        {"modes + set 640x480x8", 2, "modes is not a console command"},
        {"--json set 640x480", 2, "{\"command\":\"set 640x480\",\"error\":"},
    });
}

// The command line's own mistakes and questions, answered from the command table: the syntax
// of a command, the option meant, what --machine lacks, and under --json one JSON object.
TEST(ConsoleWords, TheCommandLineSaysWhatItTakes) {
    vidsyn_test::MachineFolder scratch;
    scratch.Write("file.txt", "not a folder\n");
    const std::string file = (scratch.path() / "file.txt").string();
    ExpectAnswers({
        {"help", 0, "Usage: vidsyn [OPTIONS]"},
        {"help zoom", 0,
         "Usage: vidsyn [--machine DIR] [--json] zoom on|off|query|caps [--report]"},
        {"zoom --help", 0, "zoom on|off|query|caps [--report]"},
        {"help zoom", 0,
         "  --report            ask what the change would give, and change nothing"},
        {"help timing import", 0, "--name"},
        {"help zom", 2, "\"zom\" is not a command (did you mean \"zoom\"?)"},
        {"timing gen 1920 1080 60", 2,
         "\"gen\" is not a subcommand of timing (did you mean \"generate\"?)"},
        {"monitor imprt x.edid", 2,
         "\"imprt\" is not a subcommand of monitor (did you mean \"import\"?)"},
        {"zoom of", 2,
         "\"of\" is not one of on, off, query, caps (did you mean \"off\"?); usage: "},
        {"output TV", 2, "(did you mean \"tv\"?)"},
        {"--jsn modes", 2, "unknown option \"--jsn\" (did you mean \"--json\"?)"},
        {"modes --jsn", 2, "unknown option \"--jsn\" (did you mean \"--json\"?)"},
        {"--machine", 2, "--machine needs the machine folder"},
        {"modes --machine", 2, "--machine needs the machine folder"},
        {"--machine '" + file + "' modes", 1, "is a file, not a machine folder"},
        {"--json zom", 2, "{\"error\":\"\\\"zom\\\" is not a command (did you mean"},
        {"--json modes --jsn", 2, "{\"error\":\"unknown option"},
        {"--json --machine '" + file + "' modes", 1, "{\"error\":"},
        {"timing 640,400,8", 1, "its modes: 640,480,8 640,480,16"},
        {"--json program 640,400,8", 1, "{\"error\":\"mode 640,400,8 is not in"},
        {"--json machine restart", 2, "{\"error\":\"machine restart needs --machine DIR\"}"},
    });
}

// What a newcomer meets: answers that say what happened instead of numbers out of context.
TEST(ConsoleWords, NewcomersGetTheCause) {
    vidsyn_test::MachineFolder empty;
    empty.Write("machine.ini", "");
    empty.Write("C/WINDOWS/SYSTEM.INI", "");
    empty.Write("hello.txt", "hello\n");
    ExpectAnswers({
        {"--machine '" + empty.path().string() + "' modes", 1, "TIMING\\MONITOR.INI is missing"},
        {"timing import < /dev/null", 2, "no modeline"},
        {"timing import < '" + (empty.path() / "hello.txt").string() + "'", 2, "not a modeline"},
        {"set 640x480x8 + adjust begin + adjust end --store", 0,
         "without --machine this is a temporary copy"},
    });
}

// A file that cannot be read is named with the cause, and the same fault has the same status
// (1, a command that failed) whichever command meets it; a sample file of the checkout named
// from another folder says where the sample files are.
TEST(ConsoleWords, AFileThatCannotBeReadSaysWhy) {
    vidsyn_test::MachineFolder scratch;
    const std::string folder = "'" + scratch.path().string() + "'";
    ExpectAnswers({
        {"run " + folder, 1, "run: cannot read " + scratch.path().string() + ": is a folder"},
        {"monitor import " + folder, 1, "cannot read " + scratch.path().string() + ": is a folder"},
        {"run nosuch-script.txt", 1, "cannot read nosuch-script.txt: no such file in /"},
        {"monitor import nosuch.edid", 1, "cannot read nosuch.edid: no such file in /"},
        {"run examples/session.txt", 1, "; the sample files are in "},
    });
    std::filesystem::remove(scratch.path() / "machine.ini");
    std::filesystem::create_directory(scratch.path() / "machine.ini");
    ExpectAnswers({{"--machine " + folder + " modes", 1,
                    "machine.ini: cannot be read: is a folder (a machine folder needs one)"}});
}

// One command alone is not echoed as if a session had started; a chain's commands are, and
// --echo shows the single one too.
TEST(ConsoleWords, OnlyChainsAndScriptsEchoTheirCommands) {
    EXPECT_EQ(RunToolMerged("find 640x480x8").out.find("vidsyn> "), std::string::npos);
    EXPECT_TRUE(Has(RunToolMerged("--echo find 640x480x8").out, "vidsyn> find 640x480x8\n"));
    const std::string chain = RunToolMerged("enable + find 640x480x8").out;
    EXPECT_TRUE(Has(chain, "vidsyn> enable\n") && Has(chain, "vidsyn> find 640x480x8\n")) << chain;
}

TEST(ConsoleExitStatus, StopOnFailureEndsTheChainAtTheFirstRefusal) {
    const vidsyn_test::ToolRun run = RunToolMerged("--stop-on-failure power 7 + set 640x480x8");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_FALSE(Has(run.out, "SetMode")) << run.out;
}

TEST(ConsoleExitStatus, ScriptErrorsNameTheFileAndLine) {
    vidsyn_test::MachineFolder scratch;
    scratch.Write("s.txt", "# a script\nset 640x480x8\n\npower 7\nset 800x600\n");
    const std::string script = (scratch.path() / "s.txt").string();
    const vidsyn_test::ToolRun run = RunToolMerged("run '" + script + "'");
    EXPECT_EQ(run.status, 1) << run.out;  // power 7 came first
    EXPECT_TRUE(Has(run.out, "s.txt:5: set 800x600:")) << run.out;
}

// The writer sends the second line only after the first one's result came out: a console
// that read the whole input before running anything would never show it, and the wait
// (bounded at 10 s) would end without it.
TEST(ConsoleExitStatus, StandardInputRunsEachLineAsItArrives) {
    vidsyn_test::MachineFolder scratch;
    const std::string dir = scratch.path().string();
    const std::string vidsyn = vidsyn_test::ProgramPath("vidsyn");
    scratch.Write("drive.sh",
                  "cd '" + dir +
                      "' && mkfifo in || exit 1\n"
                      "'" +
                      vidsyn +
                      "' run - <in >out 2>&1 &\n"
                      "exec 3>in\n"
                      "echo enable >&3\n"
                      "for i in $(seq 200); do grep -q 'Enable ->' out && break; sleep 0.05; done\n"
                      "grep -q 'Enable ->' out && echo first-answered\n"
                      "echo info >&3\n"
                      "exec 3>&-\n"
                      "wait\n"
                      "cat out\n");
    const std::string out =
        vidsyn_test::RunShell("bash " + vidsyn_test::ShellQuote(dir + "/drive.sh")).out;
    EXPECT_TRUE(Has(out, "first-answered")) << out;
    EXPECT_TRUE(Has(out, "GetInfo ->")) << out;
}

// A session that sets many modes without asking for the trace keeps only the latest part of
// it: the next trace says so and still holds the last set; the one after it starts whole.
TEST(ConsoleTrace, ALongSessionKeepsTheLatestPartOfTheTrace) {
    vidsyn_test::MachineFolder scratch;
    std::string script = "enable\n";
    for (int i = 0; i < 40; ++i) script += "set 1024x768x16\nset 800x600x16\n";
    script += "trace\nset 640x480x8\ntrace\n";
    scratch.Write("s.txt", script);
    const vidsyn_test::ToolRun run =
        RunToolMerged("run '" + (scratch.path() / "s.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 2000);
    const std::size_t note = run.out.find("let go)\n");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(run.out.rfind("let go)\n"), note);
    const std::size_t last_set = run.out.find("SetMode 640x480x8");
    ASSERT_NE(last_set, std::string::npos);
    const std::size_t last_lookup = run.out.rfind("[800,600,16] \"DAC\"", last_set);
    EXPECT_NE(last_lookup, std::string::npos);
    EXPECT_GT(last_lookup, note);
    EXPECT_NE(run.out.find("[640,480,8] \"SR\"", last_set), std::string::npos);
}

}  // namespace
