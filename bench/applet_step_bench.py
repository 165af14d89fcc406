#!/usr/bin/python3
"""The applet's step, measured in the browser: from the key press to the frame that shows the
new picture (the page's own record, from the key handler to the end of the first frame rendered after the new state was drawn),
over STEPS presses in headless chromium; and the server's memory (VmRSS) after 100 steps and
after 10,000, the rest sent as the page sends them.

Usage: bench/applet_step_bench.py [--vidsyn build/bin/vidsyn] [--steps 1000]
Prints the median and the 99th percentile of the step, and the two memory figures."""

import argparse
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "applet_server"))
import applet_browser as ab  # noqa: E402

# Presses in runs of 20 one way and 20 back, so that the position stays within 0..100.
PRESS_LOOP = """
const [count, done] = [arguments[0], arguments[arguments.length - 1]];
const app = window.vidsynApplet;
const screen = document.getElementById("screen");
app.steps.length = 0;
(async () => {
  for (let i = 0; i < count; ++i) {
    const before = app.steps.length;
    const key = Math.floor(i / 20) % 2 ? "ArrowLeft" : "ArrowRight";
    screen.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    await new Promise((resolve) => {
      const check = () => (app.steps.length > before ? resolve() : requestAnimationFrame(check));
      requestAnimationFrame(check);
    });
  }
  done(app.steps.slice());
})();
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def api_steps(applet, page, count, first):
    """count steps as the page sends them, on one kept-alive connection."""
    connection = http.client.HTTPConnection("127.0.0.1", applet.port, timeout=10)
    token = applet.address.split("/")[3]
    times = []
    for i in range(first, first + count):
        body = json.dumps({"page": page, "value": "hpos",
                           "steps": -1 if (i // 20) % 2 else 1})
        started = time.perf_counter()
        connection.request("POST", f"/{token}/api/step", body,
                           {"Content-Type": "application/json"})
        reply = json.loads(connection.getresponse().read())
        times.append((time.perf_counter() - started) * 1000)
        if not reply.get("ok"):
            raise RuntimeError(reply)
    connection.close()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vidsyn", default=os.path.join(HERE, "..", "build", "bin", "vidsyn"))
    parser.add_argument("--steps", type=int, default=1000)
    args = parser.parse_args()
    problem = ab.browser_problem()
    if problem:
        print("cannot run: " + problem)
        return 1
    work = tempfile.mkdtemp(prefix="vidsyn-applet-bench-")
    machine = os.path.join(work, "machine")
    subprocess.run([args.vidsyn, "machine", "new", machine], check=True, capture_output=True)
    applet = ab.Applet(args.vidsyn, machine)
    driver = None
    try:
        driver = ab.start_browser()
        ab.open_page(driver, applet)
        page = driver.execute_script("return window.vidsynApplet.page")
        applet.api("api/mode", {"page": page, "width": 800, "height": 600, "bpp": 16})
        ab.wait(lambda: driver.find_element("id", "current-mode").text.startswith("800"),
                "the mode")
        driver.find_element("id", "begin").click()
        ab.wait(lambda: "This page holds" in driver.find_element("id", "holder").text, "begin")
        driver.set_script_timeout(600)
        steps = driver.execute_async_script(PRESS_LOOP, args.steps)
        print(f"browser, key press to new picture drawn, {len(steps)} steps: "
              f"median {statistics.median(steps):.1f} ms, p99 {percentile(steps, 0.99):.1f} ms, "
              f"max {max(steps):.1f} ms")

        # Memory: the first 100 steps of a fresh count, then up to 10,000.
        done = len(steps)
        server = api_steps(applet, page, 100, done)
        rss_100 = applet.rss_kib()
        server += api_steps(applet, page, 9900, done + 100)
        rss_10000 = applet.rss_kib()
        print(f"server alone (one kept-alive connection), {len(server)} steps: "
              f"median {statistics.median(server):.2f} ms, p99 {percentile(server, 0.99):.2f} ms")
        print(f"server VmRSS after {done + 100} steps: {rss_100} KiB; after {done + 10000}: "
              f"{rss_10000} KiB ({rss_10000 - rss_100:+d} KiB)")
        return 0
    finally:
        if driver is not None:
            ab.stop_browser(driver)
        applet.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
