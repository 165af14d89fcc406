#!/usr/bin/python3
"""The control applet in a real browser (headless chromium): one page sets a mode and a
second page sees it through the library's notification; the first drags and key-presses the
picture, meets a refused step and its reason, and stores. ADJUST.INI must then be byte for
byte what the console writes when it runs the same commands on a copy of the machine.

Usage: applet_browser_test.py VIDSYN [--screenshots DIR]
Exits 77 (skipped) only when the browser is not installed."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import applet_browser as ab  # noqa: E402


def adjust_ini(machine):
    path = os.path.join(machine, "C/WINDOWS/TAVK/TIMING/ADJUST.INI")
    with open(path, "rb") as file:
        return file.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vidsyn")
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    problem = ab.browser_problem()
    if problem:
        print("SKIPPED: " + problem)
        return ab.SKIP
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select

    work = tempfile.mkdtemp(prefix="vidsyn-applet-test-")
    machine = os.path.join(work, "machine")
    replay = os.path.join(work, "replay")
    subprocess.run([args.vidsyn, "machine", "new", machine], check=True, capture_output=True)
    shutil.copytree(machine, replay)
    applet = ab.Applet(args.vidsyn, machine)
    driver = None
    try:
        driver = ab.start_browser()
        ab.open_page(driver, applet)
        first = driver.current_window_handle
        driver.switch_to.new_window("window")
        ab.open_page(driver, applet)
        second = driver.current_window_handle
        find = lambda id: driver.find_element("id", id)  # noqa: E731

        # Page one sets a mode; page two follows the notification.
        driver.switch_to.window(first)
        Select(find("resolution")).select_by_value("640x480")
        Select(find("depth")).select_by_value("8")
        find("set-mode").click()
        ab.wait(lambda: find("current-mode").text == "640 × 480, 8 bits", "the mode on page one")
        driver.switch_to.window(second)
        ab.wait(lambda: find("current-mode").text == "640 × 480, 8 bits", "the mode on page two")
        ab.wait(lambda: "notified a mode set" in find("mode-message").text, "the notification")
        driver.switch_to.window(first)
        ab.wait_idle(driver)

        # Page one opens the adjustment; page two sees it held.
        find("begin").click()
        ab.wait(lambda: "This page holds" in find("holder").text, "the adjustment open")
        driver.switch_to.window(second)
        ab.wait(lambda: "holds the adjustment until" in find("holder").text, "page two told")
        driver.switch_to.window(first)

        def value(name):
            return driver.execute_script(
                f"return window.vidsynApplet.state.adjust.values.{name}.value")

        # Drag the picture to the right, then its bottom edge down.
        screen = find("screen")
        start_hpos, start_vsize = value("hpos"), value("vsize")
        shown = driver.find_element("css selector", "#screen .shown")
        ActionChains(driver).click_and_hold(shown).move_by_offset(30, 0).pause(0.2) \
            .move_by_offset(30, 0).release().perform()
        ab.wait_idle(driver)
        assert value("hpos") > start_hpos, ("the drag did not move the picture", value("hpos"))
        edge = driver.find_element("css selector", "#screen .edge.v")
        ActionChains(driver).click_and_hold(edge).move_by_offset(0, 25).release().perform()
        ab.wait_idle(driver)
        assert value("vsize") > start_vsize, ("the edge drag did not resize", value("vsize"))

        # Keys: each press is one step, Shift ten.
        screen.click()
        ab.wait_idle(driver)
        logged = len(applet.api("api/state")["commands"])
        presses = [Keys.ARROW_LEFT, Keys.ARROW_LEFT, Keys.ARROW_DOWN, "+", Keys.PAGE_DOWN,
                   Keys.SHIFT + Keys.ARROW_LEFT]
        for key in presses:
            screen.send_keys(key)
            ab.wait_idle(driver)
        steps = applet.api("api/state")["commands"][logged:]
        assert len(steps) == len(presses), steps
        assert [s.split()[2] for s in steps] == ["hpos", "hpos", "vpos", "hsize", "vsize",
                                                 "hpos"], steps
        numbers = [int(s.split()[3]) for s in steps]
        assert numbers[1] == numbers[0] - 1 and numbers[5] == numbers[1] - 10, steps
        if args.screenshots:
            Select(find("pattern")).select_by_value("crosshatch")
            ab.screenshot(driver, os.path.join(args.screenshots, "applet-adjust.png"))
            ab.screenshot(driver, os.path.join(args.screenshots, "applet-page.png"), True)
            screen.click()

        # A refused step says why and what the value can be.
        for _ in range(12):
            screen.send_keys(Keys.SHIFT + "+")
            ab.wait_idle(driver)
            if "Refused" in find("adjust-message").text:
                break
        message = find("adjust-message").text
        assert "Refused" in message and "frequency limits" in message, message
        assert "the horizontal size can be" in message, message
        if args.screenshots:
            ab.screenshot(driver, os.path.join(args.screenshots, "applet-refused.png"))

        # Undo the last step, redo it, undo it again; then store.
        find("undo").click()
        ab.wait_idle(driver)
        find("redo").click()
        ab.wait_idle(driver)
        find("undo").click()
        ab.wait_idle(driver)
        find("store").click()
        ab.wait(lambda: "ADJUST.INI now holds" in find("adjust-message").text, "the store")
        stored = adjust_ini(machine)
        driver.switch_to.window(second)
        ab.wait(lambda: "No adjustment is open" in find("holder").text, "page two told")

        # The console, given the same commands on a copy of the machine, writes the same file.
        commands = applet.api("api/state")["commands"]
        script = "\n".join(commands) + "\n"
        run = subprocess.run([args.vidsyn, "--machine", replay, "run", "-"], input=script,
                             text=True, capture_output=True)
        assert run.returncode in (0, 1), run.stderr  # 1: the refused step, refused again
        console = adjust_ini(replay)
        assert stored == console, (stored, console, script)
        errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
        assert not errors, errors
        print("stored:", stored.decode().strip())
        print("the console wrote the same bytes after", len(commands), "commands")
        return 0
    finally:
        if driver is not None:
            ab.stop_browser(driver)
        applet.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
