"""Runs `vidsyn applet` on a machine folder and drives its page in headless chromium.

Shared by the browser test, the screenshots and the step benchmark."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

SKIP = 77  # the exit status ctest takes for a skipped test


def browser_problem():
    """Why the browser cannot run here, or None."""
    if not shutil.which("chromium"):
        return "chromium is not installed (apt-get install chromium)"
    if not shutil.which("chromedriver"):
        return "chromedriver is not installed (apt-get install chromium-driver)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed"
    return None


class Applet:
    """The applet on its own process, on a loopback port the system picks."""

    def __init__(self, vidsyn, machine):
        self.process = subprocess.Popen(
            [vidsyn, "--machine", machine, "applet", "--no-open", "--json"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("vidsyn applet did not start: " + self.process.stderr.read())
        info = json.loads(line)
        self.address = info["address"]
        self.port = info["port"]

    def api(self, path, body=None):
        """One call of the API as the page makes it (same Host, same token)."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.address + path, data=data)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=10) as response:
            return json.loads(response.read())

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start_browser(width=1400, height=1300):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    profile = tempfile.mkdtemp(prefix="vidsyn-chromium-")
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile,
                     f"--window-size={width},{height}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.vidsyn_profile = profile
    return driver


def stop_browser(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.vidsyn_profile, ignore_errors=True)


def wait(condition, what, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def wait_idle(driver):
    """Until the page has no request in flight or waiting."""
    wait(lambda: driver.execute_script("return document.body.dataset.busy") == "0", "the page idle")


def open_page(driver, applet):
    driver.get(applet.address)
    wait(lambda: driver.find_element("id", "connection").text == "online", "the page online")
    wait_idle(driver)


def screenshot(driver, path, whole_page=False):
    """The window, or the whole page however long, as a PNG."""
    if not whole_page:
        driver.save_screenshot(path)
        return
    import base64
    metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
    size = metrics["cssContentSize"]
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
    with open(path, "wb") as file:
        file.write(base64.b64decode(shot["data"]))
