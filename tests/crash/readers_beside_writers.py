#!/usr/bin/env python3
"""Readers beside writers: profile files read while other processes rewrite them.

On one machine folder, writers rewrite TIMING.INI (`profile put` of a key of its own, a new
value each time) and ADJUST.INI (`adjust end --store`, and `profile put` of a key of its own),
the put values of a new length each time, so that every section after them moves, while
readers that take no lock run
at the same time: `profile get` of a key that every version of TIMING.INI holds, `set` of a
mode (which reads every profile file), `check --findings-only`, and one `run` session that
sets a mode again and again in one library lifetime. Every read must succeed and give the
value every version holds; a writer must succeed every time too.

Prints the reads and writes done and every failure; exits 1 when there is one.
"""

import argparse
import concurrent.futures
import shutil
import sys
import tempfile
import threading
from pathlib import Path

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
from write_paths import run  # noqa: E402

TIMING_INI = r"C:\WINDOWS\TAVK\TIMING\TIMING.INI"
ADJUST_INI = r"C:\WINDOWS\TAVK\TIMING\ADJUST.INI"
ADJUST_SECTION = "card1 & Example 17 inch monitor"


def padding(i):
    """A value whose length changes from one write to the next."""
    return "p" * (1 + (i * 7) % 35)  # at most the 39 characters an ADJUST.INI value holds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vidsyn", required=True)
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--writes", type=int, default=150, help="rewrites of each file")
    args = parser.parse_args()
    scratch = Path(tempfile.mkdtemp(prefix="vidsyn-readers-"))
    machine = scratch / "m"
    shutil.copytree(Path(args.source) / "examples" / "machine", machine)
    base = [args.vidsyn, "--machine", str(machine)]
    expected = run(base + ["profile", "get", TIMING_INI, "640,480,8", "H_TOTAL"]).stdout
    session = scratch / "session.txt"
    session.write_text("set 640x480x8\nset 800x600x16\n" * 100)

    done = threading.Event()
    lock = threading.Lock()
    counts = {"reads": 0, "writes": 0}
    failures = []

    def record(kind, result, what, good):
        with lock:
            counts[kind] += 1
            if not good:
                failures.append(f"{what}: exit {result.returncode}: "
                                f"{(result.stderr or result.stdout).strip()[:600]}")

    def put_timing():
        for i in range(args.writes):
            r = run(base + ["profile", "put", TIMING_INI, "640,480,8", "ReaderTest", padding(i)])
            record("writes", r, "profile put TIMING.INI", r.returncode == 0)

    def put_adjust():
        for i in range(args.writes // 2):
            r = run(base + ["profile", "put", ADJUST_INI, ADJUST_SECTION, "ReaderTest",
                            padding(i)])
            record("writes", r, "profile put ADJUST.INI", r.returncode == 0)

    def store_adjustment():
        for i in range(args.writes // 3):
            r = run(base + ["set", "640x480x8", "+", "adjust", "begin", "+", "adjust", "set",
                            "vsize", str(40 + i % 20), "+", "adjust", "end", "--store"])
            record("writes", r, "adjust end --store", r.returncode == 0)

    def read_key():
        while not done.is_set():
            r = run(base + ["profile", "get", TIMING_INI, "640,480,8", "H_TOTAL"])
            record("reads", r, "profile get H_TOTAL", r.returncode == 0 and r.stdout == expected)

    def set_mode():
        while not done.is_set():
            r = run(base + ["set", "1024x768x16"])
            record("reads", r, "set 1024x768x16", r.returncode == 0)

    def check():
        while not done.is_set():
            r = run(base + ["check", "--findings-only"])
            record("reads", r, "check --findings-only", r.returncode == 0)

    def session_sets():
        while not done.is_set():
            r = run(base + ["run", str(session)])
            record("reads", r, "a run session of 200 mode sets", r.returncode == 0)

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=10) as pool:
            readers = [pool.submit(f) for f in (read_key, read_key, set_mode, check, check,
                                                session_sets)]
            writers = [pool.submit(put_timing), pool.submit(store_adjustment),
                       pool.submit(put_adjust)]
            for w in writers:
                w.result()
            done.set()
            for r in readers:
                r.result()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures[:20]:
        print(f"FAILED {failure}")
    print(f"readers beside writers: {counts['reads']} reads, {counts['writes']} writes, "
          f"failures: {len(failures)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
