#!/usr/bin/env python3
"""The Windows products under Wine, checked against the simulated PC of the same machine folder.

The downloads are checked first: build-windows/vidsyn-windows-<version>.zip and, with --bin32,
build-windows-32/vidsyn-windows-x86-<version>.zip, each a kit (the products without debug
information, the example machine laid out as it goes on Windows, REGISTRY.REG, vidsyn.h, the
example's source, the kit's README and the licence; manifests of the build's processor; the
exports by their plain names). VSYNCTL.DLL, tavkhw.dll and INSTALL.EXE are the ones of the
64-bit download; the harnesses come from the builds (the 32-bit ones run beside the 32-bit
kit's DLLs).
On a fresh Wine prefix (a temporary folder, its own wineserver and Xvfb on a free display):
  0. each kit alone: its SETUP.EXE puts the example machine in place and says what it did,
     its EXAMPLE.EXE sets a mode with the example monitor, SETUP.EXE again changes nothing,
     and SETUP.EXE /remove leaves no file or key behind;
  1. INSTALL.EXE through its real dialog, on Windows 95: the default button pressed,
     WININIT.INI checked, VSYNCTL.001 the whole new library with no copy left under another
     name, a second instance refused, a cancelled run changing nothing, an install over an
     earlier copy clearing one cut short, then `wineboot -r` putting the new VSYNCTL.DLL in
     place; and on Wine's default, a system of the NT family: no WININIT.INI, the delayed
     move in PendingFileRenameOperations, carried out by `wineboot -r`;
  2. and 3. one script of driver and applet calls through the DLL (the driver harness,
     without user32, and the applet harness, with real windows and a message loop), 64-bit
     and 32-bit, and through `vidsyn run` on the Linux simulated PC: results, record bytes,
     posted messages and ADJUST.INI bytes must be identical;
  then two threads of one process, 64-bit and 32-bit (mode sets and GetModeInfo reads: no
  torn record, and no call waiting longer than the other thread's call in progress allows),
  and the read-only cases (ADJUST.INI; WININIT.INI and VSYNCTL.001 for INSTALL.EXE) against
  the simulated PC, as nobody with a prefix of its own when the test runs as root;
  4. Windows 3.1 (Wine's version win31, the installation named by SYSTEM.INI and INSTALL.INI):
     the mode table the DLL reports is the one `vidsyn modes` shows for the same folder.
Before 1., the Win32 platform of both builds is held to the promises of the platform
interface (platform_contract.exe), and one series of platform operations (the platform probe)
gives the same answers on the simulated PC and on Wine.
Usage: wine_test.py --root SOURCE --tool build/bin/vidsyn --bin build-windows/bin
                    [--bin32 build-windows-32/bin] [--keep]
"""
import argparse
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

CALLS_SCRIPT = "tests/wine/driver_applet_calls.txt"
DIALOG_TITLE = "tavkOPAL Z7/Z9 Update V1.00"
SUCCESS_CAPTION = "Installation successfully executed"
OLD_LIBRARY = b"the VSYNCTL.DLL in use before the update\r\n"
WIN31_INSTALL_DIR = "VIDSYN"  # C:\VIDSYN, named by SYSTEM.INI's tavkpath


class Failure(Exception):
    pass


STARTED = time.time()


def log(text):
    """A line of the stage's report, with the seconds since the stage started."""
    print(f"wine: [{time.time() - STARTED:5.1f} s] {text}", flush=True)


# ----- Files, without regard to case as Windows names them -----------------------------------

def find_name(folder, name):
    """The entry of folder whose name equals name without regard to case, or None."""
    if not folder.is_dir():
        return None
    for entry in sorted(folder.iterdir()):
        if entry.name.lower() == name.lower():
            return entry
    return None


def windows_path(root, *names):
    """root/names..., each name matched to an existing entry without regard to case."""
    path = root
    for name in names:
        found = find_name(path, name)
        path = found if found else path / name
    return path


def merge_tree(source, target):
    """Copies source into target, replacing files whose names differ only in case."""
    target.mkdir(parents=True, exist_ok=True)
    for entry in sorted(source.iterdir()):
        existing = find_name(target, entry.name)
        if entry.is_dir():
            merge_tree(entry, existing if existing and existing.is_dir() else target / entry.name)
        else:
            if existing:
                existing.unlink()
            shutil.copyfile(entry, target / entry.name)


# ----- Wine --------------------------------------------------------------------------------------

