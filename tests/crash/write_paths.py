"""The commands that write into a machine folder, each with the folder it starts from.

Shared by the crash-point test, the flush-order test and the test of readers beside writers.
A write path is a command line (with MACHINE standing for the machine folder), a setup that
makes the folder it starts from, and the files it may change. Nothing here runs a fault.
"""

import argparse
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Dict, List, Optional

MONITOR_INI = r"C:\WINDOWS\TAVK\TIMING\MONITOR.INI"
ADJUST_INI = r"C:\WINDOWS\TAVK\TIMING\ADJUST.INI"
NEW_INI = r"C:\WINDOWS\TAVK\TIMING\NEW.INI"

# Files of a folder that belong to the programs' locks, not to the data.
LOCK_FILES = {"machine.lock", "installer.lock"}


def run(argv: List[str]) -> subprocess.CompletedProcess:
    """Runs a program with no input; its output and errors as text."""
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace", stdin=subprocess.DEVNULL)


@dataclass
class Tools:
    vidsyn: str
    installer: str
    source_dir: str
    edid: str

    def run(self, args: List[str], machine: Path) -> None:
        """Runs a command of a setup, which must succeed."""
        argv = expand(self, args, machine)
        result = run(argv)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} exited with {result.returncode}: {result.stderr}")

    def program(self, name: str) -> str:
        return {"vidsyn": self.vidsyn, "vidsyn-installer": self.installer}.get(name, name)


@dataclass
class WritePath:
    name: str
    command: List[str]
    # Makes the starting folder from a copy of the example machine.
    setup: Callable[[Tools, Path], None]
    # A reading command to run on the folder at any moment: what it prints (and its exit
    # status) must be what it gives on the old folder or on the new one.
    reader: Optional[List[str]] = None
    # A condition on the folder as a whole after an interruption (by its snapshot): a text
    # saying what is wrong, or None.
    invariant: Optional[Callable[[Dict[str, bytes]], Optional[str]]] = None
    # Files that pass through states of their own between the old bytes and the new ones: by
    # name, whether bytes found after an interruption are one of those states.
    stages: Optional[Dict[str, Callable[[bytes], bool]]] = None
    # Words of the refusal with which a command run again says that its work is done (a
    # folder it makes is there): such a run counts as completed when the folder is the new one.
    done_refusal: Optional[str] = None


def _example(tools: Tools, machine: Path) -> None:
    shutil.copytree(Path(tools.source_dir) / "examples" / "machine", machine)


def _with_key(tools: Tools, machine: Path) -> None:
    _example(tools, machine)
    tools.run(["vidsyn", "--machine", "MACHINE", "profile", "put", MONITOR_INI, "MONITOR",
               "CrashKey", "old"], machine)


def _with_stored_adjustment(tools: Tools, machine: Path) -> None:
    _example(tools, machine)
    tools.run(["vidsyn", "--machine", "MACHINE", "set", "640x480x8", "+", "adjust", "begin", "+",
               "adjust", "set", "vsize", "40", "+", "adjust", "end", "--store"], machine)


def _library_bytes(version: int) -> bytes:
    # More than a few of the installer's 2048-byte blocks, different in each version.
    return bytes((i * 7 + version * 13) % 251 for i in range(9000))


def _second_install(tools: Tools, machine: Path) -> None:
    _example(tools, machine)
    (machine / "C" / "WINDOWS" / "SYSTEM").mkdir(parents=True, exist_ok=True)
    (machine / "A").mkdir(exist_ok=True)
    (machine / "A" / "VSYNCTL.DLL").write_bytes(_library_bytes(1))
    tools.run(["vidsyn-installer", "--machine", "MACHINE", "--press", "install"], machine)
    (machine / "A" / "VSYNCTL.DLL").write_bytes(_library_bytes(2))


def _pending_restart(tools: Tools, machine: Path) -> None:
    _example(tools, machine)
    system = machine / "C" / "WINDOWS" / "SYSTEM"
    system.mkdir(parents=True, exist_ok=True)
    (system / "VSYNCTL.DLL").write_bytes(_library_bytes(1))
    (system / "VSYNCTL.001").write_bytes(_library_bytes(2))
    temp = machine / "C" / "WINDOWS" / "TEMP"
    temp.mkdir(parents=True, exist_ok=True)
    (temp / "OLD.TMP").write_bytes(b"left over\r\n")
    (machine / "C" / "WINDOWS" / "WININIT.INI").write_bytes(b"".join(_WININIT_LINES))


