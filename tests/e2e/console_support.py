"""Browser tests of the web console: the server with the console in its public folder, and
headless Chromium windows (through chromedriver) that find controls by role and accessible name,
as people using a screen reader or the keyboard do."""
from __future__ import annotations

import json
import shutil
from pathlib import Path
from typing import Callable, Optional

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.webelement import WebElement
from selenium.webdriver.support.ui import Select, WebDriverWait

from harness import MASTER_PASSWORD, ROOT, Server

WEB = ROOT / "web"
EXAMPLES = ROOT / "examples"
SCREENSHOTS = ROOT / "build" / "screenshots"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT = 15  # seconds; only a guard against a page that never gets there, never an assertion

# What the console writes on the browser's console when something is wrong.
SCRIPT_ERROR_SIGNS = ("Uncaught", "Could not apply", "Could not draw")

# The elements that can have each role.
ROLE_SELECTORS = {
    "button": "button, input[type=submit], input[type=button]",
    "link": "a[href]",
    "textbox": "input:not([type]), input[type=text], input[type=email], input[type=password], textarea",
    "checkbox": "input[type=checkbox]",
    "combobox": "select",
    "list": "ul, ol",
    "heading": "h1, h2, h3, h4",
}

# The shown elements of a selector under a scope (the document when null) in one of whose
# texts a name can be found: those an accessible name may be made of.
CANDIDATES_SCRIPT = """
const [scope, selector, name] = arguments;
const squeeze = (text) => (text || "").replace(/\\s+/g, " ");
const texts = (element) => [
  element.getAttribute("aria-label"), element.textContent, element.value, element.title,
  ...Array.from(element.labels || [], (label) => label.textContent),
  ...(element.getAttribute("aria-labelledby") || "").split(" ")
    .map((id) => document.getElementById(id)?.textContent),
];
return Array.from((scope || document).querySelectorAll(selector)).filter((element) =>
  element.getClientRects().length > 0 && texts(element).some((text) => squeeze(text).includes(name)));
"""

# Chromium's own services stay off: no request may leave the machine.
CHROMIUM_SWITCHES = (
    "--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,960",
    "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions",
    "--disable-default-apps", "--metrics-recording-only", "--password-store=basic",
)


def install_console(workdir: Path) -> None:
    """The console's files copied as they are into the server's public folder."""
    public = workdir / "public"
    public.mkdir(exist_ok=True)
    shutil.copytree(WEB, public, dirs_exist_ok=True)


def install_examples(workdir: Path) -> None:
    """The example groups and the full English catalogues, as scripts/run lays them out."""
    shutil.copytree(EXAMPLES / "groups", workdir / "groupTasks" / "groups", dirs_exist_ok=True)
    for catalogue in ("system_lang_log_messages.json", "grouptasks_lang_log_messages.json"):
        shutil.copy(EXAMPLES / catalogue, workdir / catalogue)


@pytest.fixture
def console(server, workdir) -> Server:
    """A started server with the console and the example groups."""
    install_console(workdir)
    install_examples(workdir)
    return server.start()


@pytest.fixture
def browsers(tmp_path):
    """Opens browser windows on a server; all are closed at the end, after a check that no
    script error happened in any of them."""
    opened: list[Browser] = []

    def open_browser(server: Server, user_agent: Optional[str] = None) -> Browser:
        browser = Browser(server, tmp_path / f"downloads{len(opened) + 1}", user_agent)
        opened.append(browser)
        return browser

    yield open_browser
    errors = []
    for browser in opened:
        errors += browser.script_errors()
        browser.quit()
    assert not errors, errors