class Wine:
    def __init__(self, work, user=None):
        """A prefix in work; with user (a name), every Wine command runs as that user, who
        owns work and everything in it."""
        self.work = work
        self.prefix = work / "prefix"
        self.xvfb = None
        self.windows = self.prefix / "drive_c" / "windows"
        self.wrap = []
        # TMPDIR: the server's socket folder goes with the rest into the temporary folder.
        (work / "tmp").mkdir()
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEARCH="win64", WINEDLLOVERRIDES="mscoree,mshtml=",
                        TMPDIR=str(work / "tmp"))
        if user:
            entry = pwd.getpwnam(user)
            self.wrap = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                         "--clear-groups", "--"]
            self.env.update(HOME=str(work), USER=user, LOGNAME=user)
            self.prefix.mkdir()
            self.give_to()

    def give_to(self):
        """Hands work and everything in it to the prefix's user (after files were copied in)."""
        if not self.wrap:
            return
        uid, gid = self.wrap[1].split("=")[1], self.wrap[2].split("=")[1]
        subprocess.run(["chown", "-R", f"{uid}:{gid}", str(self.work)], check=True)

    def start_server(self):
        """The prefix's own server, and the prefix made, in the background: wait_ready waits
        for it."""
        subprocess.run(self.wrap + ["wineserver", "-p"], env=self.env, check=True,
                       cwd=self.work)
        self.boot = subprocess.Popen(self.wrap + ["wineboot", "-i"], env=self.env,
                                     cwd=self.work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def wait_ready(self):
        if self.boot.wait(180) != 0:
            raise Failure(f"wineboot -i as the prefix's user exited with {self.boot.returncode}")

    def start(self):
        self.start_display()
        # One server for the whole test, started before anything else: the keys Wine keeps
        # volatile live as long as it does.
        self.prefix.mkdir()
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        self.run(["wineboot", "-i"], timeout=180)

    def start_display(self):
        """An Xvfb of the prefix's own: two Wine desktops on one display wait on each other."""
        display = next(n for n in range(90, 400) if not Path(f"/tmp/.X11-unix/X{n}").exists()
                       and not Path(f"/tmp/.X{n}-lock").exists())
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-nolisten", "tcp", "-screen", "0",
                                      "1024x768x24"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = f":{display}"
        deadline = time.time() + 20
        while not Path(f"/tmp/.X11-unix/X{display}").exists():
            if time.time() > deadline or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            time.sleep(0.1)

    def stop(self):
        if self.prefix.exists():
            subprocess.run(self.wrap + ["wineserver", "-k"], env=self.env,
                           stderr=subprocess.DEVNULL, cwd=self.work)
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
            self.xvfb = None

    def run(self, command, timeout=60, check=True):
        """Runs a command to its end. Its output goes through files, not pipes: the processes
        Wine starts in the background inherit them and would keep a pipe open."""
        with tempfile.TemporaryFile(dir=self.work) as out, \
                tempfile.TemporaryFile(dir=self.work) as err:
            process = subprocess.run(self.wrap + command, env=self.env, stdout=out,
                                     stderr=err, timeout=timeout, cwd=self.work,
                                     stdin=subprocess.DEVNULL)
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(command, process.returncode,
                                                 out.read().decode(errors="replace"),
                                                 err.read().decode(errors="replace"))
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} exited with {result.returncode}: {result.stderr}")
        return result

    def program(self, exe, *args, timeout=60, check=True):
        return self.run(["wine", str(exe), *args], timeout=timeout, check=check)

    def set_version(self, version):
        """The Windows version Wine reports to every program from now on (winecfg's
        setting)."""
        self.program("reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", version, "/f")

    def unmanaged_windows(self):
        """Windows that no window manager manages: Xvfb runs none, and Wine would wait two
        seconds for one each time a window closes."""
        self.program("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d",
                     "N", "/f")

    def set_default_version(self):
        """Wine's own default from now on: a system of the NT family."""
        self.program("reg", "delete", "HKCU\\Software\\Wine", "/v", "Version", "/f")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)

    def wait_for_window(self, title, timeout=30):
        """The id of a mapped window of that title, retrying until it is there."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$")
            ids = found.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.2)
        raise Failure(f"no window '{title}' appeared")

    def press(self, window, key):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--clearmodifiers", key)


# ----- Setting up the machine on Wine -------------------------------------------------------

def registry_values(reg_text, under):
    """(key, name, value) of every text value of a REGEDIT4 file below HKLM\\<under>."""
    values, key = [], None
    prefix = "hkey_local_machine\\" + under.lower()
    for line in reg_text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            key = name.split("\\", 1)[1] if name.lower().startswith(prefix) else None
        elif key and line.startswith('"') and '"="' in line:
            name, value = line[1:-1].split('"="', 1)
            unescape = lambda text: text.replace('\\"', '"').replace("\\\\", "\\")
            values.append((key, unescape(name), unescape(value)))
    return values


def install_machine(wine, machine, bin_dir):
    """The machine folder's C: drive, card configuration and registry on the prefix."""
    merge_tree(machine / "C", wine.prefix / "drive_c")
    shutil.copyfile(machine / "machine.ini", wine.windows / "MACHINE.INI")
    shutil.copyfile(bin_dir / "tavkhw.dll", wine.windows / "system32" / "tavkhw.dll")
    registry = machine / "registry.reg"
    if registry.exists():
        copy = wine.work / "registry.reg"
        shutil.copyfile(registry, copy)
        wine.program("regedit", "/S", copy.name)


def set_volatile_keys(wine, machine, bin_dir):
    """What regedit refuses: HKLM\\hardware, which Wine keeps in memory (and anew each boot)."""
    registry = machine / "registry.reg"
    if not registry.exists():
        return
    for key, name, value in registry_values(registry.read_text(), "hardware"):
        wine.program(bin_dir / "volatile_key.exe", key, name, value)


# ----- Step 1: the installer ---------------------------------------------------------------

INSTALLER = "C:\\UPD\\INSTALL.EXE"  # started by its DOS name: its folder holds the update


