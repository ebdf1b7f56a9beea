"""The console's workflows page with the example groups: starting a group with its global inputs,
a waiting step typed into in one browser while another browser sees the lock, continuing,
failing and trying again, pausing and resuming, and downloading a published file."""
import json

from selenium.webdriver.common.by import By

from console_support import browsers, console  # noqa: F401 (fixtures)
from harness import create_user, master_role_id, wait_until


def step_buttons(browser, run, number):
    return [button.text for button in browser.step(run, number).find_elements(By.CSS_SELECTOR, ".actions button")]


def test_a_run_typed_in_one_browser_locked_in_another_paused_resumed_and_downloaded(console, browsers, db):
    create_user(db, "bob", master_role_id(db), password="bob-password")
    alice, bob = browsers(console), browsers(console)
    alice.sign_in()
    bob.sign_in("bob", "bob-password")

    alice.click("button", "Start Daily report")
    run = alice.run("Daily report")
    alice.wait_for_step(run, 1, "Waiting for input")
    watched = bob.run("Daily report")
    bob.wait_for_step(watched, 1, "Waiting for input")

    # What Alice types reaches Bob with her lock: his copy of the form is read-only meanwhile.
    alice.fill("Report title", "Quarterly numbers", run)
    bob.shows("admin is editing this step.")
    locked = bob.find("textbox", "Report title", watched)
    bob.wait_until(lambda: locked.get_attribute("value") == "Quarterly numbers", "the typed title")
    assert locked.get_attribute("readonly") is not None
    assert not bob.find("button", "Continue", watched).is_enabled()
    assert "is editing" not in run.text
    bob.screenshot("workflows-step-locked-by-another-user")

    alice.click("button", "Continue", run)
    alice.wait_for_step(run, 1, "Paused")
    # The first task may be repeated and undone; a paused step offers exactly those.
    assert step_buttons(alice, run, 1) == ["Resume", "Repeat", "Undo"]
    alice.find("link", "report.txt", run)
    alice.screenshot("workflows-paused-step")

    alice.click("button", "Resume", run)
    alice.wait_for_step(run, 2, "Finished")
    alice.wait_until(lambda: run.find_element(By.CSS_SELECTOR, ".run-head .badge").text == "Finished",
                     "the finished run")
    alice.find("link", "summary.csv", run)
    bob.wait_for_step(watched, 2, "Finished")

    alice.click("link", "report.txt", run)
    report = alice.downloads / "report.txt"
    wait_until(report.exists, what="the downloaded report")
    assert report.read_text().startswith("Quarterly numbers\n")
    alice.screenshot("workflows")
    alice.screenshot("workflows-narrow", width=390)


def test_global_inputs_a_failed_step_tried_again_and_a_definition_without_undo(console, browsers, db):
    browser = browsers(console)
    browser.sign_in()

    group = browser.region('article.group[aria-label="Personal greeting"]')
    browser.fill("Team", "Platform", group)
    browser.fill("Description", "tried from the console", group)
    browser.click("button", "Start Personal greeting")
    run = browser.run("Personal greeting")
    browser.wait_for_step(run, 1, "Waiting for input")
    [(stored_inputs, description)] = db.rows("SELECT global_inputs, description FROM group_tasks")
    assert json.loads(stored_inputs) == [{"parameterName": "team", "value": "Platform"}]
    assert description == "tried from the console"
    assert "Team\nPlatform" in run.text

    # A blank name makes the script fail; the step is tried again and waits for its input anew.
    browser.fill("Name", " ", run)
    browser.click("button", "Continue", run)
    failed = browser.wait_for_step(run, 1, "Failed")
    assert "No name was given." in failed.text
    browser.click("button", "Try again", run)
    browser.wait_for_step(run, 1, "Waiting for input")

    browser.fill("Name", "Ada", run)
    browser.click("button", "Continue", run)
    browser.wait_for_step(run, 1, "Paused")
    assert step_buttons(browser, run, 1) == ["Resume", "Repeat"]
    assert "Hello, Ada!" in browser.step(run, 1).text
    browser.click("button", "Resume", run)
    browser.wait_for_step(run, 2, "Finished")
    assert db.rows("SELECT status FROM group_tasks") == [(1,)]


def test_reload_change_detection_and_package_installs_report_their_outcome(console, browsers, workdir):
    browser = browsers(console)
    browser.sign_in()
    browser.click("button", "Look for changes")
    browser.shows("No categories were added or removed.")

    # A group added to a loaded category reaches the page with a reload of that category.
    added = json.loads((workdir / "groupTasks" / "groups" / "hello-world" / "index.json").read_text())
    added.update(id="hello-again", name="Hello again")
    (workdir / "groupTasks" / "groups" / "hello-again").mkdir()
    (workdir / "groupTasks" / "groups" / "hello-again" / "index.json").write_text(json.dumps(added))
    browser.click("button", "Reload Examples")
    browser.shows("Reloaded Examples.")
    browser.find("button", "Start Hello again")

    # The examples declare no Python requirements, so both installations fail without pip.
    browser.click("button", "Install packages of Hello world")
    browser.shows("Installing the packages of Hello world failed; the group tasks log has the reason.")
    browser.click("button", "Install global packages")
    browser.shows("Installing the global packages failed; the group tasks log has the reason.")
