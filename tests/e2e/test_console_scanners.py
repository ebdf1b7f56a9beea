"""Scanners in the console: registered devices appear, are taken into use and released, and the
scans of a scanner in use reach its user."""
import requests

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import register_scanner, scan


def test_a_scanner_taken_into_use_delivers_its_scans_and_is_released(console, browsers, db):
    browser = browsers(console)
    browser.sign_in()
    browser.go("Scanners")
    registered = register_scanner(console, "Front door").json()
    browser.click("button", "Use Front door")
    row = browser.region("main table tbody tr")
    browser.wait_until(lambda: "You" in row.text, "the scanner in use")

    assert scan(console, registered["Session"], "4006381333931").status_code == 200
    browser.wait_until(lambda: browser.list_items("Scan results")[:1] and
                       browser.list_items("Scan results")[0].startswith("4006381333931"), "the scan result")
    browser.screenshot("scanners")

    browser.click("button", "Release Front door")
    browser.wait_until(lambda: "Free" in row.text, "the released scanner")

    # A permission taken away behind the console's back: the server's refusal is a notice.
    db.execute("DELETE FROM role_permissions WHERE permission_id = 'scanner.use_scanners'")
    browser.click("button", "Use Front door")
    browser.shows("You are not allowed to do that.")
    assert "Free" in row.text
    # A scanner that removes itself leaves the list.
    removed = requests.delete(console.url("/v1/scanner/"), headers={"X-Authorization": registered["Session"]},
                              timeout=20)
    assert removed.status_code == 200, removed.text
    browser.shows("No scanner is registered.")
