#!/usr/bin/env python3
"""Flush order: what each writing command does to the disk, in order, as strace records it.

For each write path (write_paths.py), on a folder of its own, the command's file system calls
are recorded, and the order a power loss needs is checked:

- no file of the machine folder is written in place (the folder's lock files aside): new bytes
  go to a file of another name that then takes the file's name by a rename;
- a file written by the command is flushed (fsync or fdatasync) after its last write and
  before the rename that gives it its name, and a file another program wrote (a pending
  replacement's source) is flushed by the command before it renames it: the program that wrote
  it may never have;
- after each rename, the folder of the new name is flushed before the next rename or the end,
  so that the rename itself survives; after each removal, the folder it was in.

Prints each write path's calls in a short form (writes of one file counted together) and every
fault; exits 1 when there is one.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import write_paths as wp  # noqa: E402

TRACED = "openat,write,pwrite64,writev,ftruncate,fsync,fdatasync,rename,renameat,renameat2," \
         "unlink,unlinkat"
CALL = re.compile(r"^(?P<pid>\d+)\s+(?P<name>\w+)\((?P<args>.*)\)\s+=\s+(?P<result>-?\d+)")
FD = re.compile(r"^(\d+)<(.*)>$")


def split_args(text):
    """The arguments of a call as strace writes them, split at the commas between them."""
    args, depth, quoted, current, escape = [], 0, False, "", False
    for c in text:
        if escape:
            current += c
            escape = False
            continue
        if c == "\\" and quoted:
            current += c
            escape = True
            continue
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "[{(<":
            depth += 1
        elif not quoted and c in "]})>":
            depth -= 1
        if c == "," and not quoted and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        args.append(current.strip())
    return args


def unquote(text):
    return text[1:-1] if text.startswith('"') and text.endswith('"') else text


def fd_path(arg):
    match = FD.match(arg)
    return match.group(2) if match else None


def at(folder_arg, name_arg):
    """The path a name given relative to a folder's descriptor (or AT_FDCWD) names."""
    name = unquote(name_arg)
    folder = fd_path(folder_arg)
    return name if folder is None or name.startswith("/") else os.path.join(folder, name)


def events(log, machine):
    """(kind, path[, target]) of each successful call inside the machine folder, in order."""
    root = str(machine)
    inside = lambda p: p is not None and (p == root or p.startswith(root + "/"))
    out = []
    for line in log.splitlines():
        m = CALL.match(line)
        if not m or int(m.group("result")) < 0:
            continue
        name, args = m.group("name"), split_args(m.group("args"))
        if name in ("write", "pwrite64", "writev", "ftruncate"):
            path = fd_path(args[0])
            if inside(path):
                out.append(("write", path))
        elif name in ("fsync", "fdatasync"):
            path = fd_path(args[0])
            if inside(path):
                out.append(("flush", path))
        elif name == "rename":
            src, dst = unquote(args[0]), unquote(args[1])
            if inside(src) or inside(dst):
                out.append(("rename", src, dst))
        elif name in ("renameat", "renameat2"):
            src, dst = at(args[0], args[1]), at(args[2], args[3])
            if inside(src) or inside(dst):
                out.append(("rename", src, dst))
        elif name in ("unlink", "unlinkat"):
            path = unquote(args[0]) if name == "unlink" else at(args[0], args[1])
            if inside(path):
                out.append(("remove", path))
    return out


def folder_unflushed(trace, i, folder, machine, what):
    """A fault when folder is not flushed after the change at i, before the next rename or
    the end."""
    following = trace[i + 1:]
    next_rename = next((j for j, e in enumerate(following) if e[0] == "rename"), len(following))
    if ("flush", folder) in following[:next_rename]:
        return []
    return [f"the folder {rel(folder, machine)} is not flushed after {what}"]