class Browser:
    """One headless Chromium window on the console."""

    def __init__(self, server: Server, downloads: Path, user_agent: Optional[str] = None):
        self.server = server
        self.downloads = downloads
        downloads.mkdir(parents=True, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for switch in CHROMIUM_SWITCHES:
            options.add_argument(switch)
        if user_agent:
            options.add_argument(f"--user-agent={user_agent}")
        options.add_experimental_option("prefs", {
            "download.default_directory": str(downloads), "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(WAIT)

    def quit(self) -> None:
        self.driver.quit()

    # ---- finding things ------------------------------------------------------------------------

    def wait_until(self, condition: Callable[[], object], what: str, timeout: float = WAIT):
        """The first true value of the condition; stale elements (redrawn meanwhile) count as
        not yet."""
        def attempt(_driver):
            try:
                return condition()
            except StaleElementReferenceException:
                return None
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(attempt)
        except TimeoutException:
            raise AssertionError(f"timed out waiting for {what}") from None

    def all(self, role: str, name: str, within: Optional[WebElement] = None) -> list[WebElement]:
        """The shown elements of this role with exactly this accessible name (the browser's own
        computation decides, after a quick look at the texts a name can come from)."""
        candidates = self.driver.execute_script(CANDIDATES_SCRIPT, within, ROLE_SELECTORS[role], name)
        return [element for element in candidates if element.accessible_name == name]

    def find(self, role: str, name: str, within: Optional[WebElement] = None) -> WebElement:
        def found():
            elements = self.all(role, name, within)
            return elements[0] if elements else None
        return self.wait_until(found, f'{role} "{name}"')

    def absent(self, role: str, name: str, within: Optional[WebElement] = None) -> bool:
        return not self.all(role, name, within)

    def region(self, css: str) -> WebElement:
        return self.wait_until(lambda: self.driver.find_element(By.CSS_SELECTOR, css), css)

    def run(self, group_name: str) -> WebElement:
        """The newest run of a group on the workflows page."""
        return self.wait_until(lambda: next(iter(self.driver.find_elements(
            By.CSS_SELECTOR, f'article.run[aria-label="{group_name} run"]')), None), f"a run of {group_name}")

    def step(self, run: WebElement, number: int) -> WebElement:
        return run.find_element(By.CSS_SELECTOR, f'li[data-step="{number}"]')

    def step_status(self, run: WebElement, number: int) -> str:
        return self.step(run, number).find_element(By.CSS_SELECTOR, ".step-head .badge").text

    def wait_for_step(self, run: WebElement, number: int, status: str) -> WebElement:
        self.wait_until(lambda: self.step_status(run, number) == status, f'step {number} "{status}"')
        return self.step(run, number)

    def list_items(self, name: str) -> list[str]:
        return [item.text for item in self.find("list", name).find_elements(By.CSS_SELECTOR, ":scope > li")]

    def nav_links(self) -> list[str]:
        nav = self.driver.find_element(By.CSS_SELECTOR, 'nav[aria-label="Main"]')
        return [link.text for link in nav.find_elements(By.CSS_SELECTOR, "a")]

    def text(self) -> str:
        return self.driver.find_element(By.TAG_NAME, "body").text

    def shows(self, text: str, timeout: float = WAIT) -> None:
        self.wait_until(lambda: text in self.text(), f'"{text}" on the page', timeout)

    # ---- acting ---------------------------------------------------------------------------------

    def open(self, path: str = "/") -> None:
        self.driver.get(self.server.url(path))

    def click(self, role: str, name: str, within: Optional[WebElement] = None) -> None:
        self.find(role, name, within).click()

    def fill(self, name: str, text: str, within: Optional[WebElement] = None) -> None:
        box = self.find("textbox", name, within)
        box.clear()
        box.send_keys(text)

    def choose(self, name: str, option: str, within: Optional[WebElement] = None) -> None:
        Select(self.find("combobox", name, within)).select_by_visible_text(option)

    def sign_in(self, username: str = "admin", password: str = MASTER_PASSWORD) -> None:
        self.open()
        self.fill("Username", username)
        self.fill("Password", password)
        self.click("button", "Sign in")
        self.wait_until(lambda: self.driver.find_elements(By.CSS_SELECTOR, 'nav[aria-label="Main"]'),
                        "the signed-in console")

    def go(self, page: str) -> None:
        """Follows a navigation link and waits for the page's heading."""
        self.click("link", page)
        self.wait_until(lambda: self.driver.find_element(By.CSS_SELECTOR, "main h1").text == page,
                        f"the page {page}")

    def screenshot(self, name: str, width: int = 1280) -> Path:
        """The whole page, kept as a test artefact under build/screenshots/."""
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": max(height, 600), "deviceScaleFactor": 1, "mobile": width < 600})
        path = SCREENSHOTS / f"{name}.png"
        self.driver.save_screenshot(str(path))
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        return path

    # ---- what the browser did -------------------------------------------------------------------

    def script_errors(self) -> list[str]:
        """Uncaught errors, and server messages or pages the console could not handle."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE" and any(sign in entry["message"] for sign in SCRIPT_ERROR_SIGNS)]

    def requested_urls(self) -> list[str]:
        """Every URL the page asked for since the last call."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls
