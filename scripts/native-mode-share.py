#!/usr/bin/env python3
"""How many real monitors get their native mode from set after one import --install.

For each EDID file given (or every *.txt monitor file of ../shared/edid and
../shared/edid-extended), on a fresh copy of the example machine: vidsyn monitor import
--install, then vidsyn set of the native size at 8 bits per pixel. The native mode is the
EDID's first timing (its preferred detailed timing); set programs it when the CRT controller
then encodes the timing's totals, display and sync start (in 8-pixel characters, as the card
counts). Prints one line per monitor that does not get it, with the reason, and the share.

    scripts/native-mode-share.py [--vidsyn build/bin/vidsyn] [EDID ...]
"""
import argparse
import collections
import json
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
ENCODE = re.compile(r"encode (\d+) x (\d+) total, (\d+) x (\d+) shown, h retrace (\d+)-(\d+), "
                    r"v retrace (\d+)-(\d+)")


def run(vidsyn, *args):
    return subprocess.run([vidsyn, *args], capture_output=True, text=True, timeout=60)


def native_result(vidsyn, edid, folder):
    """(True, "") when set programs the native timing, else (False, reason)."""
    machine = pathlib.Path(folder) / "pc"
    made = run(vidsyn, "machine", "new", str(machine))
    if made.returncode != 0:
        return False, "machine new failed: " + made.stderr.strip()
    imported = run(vidsyn, "--machine", str(machine), "monitor", "import", "--install", "--json",
                   str(edid))
    if imported.returncode != 0:
        return False, "import failed: " + (imported.stderr.strip().splitlines() or ["?"])[-1]
    report = json.loads(imported.stdout)
    timings = [t for t in report.get("timings", []) if t.get("section")]
    if not timings:
        return False, "the EDID lists no timing the library can hold"
    native = timings[0]
    reach = next((r for r in report.get("reach", []) if r["name"] == native["name"]), None)
    if reach is None or not reach["reached"]:
        return False, "not reached: " + (reach["why"] if reach else "no report")
    width, height = native["H_DISP"], native["V_DISP"]
    done = run(vidsyn, "--machine", str(machine), "set", f"{width}x{height}x8")
    found = ENCODE.search(done.stdout)
    if done.returncode != 0 or not found:
        return False, "set failed"
    got = [int(v) for v in found.groups()]
    h_start = native["H_DISP"] + native["H_FP"]
    v_start = native["V_DISP"] + native["V_FP"]
    wanted = [native["H_TOTAL"] // 8 * 8, native["V_TOTAL"], width // 8 * 8, height,
              h_start // 8 * 8, None, v_start, v_start + native["V_SYNC"]]
    for name, w, g in zip(["h total", "v total", "width", "height", "h sync start", None,
                           "v sync start", "v sync end"], wanted, got):
        if w is not None and w != g:
            return False, f"set programs another timing: {name} {g} where the EDID has {w}"
    return True, ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vidsyn", default=str(ROOT / "build" / "bin" / "vidsyn"))
    parser.add_argument("edids", nargs="*")
    args = parser.parse_args()
    files = [pathlib.Path(f) for f in args.edids]
    if not files:
        for folder in (ROOT / ".." / "shared" / "edid", ROOT / ".." / "shared" / "edid-extended"):
            files += sorted(p for p in folder.glob("*.txt") if re.match(r"[A-Z]{3}[0-9A-F]{4}-", p.name))
    reasons = collections.Counter()
    reached = 0
    for edid in files:
        with tempfile.TemporaryDirectory() as folder:
            ok, why = native_result(args.vidsyn, edid, folder)
        if ok:
            reached += 1
        else:
            # The reason without its figures, to count alike ones together.
            reasons[re.sub(r"[0-9][0-9.,x]*", "N", why)] += 1
            print(f"{edid.name}: {why}")
    print(f"set programs the native mode of {reached} of {len(files)} monitors "
          f"({100.0 * reached / max(len(files), 1):.1f} %)")
    for why, count in reasons.most_common():
        print(f"  {count:3d}  {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
