"""API keys in the console: a new key shown once, its use by a script counted live, deleting it."""
import requests
from selenium.webdriver.common.by import By

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import SESSION_TOKEN, wait_until


def test_a_key_shown_once_counted_when_a_script_starts_a_group_and_deleted(console, browsers, db):
    browser = browsers(console)
    browser.sign_in()
    browser.go("API keys")
    browser.fill("Name", "nightly import")
    browser.click("button", "Create key")
    token = browser.find("textbox", "New API key").get_attribute("value")
    assert SESSION_TOKEN.fullmatch(token)
    browser.click("button", "Copy")
    browser.shows("Copied the key.")
    row = browser.region("table.api-keys tbody tr")
    assert row.find_element(By.CSS_SELECTOR, ".usage-count").text == "0"
    browser.screenshot("api-keys")

    started = requests.post(console.url("/v1/grouptasks/start"), headers={"X-Api-Key": token}, timeout=20,
                            json={"Category": "Examples", "GroupId": "hello-world",
                                  "Description": "started by a script", "GlobalInputs": []})
    assert started.status_code == 200, started.text
    browser.wait_until(lambda: row.find_element(By.CSS_SELECTOR, ".usage-count").text == "1", "the counted use")
    assert "never" not in row.text

    # The run started by the script is on the workflows page; the key is not shown again.
    browser.go("Workflows")
    run = browser.run("Hello world")
    browser.wait_for_step(run, 1, "Finished")
    assert "started by a script" in run.text
    browser.go("API keys")
    assert browser.absent("textbox", "New API key")

    browser.click("button", "Delete nightly import")
    browser.click("button", "Yes, delete")
    browser.shows("You have no API keys.")
    wait_until(lambda: db.rows("SELECT COUNT(*) FROM user_api_keys") == [(0,)], what="the deleted key")
