#!/usr/bin/env python3
"""Times whole processes against each other: each round runs every command once, in an order
that turns round by round, so that a busy moment of the machine falls on all of them alike.

Usage: scripts/time-commands.py RUNS 'COMMAND 1' 'COMMAND 2' ...

A run is timed from just before the process is started to just after it has ended (standard
output and error go to /dev/null). Prints, per command, the median and the 90th percentile in
milliseconds, and the median over the first command's median.
"""
import os
import shlex
import statistics
import sys
import time


def run_once(argv, null):
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                        (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{shlex.join(argv)}: exit status {os.waitstatus_to_exitcode(status)}")
    return elapsed / 1e6


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit():
        sys.exit(__doc__.strip().splitlines()[2])
    runs = int(sys.argv[1])
    commands = [shlex.split(c) for c in sys.argv[2:]]
    times = [[] for _ in commands]
    null = os.open(os.devnull, os.O_WRONLY)
    for round_number in range(runs):
        for k in range(len(commands)):
            i = (k + round_number) % len(commands)
            times[i].append(run_once(commands[i], null))
    first = statistics.median(times[0])
    for command, samples in zip(sys.argv[2:], times):
        samples.sort()
        median = statistics.median(samples)
        p90 = samples[min(len(samples) - 1, int(0.9 * len(samples)))]
        print(f"{median:8.2f} ms median {p90:8.2f} ms p90 {median / first:6.2f} x  {command}")


if __name__ == "__main__":
    main()
