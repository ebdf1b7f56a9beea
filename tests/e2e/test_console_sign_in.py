"""Signing in and out of the console, presence, and the session list with which one session
signs out another."""
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import MASTER_PASSWORD, wait_until

ALL_PAGES = ["Workflows", "Users", "Roles", "Scanners", "API keys", "Logs", "Profile"]


def test_sign_in_with_the_keyboard_presence_and_sign_out(console, browsers, db):
    browser = browsers(console)
    browser.open()
    browser.fill("Username", "admin")
    browser.fill("Password", "not-the-password")
    browser.click("button", "Sign in")
    browser.shows("The user name or the password is wrong.")
    browser.screenshot("sign-in")

    # Enter in the password box sends the form.
    browser.fill("Password", MASTER_PASSWORD + Keys.ENTER)
    browser.find("list", "Online")
    assert browser.nav_links() == ALL_PAGES
    browser.wait_until(lambda: browser.list_items("Online") == ["admin"], "admin online")
    browser.shows("1 connection")

    # A reload keeps the session; the landing page is the first one.
    browser.driver.refresh()
    browser.find("list", "Online")
    assert browser.driver.current_url.endswith("#/workflows")
    assert db.rows("SELECT COUNT(*) FROM user_sessions") == [(1,)]

    browser.click("button", "Sign out")
    browser.find("button", "Sign in")
    wait_until(lambda: db.rows("SELECT COUNT(*) FROM user_sessions") == [(0,)], what="the session's end")

    # Everything the page loaded came from the server itself.
    origins = {url.split("/")[2] for url in browser.requested_urls() if url.startswith("http")}
    assert origins == {f"127.0.0.1:{console.port}"}


def test_a_session_signed_out_from_another_returns_to_the_sign_in_page(console, browsers):
    first = browsers(console, user_agent="first-browser")
    second = browsers(console, user_agent="second-browser")
    first.sign_in()
    second.sign_in()
    first.shows("2 connections")
    assert first.list_items("Online") == ["admin"]

    first.go("Profile")
    sessions = first.region(".session-list")
    first.wait_until(lambda: len(sessions.find_elements(By.CSS_SELECTOR, "li")) == 2, "both sessions")
    [other] = [item for item in sessions.find_elements(By.CSS_SELECTOR, "li") if "second-browser" in item.text]
    assert "Connected now" in other.text
    first.screenshot("profile")

    first.click("button", "Sign out this session", other)
    second.find("button", "Sign in")
    second.shows("You were signed out.")
    first.wait_until(lambda: "second-browser" not in first.region(".session-list").text, "the shorter session list")
    first.shows("1 connection")