def faults_of(trace, machine):
    faults = []
    written = {}  # path -> index of its last write
    flushed_after = {}  # path -> index of its flush after the last write
    renamed_to = set()
    on_disk = set()  # files flushed since their last write, by the names they have now
    for i, event in enumerate(trace):
        kind, path = event[0], event[1]
        if kind == "write":
            if os.path.basename(path) in wp.LOCK_FILES:
                continue
            written[path] = i
            flushed_after.pop(path, None)
            on_disk.discard(path)
        elif kind == "flush":
            on_disk.add(path)
            if path in written:
                flushed_after[path] = i
        elif kind == "rename":
            src, dst = event[1], event[2]
            if src in written and src not in flushed_after:
                faults.append(f"{rel(src, machine)} is renamed to {rel(dst, machine)} before "
                              f"its new bytes are flushed")
            elif src not in written and src not in on_disk:
                faults.append(f"{rel(src, machine)}, another program's file, is renamed to "
                              f"{rel(dst, machine)} without being flushed first")
            if src in written:
                renamed_to.add(src)
            # A folder renamed into place publishes every file written inside it.
            for inner in [p for p in written if p.startswith(src + "/")]:
                if inner not in flushed_after:
                    faults.append(f"{rel(inner, machine)} is published by the rename of its "
                                  f"folder to {rel(dst, machine)} before its bytes are flushed")
                renamed_to.add(inner)
            if src in on_disk:
                on_disk.discard(src)
                on_disk.add(dst)
            faults += folder_unflushed(trace, i, os.path.dirname(dst), machine,
                                       f"{rel(src, machine)} is renamed to {rel(dst, machine)}")
        elif kind == "remove":
            faults += folder_unflushed(trace, i, os.path.dirname(path), machine,
                                       f"{rel(path, machine)} is removed")
    for path in written:
        if path not in renamed_to:
            faults.append(f"{rel(path, machine)} is written in place, never renamed into place")
    return faults


def rel(path, machine):
    text = os.path.relpath(path, machine)
    return "./" if text == "." else text


def summary(trace, machine):
    parts, last = [], None
    for event in trace:
        text = {"write": "write {}", "flush": "flush {}", "remove": "remove {}"}.get(event[0])
        if event[0] == "rename":
            item = f"rename {os.path.basename(event[1])} -> {rel(event[2], machine)}"
        elif event[0] == "flush" and os.path.isdir(event[1]):
            item = f"flush folder {rel(event[1], machine)}"
        else:
            item = text.format(os.path.basename(event[1]))
        if os.path.basename(event[1]) in wp.LOCK_FILES:
            continue
        if parts and item == last:
            parts[-1] = (parts[-1][0], parts[-1][1] + 1)
        else:
            parts.append((item, 1))
        last = item
    return ", ".join(f"{item} x{n}" if n > 1 else item for item, n in parts)


def main():
    tools, _ = wp.tools_from_arguments("flush order")
    scratch = Path(tempfile.mkdtemp(prefix="vidsyn-flush-")).resolve()
    all_faults = []
    try:
        for path in wp.write_paths():
            machine = scratch / re.sub(r"[^A-Za-z0-9]+", "-", path.name)
            path.setup(tools, machine)
            log = scratch / "trace.txt"
            result = subprocess.run(["strace", "-f", "-y", "-qq", "-e", f"trace={TRACED}", "-o",
                                     str(log)] + wp.expand(tools, path.command, machine),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    text=True, stdin=subprocess.DEVNULL)
            trace = events(log.read_text(errors="replace"), machine)
            faults = faults_of(trace, machine)
            if result.returncode != 0:
                faults.append(f"exited with {result.returncode}: {result.stderr.strip()[:200]}")
            print(f"{path.name}: {summary(trace, machine)}")
            all_faults += [f"{path.name}: {f}" for f in faults]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return wp.report(all_faults, f"flush order: {len(wp.write_paths())} write paths, "
                                 f"faults: {len(all_faults)}")

if __name__ == "__main__":
    sys.exit(main())
