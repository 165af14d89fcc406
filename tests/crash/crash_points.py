#!/usr/bin/env python3
"""Crash points: every writing command killed at each of its calls that change files.

For each write path (write_paths.py) and each system call kind on files and descriptors that
the command makes (as a traced run of it lists them, all but the calls that only read), the
command runs under strace, which kills it with SIGKILL at the kind's 1st call, then in a fresh
folder at its 2nd, and so on until a run completes. A kind made more than SAMPLED times is
killed at its first and last calls and at calls spread evenly between them, and then at each
call after its last until a run completes. After each kill, on the folder the killed command
left:

- every file is its old bytes or its new bytes (those of an uninterrupted run), or one of the
  states a write path names for it (WININIT.INI with the entries carried out taken out), and
  a file that both the old and the new folder hold is there;
- the write path's own condition on the folder as a whole holds (nothing lost between files);
- a fresh reader succeeds and sees what it sees on the old folder or on the new one;
- the command run again completes, and the folder is then exactly the new folder (or, for a
  command that builds on what it stored, the folder it gives when run on the new one): the
  same files with the same bytes, no temporary file left.

Prints the crash points per write path and kind, and every fault; exits 1 when there is one.
"""

import concurrent.futures
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_paths as wp  # noqa: E402
from write_paths import run  # noqa: E402

# Calls on files and descriptors that only read or ask: killed at one of them, a command has
# changed nothing more than at the call before. Every other call of the traced classes counts
# as one that may change files, whether or not it is named here.
READ_ONLY = {"read", "pread64", "readv", "preadv", "preadv2", "lseek", "fstat", "newfstatat",
             "stat", "lstat", "statx", "statfs", "fstatfs", "access", "faccessat",
             "faccessat2", "readlink", "readlinkat", "getdents64", "getcwd", "poll", "ppoll",
             "select", "pselect6", "ioctl", "fcntl", "flock", "dup", "dup2", "dup3", "mmap",
             "fadvise64", "epoll_wait", "epoll_pwait", "chdir", "fchdir", "execve",
             "inotify_add_watch", "fgetxattr", "getxattr", "lgetxattr", "listxattr"}
KILLED = (-9, 137)
SAMPLED = 40


def kinds_used(tools, path, folder):
    """The calls on files and descriptors the command makes that may change files, with their
    counts, from a clean run."""
    summary = folder / "summary.txt"
    run(["strace", "-f", "-c", "-e", "trace=%file,%desc", "-o", str(summary)] +
        wp.expand(tools, path.command, folder / "m"))
    counts = {}
    for line in summary.read_text().splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[-1] not in READ_ONLY | {"total"} and fields[3].isdigit():
            counts[fields[-1]] = int(fields[3])
    return counts


def points_of(expected_calls):
    """The calls a kind is killed at before the ones after its last: all of them, or for a
    kind made often the first and last 12 and calls spread evenly between."""
    if expected_calls <= SAMPLED:
        return list(range(1, expected_calls + 1))
    ends = set(range(1, 13)) | set(range(expected_calls - 11, expected_calls + 1))
    step = (expected_calls - 24) / (SAMPLED - 24)
    spread = {13 + round(i * step) for i in range(SAMPLED - 24)}
    return sorted(ends | spread)


def reader_output(tools, path, machine):
    if not path.reader:
        return None
    result = run(wp.expand(tools, path.reader, machine))
    return result.returncode, result.stdout


class Reference:
    """The old folder, the new one, and what the reader sees on each."""

    def __init__(self, tools, path, folder):
        self.base = folder / "base"
        path.setup(tools, self.base)
        self.old = wp.snapshot(self.base)
        clean = folder / "clean"
        shutil.copytree(self.base, clean)
        result = run(wp.expand(tools, path.command, clean))
        if result.returncode != 0:
            raise RuntimeError(f"{path.name}: the clean run exited with {result.returncode}: "
                               f"{result.stderr.strip()}")
        self.new = wp.snapshot(clean)
        # The command run once more on the new folder: the same for most commands, another
        # state for one that builds on what is stored (an adjustment stored again).
        again = folder / "again"
        shutil.copytree(clean, again)
        run(wp.expand(tools, path.command, again))
        self.again = wp.snapshot(again)
        self.readings = {reader_output(tools, path, self.base), reader_output(tools, path, clean)}


def folder_faults(state, ref, stages):
    faults = []
    for name in sorted(set(ref.old) | set(ref.new)):
        allowed = [ref.old.get(name), ref.new.get(name)]
        if name not in state:
            if all(a is not None for a in allowed):
                faults.append(f"{name} is missing")
        elif state[name] not in allowed and not (name in stages and stages[name](state[name])):
            faults.append(f"{name} is neither its old bytes nor its new bytes "
                          f"({len(state[name])} bytes)")
    return faults