def _with_outputs(tools: Tools, machine: Path) -> None:
    """The example with output files of an earlier run, which the command replaces."""
    _example(tools, machine)
    (machine / "out.edid").write_bytes(b"an older EDID")
    (machine / "picture.svg").write_bytes(b"<svg>an older picture</svg>")


def _other_programs_restart(tools: Tools, machine: Path) -> None:
    """Entries of other programs: a replacement inside a folder, one across folders and a
    deletion in a folder of its own."""
    _example(tools, machine)
    for folder in ("DATA", "OTHER"):
        (machine / "C" / folder).mkdir()
    (machine / "C" / "DATA" / "A.TXT").write_bytes(b"old A\r\n")
    (machine / "C" / "DATA" / "B.TXT").write_bytes(_OTHER_NEW_A)
    (machine / "C" / "OTHER" / "Y.TXT").write_bytes(_OTHER_NEW_X)
    (machine / "C" / "OTHER" / "OLD.TXT").write_bytes(b"to be deleted\r\n")
    (machine / "C" / "WINDOWS" / "WININIT.INI").write_bytes(b"".join(_OTHER_LINES))


_OTHER_NEW_A = b"new A, another program's\r\n" * 50
_OTHER_NEW_X = b"new X, moved across folders\r\n" * 50
_OTHER_LINES = [
    b"[rename]\r\n",
    b"C:\\DATA\\A.TXT=C:\\DATA\\B.TXT\r\n",
    b"C:\\DATA\\X.TXT=C:\\OTHER\\Y.TXT\r\n",
    b"NUL=C:\\OTHER\\OLD.TXT\r\n",
]


def _other_entries_taken_out(data: bytes) -> bool:
    return any(data == b"".join(_OTHER_LINES[:1] + _OTHER_LINES[1 + done:])
               for done in range(len(_OTHER_LINES)))


_OTHER_MOVES = [  # (new bytes, target, source)
    (_OTHER_NEW_A, os.path.join("C", "DATA", "A.TXT"), os.path.join("C", "DATA", "B.TXT")),
    (_OTHER_NEW_X, os.path.join("C", "DATA", "X.TXT"), os.path.join("C", "OTHER", "Y.TXT")),
]


def _other_files_kept(state: Dict[str, bytes]) -> Optional[str]:
    """Each replacement's new bytes are at its target or still at its source."""
    for new, target, source in _OTHER_MOVES:
        if new not in (state.get(target), state.get(source)):
            return f"{target}'s new bytes are neither there nor at {source}"
    return None


SYSTEM = os.path.join("C", "WINDOWS", "SYSTEM")
PENDING = os.path.join(SYSTEM, "VSYNCTL.001")
INSTALLED = os.path.join(SYSTEM, "VSYNCTL.DLL")
WININIT = os.path.join("C", "WINDOWS", "WININIT.INI")


def _pending_entry_complete(state: Dict[str, bytes]) -> Optional[str]:
    """A WININIT.INI entry names a complete copy of one of the two libraries."""
    if b"VSYNCTL.001" in state.get(WININIT, b"") and \
            state.get(PENDING) not in (_library_bytes(1), _library_bytes(2)):
        return "WININIT.INI names VSYNCTL.001, which is not a complete library"
    return None


def _new_library_kept(state: Dict[str, bytes]) -> Optional[str]:
    """The new library is installed or still waits under its pending name."""
    if _library_bytes(2) not in (state.get(INSTALLED), state.get(PENDING)):
        return "the new library is neither installed nor pending"
    return None


_WININIT_LINES = [
    b"[rename]\r\n",
    b"C:\\WINDOWS\\SYSTEM\\VSYNCTL.DLL=C:\\WINDOWS\\SYSTEM\\VSYNCTL.001\r\n",
    b"NUL=C:\\WINDOWS\\TEMP\\OLD.TMP\r\n",
    b"NUL=C:\\WINDOWS\\TEMP\\GONE.TMP\r\n",
]