def start_installer(wine):
    return subprocess.Popen(wine.wrap + ["wine", INSTALLER], env=wine.env, cwd=wine.work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_installer(wine, keys, installs, message=SUCCESS_CAPTION):
    """Starts INSTALL.EXE, answers its dialog with the keys and, when they install, its
    message box (of that caption) with Enter."""
    process = start_installer(wine)
    try:
        dialog = wine.wait_for_window(DIALOG_TITLE)
        for key in keys:
            wine.press(dialog, key)
        if installs:
            wine.press(wine.wait_for_window(message), "Return")
        return process.wait(30)
    finally:
        if process.poll() is None:
            process.kill()


COPY_NAME = "VSYNCTL.TMP"  # the installer's copy until it is complete


def check_copy(system, new_library):
    """VSYNCTL.001 is the new library byte for byte, and the copy's own name is gone."""
    copy = windows_path(system, "VSYNCTL.001")
    if not copy.exists() or copy.read_bytes() != new_library:
        raise Failure("VSYNCTL.001 is not the whole new library")
    if find_name(system, COPY_NAME):
        raise Failure(f"INSTALL.EXE left {COPY_NAME} in the system directory")


def check_installer(wine, products):
    """The Windows 9x road (Wine set to Windows 95): WININIT.INI's [rename] section."""
    system = wine.windows / "system"
    system.mkdir(exist_ok=True)
    (system / "VSYNCTL.DLL").write_bytes(OLD_LIBRARY)
    update = wine.prefix / "drive_c" / "UPD"
    update.mkdir()
    for name in ("INSTALL.EXE", "VSYNCTL.DLL"):
        shutil.copyfile(products / name, update / name)
    new_library = (products / "VSYNCTL.DLL").read_bytes()

    run_installer(wine, ["Return"], installs=True)
    wininit = windows_path(wine.windows, "WININIT.INI")
    text = wininit.read_bytes() if wininit.exists() else b""
    entry = b"[rename]\r\nC:\\windows\\SYSTEM\\VSYNCTL.DLL=C:\\windows\\SYSTEM\\VSYNCTL.001\r\n"
    if text != entry:
        raise Failure(f"WININIT.INI holds {text!r}, expected {entry!r}")
    check_copy(system, new_library)
    if (system / "VSYNCTL.DLL").read_bytes() != OLD_LIBRARY:
        raise Failure("the library in use was touched before the restart")
    log("installed through the dialog: WININIT.INI holds the [rename] entry, VSYNCTL.001 is "
        "the whole new library and no copy of it is left under another name")

    # A second instance while the first shows its dialog does nothing and ends at once.
    first = start_installer(wine)
    try:
        dialog = wine.wait_for_window(DIALOG_TITLE)
        second = wine.program(INSTALLER, check=False, timeout=30)
        if second.returncode != 0:
            raise Failure(f"a second INSTALL.EXE returned {second.returncode}, expected 0")
        wine.press(dialog, "Escape")
        first.wait(30)
    finally:
        if first.poll() is None:
            first.kill()
    # Tab moves to "Cancel", and Enter presses the button that has the focus.
    (system / "VSYNCTL.001").unlink()
    run_installer(wine, ["Tab", "Return"], installs=False)
    # Those runs were cancelled with Escape and with Cancel: nothing changed.
    if wininit.read_bytes() != entry or find_name(system, "VSYNCTL.001"):
        raise Failure("a cancelled installer changed WININIT.INI or wrote VSYNCTL.001")
    # An earlier installation's copy is replaced, and a copy that one cut short is cleared.
    (system / "VSYNCTL.001").write_bytes(b"an earlier copy")
    (system / COPY_NAME).write_bytes(b"a copy cut short")
    run_installer(wine, ["Tab", "Tab", "space"], installs=True)
    check_copy(system, new_library)
    log("a second instance ended at once; Escape and Tab, Enter cancelled without a change; "
        "Tab, Tab, Space installed over an earlier copy and cleared one cut short")

    wine.run(["wineboot", "-r"], timeout=120)
    if windows_path(system, "VSYNCTL.DLL").read_bytes() != new_library:
        raise Failure("after wineboot -r VSYNCTL.DLL is not the new library byte for byte")
    if not find_name(wine.windows, "WININIT.BAK"):
        raise Failure("after wineboot -r there is no WININIT.BAK")
    if find_name(system, "VSYNCTL.001"):
        raise Failure("after wineboot -r VSYNCTL.001 is still there")
    log("wineboot -r put the new VSYNCTL.DLL in place and kept WININIT.BAK")


SESSION_MANAGER = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"


def pending_renames(wine):
    """PendingFileRenameOperations as reg shows it ("" when there is none)."""
    query = wine.program("reg", "query", SESSION_MANAGER, "/v", "PendingFileRenameOperations",
                         check=False)
    found = re.search(r"PendingFileRenameOperations\s+REG_MULTI_SZ\s+(.*)", query.stdout)
    return found.group(1).strip() if found else ""


def check_installer_nt(wine, products):
    """The NT road (Wine's default version): no WININIT.INI, a delayed move that replaces the
    library, carried out by `wineboot -r`. Run after check_installer, whose update is in
    place."""
    system = wine.windows / "system"
    (windows_path(system, "VSYNCTL.DLL")).write_bytes(OLD_LIBRARY)
    for old in ("WININIT.INI", "WININIT.BAK"):
        if find_name(wine.windows, old):
            find_name(wine.windows, old).unlink()
    new_library = (products / "VSYNCTL.DLL").read_bytes()
    wine.set_default_version()
    try:
        run_installer(wine, ["Return"], installs=True)
        if find_name(wine.windows, "WININIT.INI"):
            raise Failure("on the NT family INSTALL.EXE wrote WININIT.INI")
        check_copy(system, new_library)
        pending = pending_renames(wine).lower()
        expected = ("\\??\\c:\\windows\\system\\vsynctl.001\\0"
                    "!\\??\\c:\\windows\\system\\vsynctl.dll")
        if expected not in pending:
            raise Failure(f"PendingFileRenameOperations is {pending!r}: no replacing move of "
                          "VSYNCTL.001 to VSYNCTL.DLL")
        if windows_path(system, "VSYNCTL.DLL").read_bytes() != OLD_LIBRARY:
            raise Failure("the library in use was touched before the restart")
        wine.run(["wineboot", "-r"], timeout=120)
        if windows_path(system, "VSYNCTL.DLL").read_bytes() != new_library:
            raise Failure("after wineboot -r VSYNCTL.DLL is not the new library byte for byte")
        if find_name(system, "VSYNCTL.001") or pending_renames(wine):
            raise Failure("after wineboot -r VSYNCTL.001 or the pending move is still there")
    finally:
        wine.set_version("win95")
    log("NT family: no WININIT.INI, MoveFileEx's replacing move pending, and wineboot -r put "
        "the new VSYNCTL.DLL in place")


# ----- The download: vidsyn-windows-<version>.zip ---------------------------------------------

ZIP_PRODUCTS = ("VSYNCTL.DLL", "tavkhw.dll", "INSTALL.EXE", "SETUP.EXE", "EXAMPLE.EXE")
# The kit's other files, each with the file of the source tree it is a copy of.
KIT_FILES = {"README.txt": "win32/kit/README.txt", "LICENSE": "LICENSE",
             "REGISTRY.REG": "examples/machine/registry.reg",
             "WINDOWS/MACHINE.INI": "examples/machine/machine.ini",
             "include/vidsyn.h": "vidsyn/vidsyn.h",
             "source/example_client.c": "win32/kit/example_client.c"}
KIT_PROFILES = "examples/machine/C/WINDOWS/TAVK/TIMING"


class Build:
    """One of the two Windows builds: its folder, zip, objdump and manifests' processor."""

    def __init__(self, bits, bin_dir, root):
        self.bits = bits
        self.bin = bin_dir
        version = project_version(root)
        self.zip_name = f"vidsyn-windows-{version}" if bits == 64 else \
            f"vidsyn-windows-x86-{version}"
        self.objdump = "x86_64-w64-mingw32-objdump" if bits == 64 else "i686-w64-mingw32-objdump"
        self.arch = "amd64" if bits == 64 else "x86"
        self.pointer_hex = 16 if bits == 64 else 8  # a native pointer in a record, in hex digits
        self.label = f"{bits}-bit"


def project_version(root):
    found = re.search(r"project\(vidsyn VERSION (\S+)", (root / "CMakeLists.txt").read_text())
    return found.group(1)


def version_strings(data, pairs, product, archive):
    for key, value in pairs:
        pattern = re.escape(key.encode("utf-16-le")) + rb"(?:\0\0)+" + \
            re.escape(value.encode("utf-16-le"))
        if not re.search(pattern, data):
            raise Failure(f"{archive}: {product}'s version resource lacks {key} {value}")


def unpack_zip(root, build, work):
    """Unpacks the download into work and checks what it holds: the products without debug
    information and with the resources a Windows user meets, the example machine laid out as
    it goes on Windows, the header, the example's source, the kit's README and the licence.
    Returns the kit's folder."""
    archive = build.bin.parent / f"{build.zip_name}.zip"
    if not archive.exists():
        raise Failure(f"there is no {archive}")
    profiles = sorted(p.name for p in (root / KIT_PROFILES).iterdir())
    expected_files = dict(KIT_FILES, **{f"WINDOWS/TAVK/TIMING/{p}": f"{KIT_PROFILES}/{p}"
                                        for p in profiles})
    with zipfile.ZipFile(archive) as download:
        names = sorted(n for n in download.namelist() if not n.endswith("/"))
        expected = sorted(f"{build.zip_name}/{n}" for n in ZIP_PRODUCTS + tuple(expected_files))
        if names != expected:
            raise Failure(f"{archive.name} holds {names}, expected {expected}")
        target = work / f"download-{build.bits}"
        download.extractall(target)
    folder = target / build.zip_name
    for name, source in expected_files.items():
        if (folder / name).read_bytes() != (root / source).read_bytes():
            raise Failure(f"the {name} of {archive.name} is not the project's {source}")
    for product in ZIP_PRODUCTS:
        sections = subprocess.run([build.objdump, "-h", str(folder / product)],
                                  capture_output=True, text=True, check=True).stdout
        if ".debug" in sections or re.search(r"^\s*\d+\s+/\d+", sections, re.M):
            raise Failure(f"{archive.name}: {product} carries debug information")
    for product in ("INSTALL.EXE", "SETUP.EXE"):
        data = (folder / product).read_bytes()
        if not re.search(rb'requestedExecutionLevel level="requireAdministrator"', data):
            raise Failure(f"{product} has no manifest asking for administrator rights")
        if not re.search(rb'processorArchitecture="' + build.arch.encode() + rb'"', data):
            raise Failure(f"{archive.name}: {product}'s manifest does not name {build.arch}")
    version_strings((folder / "INSTALL.EXE").read_bytes(),
                    (("OriginalFilename", "INSTALL.EXE"), ("FileVersion", "1.00"),
                     ("CompanyName", "The vidsyn developers"),
                     ("LegalCopyright", "Copyright (c) 2026 The vidsyn developers, MIT License")),
                    "INSTALL.EXE", archive.name)
    sizes = ", ".join(f"{p} {(folder / p).stat().st_size // 1024} KiB" for p in ZIP_PRODUCTS)
    log(f"{archive.name}: {sizes} without debug information; the example machine, REGISTRY.REG, "
        f"vidsyn.h, the example's source, README.txt and LICENSE; INSTALL.EXE and SETUP.EXE ask "
        f"for administrator rights on {build.arch}")
    return folder


# ----- The kit on a fresh system ---------------------------------------------------------------

EXAMPLE_MONITOR = "monitor: Example 17 inch monitor"
EXAMPLE_MODE = "SetMode 640 x 480, 8 bits: result 0, mode 640 x 480, 8 bits"


def kit_state(wine):
    """What the kit's set-up leaves on the system: the TAVK folder's files, MACHINE.INI and
    the keys below HKLM\\ENUM, HKLM\\hardware\\tavk and HKLM\\SOFTWARE\\VIDSYN."""
    files = sorted(str(p.relative_to(wine.windows)).upper() for p in wine.windows.rglob("*")
                   if p.is_file() and (str(p.relative_to(wine.windows)).upper().startswith("TAVK")
                                       or p.name.upper() == "MACHINE.INI"))
    keys = []
    for key in ("HKLM\\ENUM", "HKLM\\hardware\\tavk", "HKLM\\SOFTWARE\\VIDSYN"):
        query = wine.program("reg", "query", key, "/s", check=False)
        keys.append(query.stdout.strip() if query.returncode == 0 else "")
    return files, keys


def check_kit(wine, kit, build):
    """The kit alone on a fresh prefix: SETUP.EXE puts the example machine in place and says
    so, EXAMPLE.EXE sets a mode with the example monitor, SETUP.EXE /remove takes it all
    away, and EXAMPLE.EXE then finds no machine."""
    setup = wine.program(kit / "SETUP.EXE", timeout=60, check=False)
    if setup.returncode != 0 or "SETUP: done." not in setup.stdout:
        raise Failure(f"{build.label} SETUP.EXE exited with {setup.returncode}:\n{setup.stdout}")
    for line in ("copied   C:\\windows\\TAVK\\TIMING\\TIMING.INI",
                 "set      hardware\\tavk (volatile: gone at the next start): TVNorm",
                 "set      ENUM\\MONITOR\\EXAMPLE17\\0001: DeviceDesc, Driver"):
        if line not in setup.stdout:
            raise Failure(f"{build.label} SETUP.EXE did not say '{line}':\n{setup.stdout}")
    example = wine.program(kit / "EXAMPLE.EXE", timeout=60, check=False)
    if example.returncode != 0 or EXAMPLE_MONITOR not in example.stdout or \
            EXAMPLE_MODE not in example.stdout or str(kit.name) not in example.stdout:
        raise Failure(f"{build.label} EXAMPLE.EXE exited with {example.returncode}:\n"
                      f"{example.stdout}")
    if build.bits == 64:
        log("the kit's set-up on a fresh prefix:\n    " +
            setup.stdout.strip().replace("\r", "").replace("\n", "\n    "))
        log("EXAMPLE.EXE:\n    " + example.stdout.strip().replace("\r", "").replace("\n", "\n    "))
    again = wine.program(kit / "SETUP.EXE", timeout=60, check=False)
    if again.returncode != 0 or "copied" in again.stdout:
        raise Failure(f"{build.label} SETUP.EXE run again copied or failed:\n{again.stdout}")
    removed = wine.program(kit / "SETUP.EXE", "/remove", timeout=60, check=False)
    state = kit_state(wine)
    if removed.returncode != 0 or state != ([], ["", "", ""]):
        raise Failure(f"{build.label} SETUP.EXE /remove exited with {removed.returncode} and "
                      f"left {state}:\n{removed.stdout}")
    after = wine.program(kit / "EXAMPLE.EXE", timeout=60, check=False)
    if after.returncode == 0 or EXAMPLE_MONITOR in after.stdout:
        raise Failure(f"{build.label} EXAMPLE.EXE still set a mode after /remove:\n{after.stdout}")
    log(f"{build.label} kit: SETUP.EXE set the example machine up, EXAMPLE.EXE set 640 x 480 "
        "with the example monitor, SETUP.EXE again changed nothing, /remove left no file or key")


# ----- Two threads of one process ------------------------------------------------------------

THREAD_MILLISECONDS = 1500


def check_threads(wine, bin_dir):
    """One thread sets modes, another reads GetModeInfo, for a second and a half (longer when
    the reader has not yet seen every mode): no torn record, every mode set as it is alone."""
    run = wine.program(bin_dir / "thread_harness.exe", str(THREAD_MILLISECONDS), check=False,
                       timeout=60)
    try:
        counts = json.loads(run.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        raise Failure(f"thread_harness.exe gave no counts: {run.stdout} {run.stderr}")
    if run.returncode != 0 or counts["torn"] or counts["changed_sets"] or \
            counts["failed_reads"] or not counts["fair"]:
        raise Failure(f"two threads: {counts}")
    if len(set(counts["modes"])) != len(counts["modes"]) or \
            counts["modes_seen"] != len(counts["modes"]) or counts["reads"] < 100:
        raise Failure(f"two threads did not overlap over distinct modes: {counts}")
    log(f"two threads ({bin_dir.name}): {counts['sets']} mode sets and {counts['reads']} GetModeInfo reads, no "
        f"torn record; longest read {counts['longest_read_us'] / 1000:.2f} ms and longest set "
        f"{counts['longest_set_us'] / 1000:.2f} ms waiting included, against "
        f"{counts['longest_read_alone_us'] / 1000:.2f} and {counts['longest_set_alone_us'] / 1000:.2f} "
        f"ms alone (limit {counts['wait_limit_us'] / 1000:.1f} ms)")


# ----- Read-only files, as a user without the rights to write them -------------------------------

READ_ONLY_SCRIPT = "tests/wine/read_only_calls.txt"
READ_ONLY_ADJUST = b"; stored adjustments\r\n[other card & monitor]\r\n640,480,8=2,0,0,0\r\n"


def start_user_wine(wine):
    """Wine running as root opens a read-only file for writing. When the test runs as root,
    the read-only cases run as nobody, with a prefix of its own made in the background now."""
    if os.geteuid() != 0:
        return None
    user_wine = Wine(Path(tempfile.mkdtemp(prefix="vidsyn-wine-user-")), user="nobody")
    user_wine.start_display()
    user_wine.start_server()
    return user_wine


def check_read_only(wine, user_wine, tool, machine, products, bin_dir, root):
    """A read-only ADJUST.INI: the store refused on both sides with the same outcomes, and the
    file's bytes kept."""
    script = root / READ_ONLY_SCRIPT
    linux_machine = wine.work / "linux-read-only"
    shutil.copytree(machine, linux_machine)
    linux_adjust = adjust_file(linux_machine / "C", ["WINDOWS", "TAVK"])
    linux_adjust.write_bytes(READ_ONLY_ADJUST)
    linux_adjust.chmod(0o444)
    linux = linux_outcomes(run_linux(tool, linux_machine, script))

    side = user_wine or wine
    if user_wine:
        user_wine.wait_ready()
        install_machine(user_wine, machine, products)
        user_wine.give_to()
        user_wine.unmanaged_windows()
        user_wine.set_version("win95")
        set_volatile_keys(user_wine, machine, bin_dir)
    else:
        reset_installation(machine, wine.prefix / "drive_c", ["WINDOWS", "TAVK"])
    system = side.windows / "system"
    system.mkdir(exist_ok=True)
    shutil.copyfile(products / "VSYNCTL.DLL", windows_path(system, "VSYNCTL.DLL"))
    wine_adjust = adjust_file(side.prefix / "drive_c", ["WINDOWS", "TAVK"])
    wine_adjust.write_bytes(READ_ONLY_ADJUST)
    wine_adjust.chmod(0o444)
    windows_script = side.work / "read-only-calls.txt"
    shutil.copyfile(script, windows_script)
    side.give_to()
    if side.wrap and subprocess.run(side.wrap + ["test", "-w", str(wine_adjust)]).returncode == 0:
        raise Failure("the prefix's user may write the read-only ADJUST.INI")
    run = side.program(bin_dir / "driver_harness.exe", str(windows_script), timeout=120)
    compare("read-only ADJUST.INI", script, [dict(o) for o in linux],
            wine_outcomes(run.stdout.splitlines(), linux, False))
    refused = [o for o in linux if o["command"] == "vsc" and o["result"] == -4]
    if not refused:
        raise Failure("read-only ADJUST.INI: the simulated PC did not refuse the store with -4")
    for label, path in (("simulated PC", linux_adjust), ("Wine", wine_adjust)):
        if path.read_bytes() != READ_ONLY_ADJUST:
            raise Failure(f"read-only ADJUST.INI: {label} changed the file")
    who = "as nobody with a prefix of its own" if user_wine else "as this user"
    log(f"read-only ADJUST.INI {who}: {len(linux)} outcomes identical, {len(refused)} stores "
        "refused with -4, the file unchanged on both sides")
    check_read_only_installs(side, tool, machine, products)
    if user_wine:
        user_wine.stop()  # its server and display are not needed any more


# The installer's read-only cases: (name, the file made read-only, what stands there before).
# A read-only WININIT.INI cannot take the entry; a read-only VSYNCTL.001 that an earlier
# installation left cannot be replaced; a read-only SYSTEM folder (None: the folder itself)
# takes no copy, whoever runs the simulated PC.
READ_ONLY_INSTALLS = (
    ("WININIT.INI", ("WININIT.INI",), b"[rename]\r\nC:\\APP\\X.DLL=C:\\APP\\X.NEW\r\n"),
    ("VSYNCTL.001", ("SYSTEM", "VSYNCTL.001"), b"an earlier copy"),
    ("SYSTEM folder", ("SYSTEM",), None),
)
ABORT_CAPTION = "Installation aborted"


def install_outcome(windows):
    """WININIT.INI and the system directory's files, by name in capitals."""
    wininit = find_name(windows, "WININIT.INI")
    system = find_name(windows, "SYSTEM")
    return (wininit.read_bytes() if wininit else None,
            {e.name.upper(): e.read_bytes() for e in sorted(system.iterdir()) if e.is_file()})


def prepare_install(windows, update, products, read_only, before):
    system = windows_path(windows, "SYSTEM")
    if system.exists():
        system.chmod(0o755)
        shutil.rmtree(system)
    system.mkdir()
    (system / "VSYNCTL.DLL").write_bytes(OLD_LIBRARY)
    for old in ("WININIT.INI", "WININIT.BAK"):
        if find_name(windows, old):
            find_name(windows, old).unlink()
    update.mkdir(exist_ok=True)
    for name in ("INSTALL.EXE", "VSYNCTL.DLL"):
        shutil.copyfile(products / name, update / name)
    target = windows_path(windows, *read_only)
    if before is None:
        target.chmod(0o555)
    else:
        target.write_bytes(before)
        target.chmod(0o444)


def check_read_only_installs(side, tool, machine, products):
    """Each read-only case on the simulated PC (vidsyn-installer) and through INSTALL.EXE's
    dialog on Wine: the same message and the same files afterwards."""
    installer = tool.parent / "vidsyn-installer"
    for name, read_only, before in READ_ONLY_INSTALLS:
        linux_machine = side.work / f"linux-install-{name}"
        shutil.copytree(machine, linux_machine)
        linux_windows = windows_path(linux_machine / "C", "WINDOWS")
        prepare_install(linux_windows, linux_machine / "C" / "UPD", products, read_only, before)
        ours = subprocess.run([str(installer), "--machine", str(linux_machine), "--module",
                               INSTALLER, "--press", "install"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        if not ours.stdout.startswith(ABORT_CAPTION + ":"):
            raise Failure(f"read-only {name}: the simulated PC's installer said {ours.stdout!r}")
        prepare_install(side.windows, side.prefix / "drive_c" / "UPD", products, read_only,
                        before)
        side.give_to()
        run_installer(side, ["Return"], installs=True, message=ABORT_CAPTION)
        if install_outcome(linux_windows) != install_outcome(side.windows):
            raise Failure(f"read-only {name}: the installation left\n  simulated PC: "
                          f"{install_outcome(linux_windows)}\n  Wine:         "
                          f"{install_outcome(side.windows)}")
        windows_path(side.windows, "SYSTEM").chmod(0o755)
    # Where the cases ran on the main prefix, the steps after them find the update in place.
    shutil.copyfile(products / "VSYNCTL.DLL", windows_path(side.windows, "SYSTEM", "VSYNCTL.DLL"))
    side.give_to()
    log(f"read-only {', '.join(n for n, _, _ in READ_ONLY_INSTALLS)}: INSTALL.EXE and the "
        "simulated PC's installer abort alike and leave the same files")


# ----- The restart's WININIT.INI: `vidsyn machine restart` against `wineboot -r` -----------

RESTART_FILES = {"DEL1.TXT": "delete me", "DEL2.TXT": "delete me too", "OLD.TXT": "old",
                 "OLD.NEW": "new", "FRESH.NEW": "fresh", "STEP0.TXT": "step 0",
                 "STEP1.TXT": "step 1", "KEEP.TXT": "kept"}
RESTART_WININIT = ("[rename]\r\n"
                   "NUL=C:\\WINDOWS\\PROBE\\DEL1.TXT\r\n"
                   "; a comment line\r\n"
                   "nul=C:\\WINDOWS\\PROBE\\DEL2.TXT\r\n"
                   "C:\\WINDOWS\\PROBE\\OLD.TXT=C:\\WINDOWS\\PROBE\\OLD.NEW\r\n"
                   "C:\\WINDOWS\\PROBE\\FRESH.TXT = C:\\WINDOWS\\PROBE\\FRESH.NEW\r\n"
                   "C:\\WINDOWS\\PROBE\\CHAIN.TXT=C:\\WINDOWS\\PROBE\\STEP1.TXT\r\n"
                   "C:\\WINDOWS\\PROBE\\STEP1.TXT=C:\\WINDOWS\\PROBE\\STEP0.TXT\r\n")


def restart_outcome(windows):
    """The probe folder's files by name (in capitals) with their text, and which WININIT
    files the Windows directory holds."""
    folder = find_name(windows, "PROBE")
    files = {entry.name.upper(): entry.read_text() for entry in sorted(folder.iterdir())}
    wininit = sorted(entry.name.upper() for entry in windows.iterdir()
                     if entry.name.upper().startswith("WININIT."))
    return files, wininit


def prepare_restart(windows):
    folder = windows / "PROBE"
    folder.mkdir()
    for name, text in RESTART_FILES.items():
        (folder / name).write_text(text)
    # A read-only target: the start-up replaces it as any other.
    (folder / "OLD.TXT").chmod(0o444)
    for old in ("WININIT.INI", "WININIT.BAK"):
        if find_name(windows, old):
            find_name(windows, old).unlink()
    (windows / "WININIT.INI").write_text(RESTART_WININIT, newline="")


def check_restart(wine, tool, machine):
    linux_machine = wine.work / "restart-machine"
    shutil.copytree(machine, linux_machine)
    linux_windows = windows_path(linux_machine / "C", "WINDOWS")
    prepare_restart(linux_windows)
    subprocess.run([str(tool), "--machine", str(linux_machine), "machine", "restart"],
                   capture_output=True, check=True)
    prepare_restart(wine.windows)
    wine.run(["wineboot", "-r"], timeout=120)
    ours, theirs = restart_outcome(linux_windows), restart_outcome(wine.windows)
    if ours != theirs:
        raise Failure(f"the restart's WININIT.INI differs:\n  simulated PC: {ours}\n"
                      f"  Wine:         {theirs}")
    log("restart: WININIT.INI's deletions, replacements and order as wineboot -r carries them out")


# ----- Steps 2 and 3: the same calls on both sides -------------------------------------------

def record_bytes_of_mode(fields):
    """The 12 bytes of a ModeRequest the tool shows as fields."""
    names = ("width", "height", "bpp", "virtual_width", "lines", "line_bytes")
    return b"".join(int(fields[name]).to_bytes(2, "little") for name in names).hex()


POSTED = re.compile(r"PostMessage window 0x([0-9A-F]{4}) message 0x([0-9A-F]{4}) "
                    r"wParam 0x([0-9A-F]{4}) lParam 0x([0-9A-F]{8})")


def linux_outcomes(lines):
    """What each command of a `vidsyn --json run` gave, in the harness's terms."""
    outcomes = []
    for line in lines:
        o = json.loads(line)
        command = o["command"].split()[0]
        if command == "trace":
            posted = [[int(g, 16) for g in POSTED.search(t).groups()]
                      for t in o.get("trace", []) if POSTED.search(t)]
            outcomes.append({"command": "trace", "posted": posted})
            continue
        outcome = {"command": command, "result": o["result"]}
        if "data" in o:
            outcome["data"] = o["data"]
        else:
            outcome["record"] = o.get("record", "")
        if "zoom_mode" in o:
            outcome["zoom_mode"] = record_bytes_of_mode(o["zoom_mode"])
        outcomes.append(outcome)
    return outcomes


def wine_outcomes(lines, linux, messages):
    """The harness's lines cut to what the tool shows: a record to the tool's length, the
    pointer at the start of a ZoomRequest left out on both sides; posted messages only from
    a harness that has windows."""
    outcomes = []
    for line, theirs in zip(lines, linux + [None] * len(lines)):
        o = json.loads(line)
        if o["command"] == "trace":
            outcomes.append({"command": "trace", "posted": o["posted"] if messages else
                             (theirs or {}).get("posted")})
            continue
        outcome = {"command": o["command"], "result": o["result"]}
        if "data" in o:
            outcome["data"] = o["data"]
        else:
            length = len((theirs or {}).get("record", o["record"]))
            outcome["record"] = o["record"][:length]
        if "zoom_mode" in o:
            outcome["zoom_mode"] = o["zoom_mode"]
        outcomes.append(outcome)
    return outcomes


def mask_zoom_pointers(script_lines, outcomes, pointer_hex=16, lengths=None):
    """The native pointer at the start of a ZoomRequest (pointer_hex digits) as 16 p's on
    every side; with lengths, each record is then cut to the length of the other side's (a
    32-bit ZoomRequest is 4 bytes shorter than the 64-bit one of the simulated PC)."""
    for index, (words, outcome) in enumerate(zip(script_lines, outcomes)):
        if words[:2] in (["call", "0x1000"], ["call", "4096"]) and outcome.get("record"):
            outcome["record"] = "p" * 16 + outcome["record"][pointer_hex:]
            if lengths:
                outcome["record"] = outcome["record"][:lengths[index]]


def script_commands(script):
    lines = []
    for line in script.read_text().splitlines():
        words = line.split()
        if words and not words[0].startswith("#"):
            lines.append(words)
    return lines


def compare(name, script, linux, wine_side, pointer_hex=16):
    commands = script_commands(script)
    mask_zoom_pointers(commands, linux)
    mask_zoom_pointers(commands, wine_side, pointer_hex,
                       [len(o.get("record", "")) for o in linux])
    differences = []
    if len(linux) != len(wine_side):
        differences.append(f"{len(linux)} outcomes on Linux, {len(wine_side)} under Wine")
    for words, ours, theirs in zip(commands, linux, wine_side):
        if ours != theirs:
            differences.append(f"{' '.join(words)}\n    simulated PC: {ours}\n    Wine:         {theirs}")
    if differences:
        raise Failure(f"{name}: the simulated PC and Wine differ:\n  " + "\n  ".join(differences))


def adjust_file(drive_c, install_dir):
    return windows_path(drive_c, *install_dir, "TIMING", "ADJUST.INI")


def reset_installation(machine, drive_c, install_dir):
    """The installation directory as the machine folder holds it, nothing stored since."""
    target = windows_path(drive_c, *install_dir)
    if target.exists():
        shutil.rmtree(target)
    merge_tree(windows_path(machine / "C", *install_dir), target)


def run_linux(tool, machine, script):
    result = subprocess.run([str(tool), "--machine", str(machine), "--json", "run", str(script)],
                            capture_output=True, text=True, timeout=120)
    if result.returncode not in (0, 1):
        raise Failure(f"vidsyn run exited with {result.returncode}: {result.stderr}")
    return result.stdout.splitlines()


def same_calls(wine, tool, machine, script, bin_dir, install_dir, label, pointer_hex=16):
    """Runs the script on both sides and compares; returns the applet's outcomes."""
    linux_machine = wine.work / f"linux-{label}"
    shutil.copytree(machine, linux_machine)
    linux = linux_outcomes(run_linux(tool, linux_machine, script))
    linux_adjust = adjust_file(linux_machine / "C", install_dir)
    drive_c = wine.prefix / "drive_c"
    windows_script = wine.work / "calls.txt"
    shutil.copyfile(script, windows_script)
    applet = None
    for harness, messages in (("driver_harness.exe", False), ("applet_harness.exe", True)):
        reset_installation(machine, drive_c, install_dir)
        run = wine.program(bin_dir / harness, str(windows_script), timeout=120)
        outcomes = wine_outcomes(run.stdout.splitlines(), linux, messages)
        compare(f"{label}, {harness}", script, [dict(o) for o in linux], outcomes, pointer_hex)
        ours = linux_adjust.read_bytes() if linux_adjust.exists() else None
        wine_adjust = adjust_file(drive_c, install_dir)
        theirs = wine_adjust.read_bytes() if wine_adjust.exists() else None
        if ours != theirs:
            raise Failure(f"{label}, {harness}: ADJUST.INI differs:\n  simulated PC: {ours!r}\n"
                          f"  Wine:         {theirs!r}")
        applet = outcomes
    log(f"{label}: {len(linux)} outcomes and ADJUST.INI identical on the simulated PC and Wine")
    return applet


def check_messages_arrived(outcomes):
    received = [p for o in outcomes if o["command"] == "trace" for p in o["posted"]]
    if not received:
        raise Failure("the applet's windows received no change message")
    log(f"the applet's real windows received {len(received)} change messages")


# ----- Step 4: Windows 3.1 -------------------------------------------------------------------

WIN31_SYSTEM_INI = ("[boot]\r\nshell=progman.exe\r\n\r\n[XBOOT.DESCRIPTION]\r\n"
                    f"tavkpath=C:\\{WIN31_INSTALL_DIR}\r\n")
WIN31_INSTALL_INI = "[card1]\r\ncard_file=card021A.ini\r\nmonitor=Example 17 inch monitor\r\n"


def win31_machine(machine, work):
    """The machine as a Windows 3.1 installation under C:\\VIDSYN, named by SYSTEM.INI."""
    folder = work / "win31-machine"
    shutil.copytree(machine, folder)
    config = folder / "machine.ini"
    config.write_text(re.sub(r"(?im)^version=.*$", "version=3.10", config.read_text()))
    windows = windows_path(folder / "C", "WINDOWS")
    shutil.move(str(windows_path(windows, "TAVK")), str(folder / "C" / WIN31_INSTALL_DIR))
    windows_path(windows, "SYSTEM.INI").write_text(WIN31_SYSTEM_INI, newline="")
    timing = windows_path(folder / "C", WIN31_INSTALL_DIR, "TIMING")
    (timing / "INSTALL.INI").write_text(WIN31_INSTALL_INI, newline="")
    return folder


def win31_script(tool, machine, work):
    """Enable, the resolutions, and the rates of every mode of `vidsyn modes`'s active table."""
    modes = json.loads(subprocess.run([str(tool), "--machine", str(machine), "modes", "--json"],
                                      capture_output=True, text=True, check=True).stdout)
    active = modes[modes["active_profile"] + "_profile"]
    if not active["modes"]:
        raise Failure("the Windows 3.1 machine has an empty mode table on Linux")
    lines = ["call 1 0 0d00", "vsc 11 600 0000", "vsc 13 32 0000", "vsc 25 0 3800"]
    for mode in active["modes"]:
        request = b"".join(int(mode[k]).to_bytes(2, "little") for k in ("width", "height", "bpp"))
        lines.append("vsc 14 0 0600" + request.hex() + "00000000")
    script = work / "win31-calls.txt"
    script.write_text("\n".join(lines) + "\n")
    return script, active["modes"]


def check_win31(wine, tool, machine, bin_dir):
    folder = win31_machine(machine, wine.work)
    wine.set_version("win31")
    windows_tavk = find_name(wine.windows, "TAVK")
    if windows_tavk:
        shutil.rmtree(windows_tavk)  # the Windows 95 place must not answer
    merge_tree(folder / "C", wine.prefix / "drive_c")
    script, modes = win31_script(tool, folder, wine.work)
    outcomes = same_calls(wine, tool, folder, script, bin_dir, [WIN31_INSTALL_DIR], "Windows 3.1")
    rates = [o for o in outcomes if o["command"] == "vsc"][3:]
    for mode, rate in zip(modes, rates):
        record = bytes.fromhex(rate["record"])
        h_freq, v_freq = (int.from_bytes(record[i:i + 2], "little") for i in (8, 10))
        if rate["result"] != 0 or (h_freq, v_freq) != (mode["h_freq"], mode["v_freq"]):
            raise Failure(f"Windows 3.1: {mode['name']} has {h_freq}, {v_freq} under Wine, "
                          f"{mode['h_freq']}, {mode['v_freq']} in vidsyn modes")
    log(f"Windows 3.1: the {len(modes)} modes of the table agree with vidsyn modes")


def check_dll_identity(products, build):
    """VSYNCTL.DLL: module VIDSYN, VSC as ordinal 1 and VIDSYN as ordinal 3 by name, and the
    version resource in U.S. English, code page 1252; tavkhw.dll: hw_detect by its plain
    name (no stdcall decoration in the 32-bit build either)."""
    library = products / "VSYNCTL.DLL"
    dump = subprocess.run([build.objdump, "-p", str(library)], capture_output=True,
                          text=True, check=True).stdout
    hw = subprocess.run([build.objdump, "-p", str(products / "tavkhw.dll")],
                        capture_output=True, text=True, check=True).stdout
    if re.findall(r"^\s+\[\s*\d+\] (\S+)$", hw, re.M) != ["hw_detect"]:
        raise Failure(f"{build.label} tavkhw.dll does not export hw_detect alone by that name")
    exports = re.findall(r"^\s+\[\s*(\d+)\] (\w+)$", dump, re.M)
    base = re.search(r"^Ordinal Base\s+(\d+)", dump, re.M)
    ordinals = {name: int(index) + int(base.group(1)) for index, name in exports} if base else {}
    if ordinals != {"VSC": 1, "VIDSYN": 3} or not re.search(r"^Name .* VIDSYN", dump, re.M):
        raise Failure(f"VSYNCTL.DLL exports {ordinals}, expected VSC @1 and VIDSYN @3 of VIDSYN")
    if not re.search(r"Entry: ID: 0x000010,.*\n.*\n.*\n.*\n.*Entry: ID: 0x000409", dump):
        raise Failure("VSYNCTL.DLL has no U.S. English version resource")
    # Each string of the resource: its key, a NUL and padding, its value, in UTF-16.
    data = library.read_bytes()
    for key, value in (("FileDescription", "VIDSYN - Timing Initialization DLL"),
                       ("FileVersion", "0.0.029"), ("InternalName", "VIDSYN"),
                       ("OriginalFilename", "VIDSYN.DLL"), ("ProductVersion", "0.0.029"),
                       ("040904E4", "")):
        pattern = re.escape(key.encode("utf-16-le")) + rb"(?:\0\0)+" + \
            re.escape(value.encode("utf-16-le"))
        if not re.search(pattern, data):
            raise Failure(f"VSYNCTL.DLL's version resource lacks {key} {value}")
    log(f"{build.label} VSYNCTL.DLL: VSC @1, VIDSYN @3, the version resource of module VIDSYN; "
        "tavkhw.dll: hw_detect")


def check_platform_probe(wine, tool, machine, bin_dir):
    """One series of platform operations on the simulated PC and on Wine: every answer the
    same (the system's INI reader, files, registry, environment)."""
    folder = wine.work / f"probe-machine-{bin_dir.name}"
    shutil.copytree(machine, folder)
    ours = subprocess.run([str(tool.parent / "probe_simulated_pc"), str(folder)],
                          capture_output=True, text=True, check=True).stdout.splitlines()
    theirs = [line.rstrip("\r") for line in
              wine.program(bin_dir / "probe_win32.exe").stdout.splitlines()]
    differences = [f"simulated PC: {a}\n    Wine:         {b}"
                   for a, b in zip(ours, theirs) if a != b]
    if len(ours) != len(theirs) or differences:
        raise Failure("the platform probe differs between the simulated PC and Wine:\n  " +
                      "\n  ".join(differences or [f"{len(ours)} lines, {len(theirs)} lines"]))
    log(f"platform probe ({bin_dir.name}): {len(ours)} answers identical on the simulated PC "
        "and Wine")


def check_platform_contract(wine, bin_dir):
    (wine.prefix / "drive_c" / "CONTRACT").mkdir(exist_ok=True)
    run = wine.program(bin_dir / "platform_contract.exe", "C:\\CONTRACT", check=False)
    if run.returncode != 0:
        raise Failure(f"the Win32 platform breaks the interface's promises:\n{run.stdout}")
    log(f"the Win32 platform ({bin_dir.name}) keeps the interface's promises (files, modules, "
        "registry, version)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("--tool", type=Path, required=True)
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--bin32", type=Path, help="the 32-bit build's bin folder")
    parser.add_argument("--machine", type=Path)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    machine = (args.machine or args.root / "examples" / "machine").resolve()
    bin_dir, tool = args.bin.resolve(), args.tool.resolve()
    started = time.time()
    work = Path(tempfile.mkdtemp(prefix="vidsyn-wine-"))
    wine = Wine(work)
    user_wine = None
    failed = False
    try:
        # VSYNCTL.DLL, tavkhw.dll and INSTALL.EXE as the download holds them; the harnesses
        # from the build.
        root = args.root.resolve()
        builds = [Build(64, bin_dir, root)]
        if args.bin32:
            builds.append(Build(32, args.bin32.resolve(), root))
        kits = [unpack_zip(root, build, work) for build in builds]
        for build, kit in zip(builds, kits):
            check_dll_identity(kit, build)
        products = kits[0]
        # The 32-bit harnesses beside the 32-bit kit's own VSYNCTL.DLL and tavkhw.dll, which
        # a program's folder offers before any other.
        harnesses32 = None
        if args.bin32:
            harnesses32 = work / "harnesses-32"
            shutil.copytree(kits[1], harnesses32)
            for name in ("driver_harness.exe", "applet_harness.exe", "thread_harness.exe",
                         "platform_contract.exe", "probe_win32.exe"):
                shutil.copyfile(builds[1].bin / name, harnesses32 / name)
        wine.start()
        user_wine = start_user_wine(wine)
        wine.unmanaged_windows()
        log(f"prefix ready in {time.time() - started:.1f} s")
        for build, kit in zip(builds, kits):
            check_kit(wine, kit, build)
        wine.set_version("win95")
        check_platform_contract(wine, bin_dir)
        if harnesses32:
            check_platform_contract(wine, harnesses32)
        install_machine(wine, machine, products)
        check_platform_probe(wine, tool, machine, bin_dir)
        if harnesses32:
            check_platform_probe(wine, tool, machine, harnesses32)
        check_installer(wine, products)
        check_installer_nt(wine, products)
        check_restart(wine, tool, machine)
        set_volatile_keys(wine, machine, bin_dir)
        applet = same_calls(wine, tool, machine, args.root / CALLS_SCRIPT, bin_dir,
                            ["WINDOWS", "TAVK"], "driver and applet calls")
        check_messages_arrived(applet)
        if harnesses32:
            applet = same_calls(wine, tool, machine, args.root / CALLS_SCRIPT, harnesses32,
                                ["WINDOWS", "TAVK"], "32-bit driver and applet calls",
                                builds[1].pointer_hex)
            check_messages_arrived(applet)
        check_threads(wine, bin_dir)
        if harnesses32:
            check_threads(wine, harnesses32)
        check_read_only(wine, user_wine, tool, machine, products, bin_dir, args.root)
        check_win31(wine, tool, machine, bin_dir)
    except (Failure, subprocess.SubprocessError, OSError) as error:
        failed = True
        print(f"wine: FAILED: {error}", file=sys.stderr)
    finally:
        wine.stop()
        if user_wine:
            user_wine.stop()
        for folder in (work, user_wine.work if user_wine else None):
            if folder is None:
                continue
            if args.keep or failed:
                print(f"wine: the prefix and outputs are kept in {folder}", file=sys.stderr)
            else:
                shutil.rmtree(folder, ignore_errors=True)
    print(f"wine: {'failed' if failed else 'passed'} in {time.time() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
