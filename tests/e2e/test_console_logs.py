"""Reading the activity logs in the console by day, in English and in German."""
import json

from selenium.webdriver.common.by import By

from console_support import browsers, install_console, install_examples  # noqa: F401 (fixtures)
from harness import log_file_name


def test_todays_system_log_in_german_and_the_group_tasks_log(server, workdir, browsers):
    install_console(workdir)
    install_examples(workdir)
    catalogue_path = workdir / "system_lang_log_messages.json"
    catalogue = json.loads(catalogue_path.read_text())
    # The examples have German for every id; one left in English alone shows the fallback.
    for entry in catalogue:
        if entry["Id"] == 0:
            entry["Languages"] = [text for text in entry["Languages"] if text["Lang"] == "en"]
    catalogue_path.write_text(json.dumps(catalogue))
    running = server.start()

    browser = browsers(running)
    browser.sign_in()
    browser.go("Logs")
    browser.shows("User logged in")
    today = log_file_name().removesuffix(".json")
    assert browser.find("combobox", "Day").get_attribute("value") == today
    browser.requested_urls()

    browser.choose("Language", "Deutsch")
    browser.shows("Benutzer hat sich angemeldet")
    browser.shows("Protokoll gelesen")
    asked = [url for url in browser.requested_urls() if "/v1/log/" in url]
    assert asked and all("lang=de" in url and "type=s" in url and f"date={today}" in url for url in asked)
    # Texts without a German version come in English.
    browser.shows("A user came online")
    rows = browser.driver.find_elements(By.CSS_SELECTOR, "table.log-entries tbody tr")
    assert any("userId: admin" in row.text for row in rows)
    browser.screenshot("logs")

    browser.choose("Log", "Group tasks")
    browser.wait_until(lambda: "Benutzer" not in browser.text(), "the group tasks log")
    assert "type=g" in browser.requested_urls()[-1]
    # A reload of the page keeps the chosen language.
    browser.driver.refresh()
    browser.go("Logs")
    assert browser.find("combobox", "Language").get_attribute("value") == "de"