def _entries_taken_out(data: bytes) -> bool:
    """WININIT.INI with its first entries taken out, as the restart carries them out."""
    return any(data == b"".join(_WININIT_LINES[:1] + _WININIT_LINES[1 + done:])
               for done in range(len(_WININIT_LINES)))


def write_paths() -> List[WritePath]:
    put = ["vidsyn", "--machine", "MACHINE", "profile", "put"]
    store = ["vidsyn", "--machine", "MACHINE", "set", "640x480x8", "+", "adjust", "begin", "+",
             "adjust", "set", "vsize", "50", "+", "adjust", "end", "--store"]
    return [
        WritePath("profile put, a key edited", put + [MONITOR_INI, "MONITOR", "CrashKey", "new"],
                  _with_key,
                  reader=["vidsyn", "--machine", "MACHINE", "profile", "get", MONITOR_INI,
                          "MONITOR", "CrashKey"]),
        WritePath("profile put, a new file", put + [NEW_INI, "S", "k", "v"], _example,
                  reader=["vidsyn", "--machine", "MACHINE", "profile", "get", NEW_INI, "S", "k",
                          "--default", "missing"]),
        WritePath("adjust end --store, a new ADJUST.INI", store, _example,
                  reader=["vidsyn", "--machine", "MACHINE", "timing", "640,480,8"]),
        WritePath("adjust end --store, ADJUST.INI edited", store, _with_stored_adjustment,
                  reader=["vidsyn", "--machine", "MACHINE", "timing", "640,480,8"]),
        WritePath("monitor import --install",
                  ["vidsyn", "--machine", "MACHINE", "monitor", "import", "EDID", "--install"],
                  _example, reader=["vidsyn", "--machine", "MACHINE", "modes"]),
        WritePath("installer, a second install",
                  ["vidsyn-installer", "--machine", "MACHINE", "--press", "install"],
                  _second_install, invariant=_pending_entry_complete),
        WritePath("machine restart", ["vidsyn", "--machine", "MACHINE", "machine", "restart"],
                  _pending_restart, invariant=_new_library_kept,
                  stages={WININIT: _entries_taken_out}),
        WritePath("machine restart, other programs' entries",
                  ["vidsyn", "--machine", "MACHINE", "machine", "restart"],
                  _other_programs_restart, invariant=_other_files_kept,
                  stages={WININIT: _other_entries_taken_out}),
        WritePath("monitor export, a file replaced",
                  ["vidsyn", "--machine", "MACHINE", "monitor", "export", "MACHINE/out.edid"],
                  _with_outputs),
        WritePath("picture --svg, a file replaced",
                  ["vidsyn", "--machine", "MACHINE", "picture", "640x480x8", "--svg",
                   "MACHINE/picture.svg"], _with_outputs),
        WritePath("machine new", ["vidsyn", "machine", "new", "MACHINE/mine"], _example,
                  done_refusal="already exists"),
    ]


def expand(tools: Tools, args: List[str], machine: Path) -> List[str]:
    argv = [tools.program(args[0])]
    for a in args[1:]:
        argv.append(tools.edid if a == "EDID" else a.replace("MACHINE", str(machine)))
    return argv


def snapshot(machine: Path) -> Dict[str, bytes]:
    """Every file of the folder (lock files left out) by its path inside it."""
    files = {}
    for dirpath, _, names in os.walk(machine):
        for name in names:
            if name in LOCK_FILES:
                continue
            path = Path(dirpath) / name
            files[str(path.relative_to(machine))] = path.read_bytes()
    return files


def tools_from_arguments(description: str, extra=None):
    """The programs under test from the command line: --vidsyn, --installer and --source."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--vidsyn", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--source", required=True, help="the source tree")
    if extra:
        extra(parser)
    args = parser.parse_args()
    if not shutil.which("strace"):
        sys.exit(f"{description}: strace is needed (Debian package strace)")
    edid = str(Path(args.source) / "tests" / "data" / "edid" / "GSM4B32-13BFE41E979A.txt")
    return Tools(args.vidsyn, args.installer, args.source, edid), args


def report(faults: List[str], summary: str) -> int:
    """Prints every fault and the summary line; the exit status."""
    for fault in faults:
        print(f"FAULT {fault}")
    print(summary)
    return 1 if faults else 0