def crash_point(tools, path, ref, kind, call, scratch):
    """Runs one crash point; returns (completed, faults)."""
    machine = Path(tempfile.mkdtemp(dir=scratch)) / "m"
    shutil.copytree(ref.base, machine)
    try:
        result = run(["strace", "-f", "-o", "/dev/null", "-e", f"trace={kind}", "-e",
                      f"inject={kind}:signal=SIGKILL:when={call}"] +
                     wp.expand(tools, path.command, machine))
        if result.returncode not in KILLED:
            state = wp.snapshot(machine)
            if result.returncode != 0 or state != ref.new:
                return True, [f"the run that was not killed exited with {result.returncode} "
                              f"or left another folder than a clean run"]
            return True, []
        state = wp.snapshot(machine)
        faults = folder_faults(state, ref, path.stages or {})
        if path.invariant:
            problem = path.invariant(state)
            if problem:
                faults.append(problem)
        if path.reader:
            reading = reader_output(tools, path, machine)
            if reading not in ref.readings:
                faults.append(f"the reader saw neither the old nor the new state: exit "
                              f"{reading[0]}, {reading[1][:200]!r}")
        again = run(wp.expand(tools, path.command, machine))
        if again.returncode != 0 and path.done_refusal and path.done_refusal in again.stderr \
                and wp.snapshot(machine) == ref.new:
            pass  # the killed run had finished the work; the next one says so
        elif again.returncode != 0:
            faults.append(f"the next run exited with {again.returncode}: "
                          f"{again.stderr.strip()[:300]}")
        else:
            after = wp.snapshot(machine)
            if after not in (ref.new, ref.again):
                extra = sorted(set(after) - set(ref.new))
                differ = sorted(n for n in ref.new if after.get(n) != ref.new[n])
                faults.append(f"after the next run: files left {extra}, files that differ "
                              f"{differ}")
        return False, faults
    finally:
        shutil.rmtree(machine.parent, ignore_errors=True)


def crash_kind(tools, path, ref, kind, expected_calls, scratch, pool):
    """The crash points of one kind, in batches run in parallel, until a run completes."""
    points, faults = 0, []
    chosen = points_of(expected_calls)
    results = list(pool.map(lambda n: crash_point(tools, path, ref, kind, n, scratch), chosen))
    for n, (completed, point_faults) in zip(chosen, results):
        faults += [f"{kind} call {n}: {f}" for f in point_faults]
        if completed:
            return points, faults  # fewer calls than the traced run made
        points += 1
    # Then the calls after the last one the traced run made: one at first, as the run usually
    # completes there, and in batches when a run makes more calls than the traced one.
    call, size = expected_calls + 1, 1
    limit = expected_calls + 50
    while call <= limit:
        batch = list(range(call, call + size))
        size = 16
        results = list(pool.map(lambda n: crash_point(tools, path, ref, kind, n, scratch), batch))
        for n, (completed, point_faults) in zip(batch, results):
            if completed:
                faults += [f"{kind} call {n}: {f}" for f in point_faults]
                return points, faults
            points += 1
            faults += [f"{kind} call {n}: {f}" for f in point_faults]
        call += len(batch)
    faults.append(f"{kind}: the command never completed in {limit} calls")
    return points, faults


def main():
    tools, args = wp.tools_from_arguments(
        "crash points", lambda p: p.add_argument(
            "--only", help="run only the write paths whose name holds this text"))
    scratch = Path(tempfile.mkdtemp(prefix="vidsyn-crash-"))
    total_points, all_faults = 0, []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            for path in wp.write_paths():
                if args.only and args.only not in path.name:
                    continue
                folder = scratch / re.sub(r"[^A-Za-z0-9]+", "-", path.name)
                folder.mkdir()
                try:
                    ref = Reference(tools, path, folder)
                except RuntimeError as error:
                    all_faults.append(str(error))
                    print(f"{path.name}: no clean run", flush=True)
                    continue
                shutil.copytree(ref.base, folder / "m")
                counts = kinds_used(tools, path, folder)
                per_kind = []
                for kind in sorted(counts):
                    points, faults = crash_kind(tools, path, ref, kind, counts[kind], scratch,
                                                pool)
                    per_kind.append(f"{kind} {points}")
                    total_points += points
                    all_faults += [f"{path.name}: {f}" for f in faults]
                print(f"{path.name}: {sum(int(p.split()[1]) for p in per_kind)} crash points "
                      f"({', '.join(per_kind)})", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return wp.report(all_faults, f"crash points: {total_points}, faults: {len(all_faults)}")

if __name__ == "__main__":
    sys.exit(main())
