"""The console's view of a running step: its output as it arrives, with a gap where output came
faster than it is sent, followed at the end unless the user scrolled away, continued by a browser
that opens mid-run; cancelling it and trying it again."""
import json
import re

import pytest
from selenium.webdriver.common.by import By

from console_support import browsers, install_console, install_examples  # noqa: F401 (fixture)
from harness import create_user, master_role_id

# A burst far larger than the live view is sent at once, then a line four times a second.
SCRIPT = """import sys, time
sys.stdout.write(("x" * 79 + "\\n") * 5000)
sys.stdout.flush()
for tick in range(1, 241):
    print(f"tick {tick}", flush=True)
    time.sleep(0.25)
"""

GROUP = {
    "category": "Examples", "id": "ticker", "name": "Ticker", "globalInputs": [],
    "tasks": [{"name": "Tick", "onFinish": "", "undoPossible": False, "repeatPossible": False,
               "scriptPath": "tick.py", "parameters": []}],
}

SKIPPED = "… (output skipped) …"


@pytest.fixture
def console(server, workdir):
    install_console(workdir)
    install_examples(workdir)
    folder = workdir / "groupTasks" / "groups" / "ticker"
    folder.mkdir()
    (folder / "index.json").write_text(json.dumps(GROUP))
    (folder / "tick.py").write_text(SCRIPT)
    return server.start()


def output_of(browser, run):
    return browser.step(run, 1).find_element(By.CSS_SELECTOR, "pre.log")


def text_of(browser, run):
    return browser.driver.execute_script("return arguments[0].textContent;", output_of(browser, run))


def ticks(text):
    return [int(number) for number in re.findall(r"^tick (\d+)$", text, re.MULTILINE)]


def wait_for_tick(browser, run, tick):
    browser.wait_until(lambda: max(ticks(text_of(browser, run)), default=0) >= tick, f"tick {tick}")


def at_end(browser, element):
    return browser.driver.execute_script(
        "const [e] = arguments; return e.scrollHeight - e.scrollTop - e.clientHeight <= 1;", element)


def test_a_running_step_shows_its_output_live_is_canceled_and_tried_again(console, browsers, db):
    create_user(db, "bob", master_role_id(db), password="bob-password")
    alice = browsers(console)
    alice.sign_in()
    alice.click("button", "Start Ticker")
    run = alice.run("Ticker")
    alice.wait_for_step(run, 1, "Running")

    wait_for_tick(alice, run, 2)
    text = text_of(alice, run)
    # The burst is left out in one gap, or in two when it straddles two sends on a busy machine.
    assert 1 <= text.count(SKIPPED) <= 2
    assert text.rindex(SKIPPED) < text.index("tick 1\ntick 2")
    shown = output_of(alice, run)
    assert at_end(alice, shown)
    wait_for_tick(alice, run, 4)
    assert at_end(alice, shown)
    # Scrolled away from the end, the view stays where the user put it.
    alice.driver.execute_script("arguments[0].scrollTop = 0;", shown)
    wait_for_tick(alice, run, 6)
    assert alice.driver.execute_script("return arguments[0].scrollTop;", shown) == 0

    # A browser opened mid-run starts from the output so far and goes on without gap or repeat.
    bob = browsers(console)
    bob.sign_in("bob", "bob-password")
    watched = bob.run("Ticker")
    seen = max(ticks(text_of(bob, watched)))
    wait_for_tick(bob, watched, seen + 3)
    late = text_of(bob, watched)
    assert SKIPPED not in late
    assert ticks(late) == list(range(1, max(ticks(late)) + 1))
    bob.screenshot("workflows-running-step")

    alice.click("button", "Cancel", run)
    canceled = alice.wait_for_step(run, 1, "Canceled")
    assert "Step canceled by user " in text_of(alice, run)
    assert alice.absent("button", "Cancel", canceled)
    bob.wait_for_step(watched, 1, "Canceled")
    assert db.rows("SELECT status FROM group_task_steps") == [(3,)]

    alice.click("button", "Try again", run)
    alice.wait_for_step(run, 1, "Running")
    wait_for_tick(alice, run, 1)
    assert "Step canceled" not in text_of(alice, run)
    alice.click("button", "Cancel", run)
    alice.wait_for_step(run, 1, "Canceled")
