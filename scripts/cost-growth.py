#!/usr/bin/env python3
"""How the cost of vidsyn grows, for one or more builds side by side: mode sets per process
(peak memory and each set's host time for a `run` script of 50 and of 5,000 sets) and sections
of TIMING.INI (the time of `check` with 1,000 and 10,000 sections).

Usage: scripts/cost-growth.py [--runs N] [--machine DIR] VIDSYN [VIDSYN ...]

Each VIDSYN is a built program (an old build and a new one, say); every measurement runs the
programs in turn, round by round, so that a busy moment of the machine falls on all of them.
A set's host time is what its report says ("the host took"); peak memory is the process's
maximum resident set; a check's time is the whole process, the median of N runs.
"""
import argparse
import os
import re
import shutil
import statistics
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMING = os.path.join("C", "WINDOWS", "TAVK", "TIMING", "TIMING.INI")
SECTION_BODY = ("H_TOTAL=800\r\nH_DISP=640\r\nH_FP=16\r\nH_SYNC=96\r\nH_BP=48\r\nH_SYNC_POL=1\r\n"
                "V_TOTAL=525\r\nV_DISP=480\r\nV_FP=10\r\nV_SYNC=2\r\nV_BP=33\r\nV_SYNC_POL=1\r\n"
                "DISP_SKEW=0\r\nHOR_SKEW=0\r\nHz=59.940\r\nMHz=25.175\r\n\r\n")


def run(argv, scratch):
    """Runs argv with its output put in a file; returns (seconds, peak resident kB, output).
    The peak is GNU time's: a spawned child's own maximum resident set also counts the pages of
    this script that it shared until it started the program."""
    out_path = os.path.join(scratch, "out.txt")
    peak_path = os.path.join(scratch, "peak.txt")
    argv = ["/usr/bin/time", "-f", "%M", "-o", peak_path] + argv
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, out, 1),
                                        (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(out)
    os.close(null)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise SystemExit(f"{' '.join(argv)}: exit status {os.waitstatus_to_exitcode(status)}")
    with open(peak_path) as f:
        peak = int(f.read().split()[-1])
    with open(out_path, encoding="utf-8", errors="replace") as f:
        return elapsed, peak, f.read()


def machine_with_sections(base, folder, sections):
    """A copy of the machine folder whose TIMING.INI holds `sections` sections."""
    shutil.copytree(base, folder)
    path = os.path.join(folder, TIMING)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    have = len(re.findall(r"^\[", text, re.M))
    text += "".join(f"[{2000 + i},480,8]\r\n" + SECTION_BODY for i in range(sections - have))
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
    return folder


def sets_script(folder, count):
    path = os.path.join(folder, f"sets{count}.txt")
    with open(path, "w") as f:
        f.write("enable\n")
        for i in range(count):
            f.write("set 1024x768x16\n" if i % 2 == 0 else "set 800x600x16\n")
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--machine", default=os.path.join(ROOT, "examples", "machine"))
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        print("mode sets in one `vidsyn run` script:")
        for count in (50, 5000):
            script = sets_script(scratch, count)
            peaks = {p: [] for p in args.programs}
            sets = {p: [] for p in args.programs}
            for round_number in range(args.runs):
                order = args.programs[round_number % len(args.programs):] + \
                    args.programs[:round_number % len(args.programs)]
                for program in order:
                    _, peak, out = run([program, "--machine", args.machine, "run", script], scratch)
                    peaks[program].append(peak)
                    sets[program].append(
                        [float(t) for t in re.findall(r"the host took ([0-9.]+) ms", out)])
            for program in args.programs:
                times = sorted(t for one_run in sets[program] for t in one_run)
                median = statistics.median(times)
                slow = sum(1 for t in times if t > 20 * median)
                # A set slow in every run is the program's own cost; one slow in a single run
                # is most often the machine's (another process took the processor).
                every_run = sum(1 for same_set in zip(*sets[program])
                                if min(same_set) > 20 * median)
                worst = max(statistics.median(same_set) for same_set in zip(*sets[program]))
                print(f"  {count:5} sets  peak {statistics.median(peaks[program]) / 1024:6.1f} MB  "
                      f"set median {median:.3f} ms, max {times[-1]:.3f} ms "
                      f"({times[-1] / median:.1f} x), {slow} of {len(times)} above 20 x, "
                      f"{every_run} in every run; slowest set by its median over the runs "
                      f"{worst:.3f} ms ({worst / median:.1f} x)  {program}")
        print("vidsyn check, TIMING.INI of N sections (whole process, median):")
        for sections in (1000, 10000):
            folder = machine_with_sections(args.machine, os.path.join(scratch, f"m{sections}"),
                                           sections)
            times = {p: [] for p in args.programs}
            for round_number in range(args.runs):
                for program in args.programs:
                    elapsed, _, _ = run([program, "--machine", folder, "check"], scratch)
                    times[program].append(elapsed)
            for program in args.programs:
                print(f"  {sections:5} sections  {statistics.median(times[program]) * 1000:8.1f} ms"
                      f"  {program}")


if __name__ == "__main__":
    main()
