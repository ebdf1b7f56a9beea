"""What bounds a step and an installation: the server's secrets kept from scripts (unless handed
on by name), a number of scripts at once, the default time limit of steps and pip3's own."""
import json
import os
import signal
import time

from commands import Received, Sent
from grouptask_support import CATEGORY, STEP_UPDATED, TASK_UPDATED, open_master, start
from harness import (group_task_log, grouptasks_log, log_data, run_messages_until, task_definition,
                     user_dashboard, wait_until, write_group, write_task_group)

SECRETS = ("MARIADB_PASSWORD", "MASTER_ACCOUNT_INITIAL_PASSWORD", "INVENTORY_TOKEN")
PRINT_ENVIRONMENT = "import json, os\nprint(json.dumps(dict(os.environ)))\n"
PRINT_SIGNAL_SETS = ("import json\n"
                     "fields = dict(line.split(':\\t') for line in open('/proc/self/status').read().splitlines())\n"
                     "print(json.dumps({name: int(fields[name], 16) for name in ('SigBlk', 'SigIgn')}))\n")


def step_printout(server, db, groups, script, settings=None):
    """What a one-step group whose script prints one JSON value printed."""
    write_task_group(groups, "printing", CATEGORY, [task_definition("print.py")], {"print.py": script})
    server.settings = {**server.settings, **(settings or {})}
    running, dashboard = open_master(server, db)
    start(dashboard, "printing")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [ended] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    return json.loads(ended["Log"])


def step_environment(server, db, groups, settings):
    return step_printout(server, db, groups, PRINT_ENVIRONMENT, {"INVENTORY_TOKEN": "inventory-secret", **settings})


def test_a_step_sees_none_of_the_servers_secrets(server, db, groups):
    environment = step_environment(server, db, groups, {})
    assert [name for name in SECRETS if name in environment] == []
    assert "PATH" in environment  # the rest of the server's environment is there


def test_a_secret_named_for_passing_on_reaches_the_step(server, db, groups):
    environment = step_environment(server, db, groups, {"STEP_ENVIRONMENT_PASSTHROUGH": " INVENTORY_TOKEN ,"})
    assert environment["INVENTORY_TOKEN"] == "inventory-secret"
    assert "MARIADB_PASSWORD" not in environment


def test_a_step_starts_with_no_signal_blocked_and_none_ignored(server, db, groups):
    # Whatever the thread that starts a step blocks, the step starts with nothing blocked.
    status = step_printout(server, db, groups, PRINT_SIGNAL_SETS)
    assert status["SigBlk"] == 0
    # Python itself ignores SIGPIPE and SIGXFSZ as it starts; nothing else of the standard signals.
    ignored = {number for number in range(1, 32) if status["SigIgn"] >> (number - 1) & 1}
    assert ignored <= {signal.SIGPIPE, signal.SIGXFSZ}


def test_steps_beyond_the_concurrency_limit_wait_their_turn(server, db, groups, tmp_path):
    spans = tmp_path / "spans"
    recording = ("import time\n"
                 "began = time.time()\n"
                 "time.sleep(0.5)\n"
                 f"open({str(spans)!r}, 'a').write(f'{{began}} {{time.time()}}\\n')\n")
    write_task_group(groups, "busy", CATEGORY, [task_definition("busy.py")], {"busy.py": recording})
    server.settings = {**server.settings, "STEP_CONCURRENCY": "2"}
    running, dashboard = open_master(server, db)
    for _ in range(5):
        dashboard.send(Received.START_GROUP_TASKS, {"category": CATEGORY, "id": "busy", "globalInputs": [],
                                                    "groupName": "busy", "description": "", "numberOfSteps": 1,
                                                    "rememberId": ""})
    wait_until(lambda: db.rows("SELECT status, COUNT(*) FROM group_tasks GROUP BY status") == [(1, 5)],
               30, "every run to finish")
    intervals = [tuple(map(float, line.split())) for line in spans.read_text().splitlines()]
    assert len(intervals) == 5
    for began, _ in intervals:
        assert sum(1 for start_, end in intervals if start_ <= began < end) <= 2


def test_the_default_time_limit_applies_to_tasks_without_their_own(server, db, groups):
    write_task_group(groups, "slow", CATEGORY, [task_definition("slow.py")],
                     {"slow.py": "import time\ntime.sleep(30)\n"})
    server.settings = {**server.settings, "STEP_TIMEOUT_SECONDS": "1"}
    running, dashboard = open_master(server, db)
    start(dashboard, "slow")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=4)
    [failed] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    assert failed["Log"] == "Step ended: it ran longer than its time limit of 1 seconds"


def test_a_hanging_pip3_is_ended_at_its_time_limit_and_the_dashboards_are_served_again(server, db, groups,
                                                                                        tmp_path):
    bin_folder = tmp_path / "bin"
    bin_folder.mkdir()
    (bin_folder / "pip3").write_text("#!/bin/sh\necho 'Collecting everything'\nexec sleep 600\n")
    (bin_folder / "pip3").chmod(0o755)
    folder = write_group(groups, "needs", CATEGORY)
    (folder / "requirements.txt").write_text("anything\n")
    server.settings = {**server.settings, "PIP_TIMEOUT_SECONDS": "2"}
    # The server looks pip3 up on its own PATH.
    running = server.start(environment={"PATH": f"{bin_folder}:{os.environ['PATH']}"})
    dashboard = user_dashboard(running, db, "alice")
    other = user_dashboard(running, db, "carol")

    began = time.monotonic()
    dashboard.send(Received.GROUP_TASKS_INSTALL_PYTHON_PACKAGES, {"category": CATEGORY, "groupId": "needs"})
    [received] = dashboard.sync()  # the hub takes the marker after the installation has ended
    assert 2 <= time.monotonic() - began < 10
    assert [m["Cmd"] for m in received if m["Cmd"] in (Sent.INSTALLING_PYTHON_PACKAGES,
                                                       Sent.INSTALLING_PYTHON_PACKAGES_FAILED)] == [
        Sent.INSTALLING_PYTHON_PACKAGES, Sent.INSTALLING_PYTHON_PACKAGES_FAILED]
    other.sync()
    wait_until(lambda: log_data(grouptasks_log(running.folder), 11), 5, "entry 11")
    assert log_data(grouptasks_log(running.folder), 11) == [{
        "category": CATEGORY, "groupId": "needs", "error": "pip3 did not finish within 2 seconds",
        "log": "Collecting everything\n"}]
