"""POST /v1/grouptasks/start with an API key: the answer does not wait for the run, the stored
global inputs, and the refusals (nothing stored before the start)."""
import json

import pytest
import requests

from commands import Sent
from harness import (create_role, create_user, group_task_log, insert_api_key, run_messages_until,
                     task_definition, user_dashboard, wait_until, write_task_group)

ROUTE = "/v1/grouptasks/start"
MAY_START = ("user_profile.api_keys", "group_tasks.overview.alpha.new_task",
             "group_tasks.overview.nope.new_task")
OWNERS = {"starter": MAY_START,
          "deactivated": MAY_START,
          "gone": MAY_START,
          "no api keys": ("group_tasks.overview.alpha.new_task",),
          "no start": ("user_profile.api_keys",)}
INPUTS = [{"parameterName": "customer", "type": "text", "displayName": "Customer"},
          {"parameterName": "count", "type": "text", "displayName": "Count"}]


def wait_for_flag(flag):
    """A script that ends once the test creates the flag file (it gives up after a minute)."""
    return (f"import os, sys, time\nfor _ in range(1200):\n    if os.path.exists({str(flag)!r}):\n"
            f"        print('done')\n        sys.exit(0)\n    time.sleep(0.05)\nsys.exit(1)\n")


@pytest.fixture
def api(server, db, groups, tmp_path):
    """The server with group "slow" (two declared inputs, a script waiting for a flag) and group
    "empty" (no tasks) of category Alpha, and one API key for each owner of OWNERS."""
    flag = tmp_path / "go"
    write_task_group(groups, "slow", "Alpha", [task_definition("wait.py")],
                     {"wait.py": wait_for_flag(flag)}, global_inputs=INPUTS, name="Slow group")
    write_task_group(groups, "empty", "Alpha", [], {})
    running = server.start()
    keys, owners = {}, {}
    for number, (owner, permissions) in enumerate(OWNERS.items()):
        owners[owner] = create_user(db, f"owner{number}", create_role(db, permissions, owner, number + 1))
        keys[owner] = insert_api_key(db, owners[owner], f"key-{number}")
    db.execute("UPDATE users SET deactivated = 1 WHERE id = %s", owners["deactivated"])
    db.execute("DELETE FROM users WHERE id = %s", owners["gone"])
    return running, keys, owners, flag


def post(running, key, **changes):
    body = {"Category": "Alpha", "GroupId": "slow", "Description": "from a script",
            "GlobalInputs": [{"customer": "ACME", "undeclared": "x"}, {"count": "2"}], **changes}
    return requests.post(running.url(ROUTE), headers={"X-Api-Key": key}, timeout=20,
                         json={k: v for k, v in body.items() if v is not None})


def test_start_is_answered_before_its_first_step_has_finished(api, db):
    running, keys, owners, flag = api
    watcher = user_dashboard(running, db, "watcher")

    response = post(running, keys["starter"])

    # The script cannot end before the flag exists, so the answer did not wait for it.
    assert (response.status_code, response.text) == (200, "OK")
    [(task_id, creator, group_name, description, steps, stored_inputs)] = db.rows(
        "SELECT id, creator_user_id, group_name, description, number_of_steps, global_inputs "
        "FROM group_tasks")
    assert (creator, group_name, description, steps) == (owners["starter"], "Slow group", "from a script", 1)
    assert stored_inputs == ('[{"parameterName":"customer","value":"ACME"},'
                             '{"parameterName":"count","value":"2"}]')
    assert db.rows("SELECT status FROM group_task_steps WHERE status = 1") == []

    flag.touch()
    messages = run_messages_until(watcher, Sent.UPDATE_GROUP_TASK, Id=task_id, Status=1)
    assert [body["Log"] for cmd, body in messages
            if cmd == Sent.UPDATE_GROUP_TASK_STEP and body["Status"] == 1] == ["done\n"]
    started = (0, {"userId": owners["starter"], "groupTaskId": task_id, "groupTaskName": "Slow group"})
    wait_until(lambda: started in group_task_log(running.folder, task_id), 20, "the start's log entry")


WRAPPED = "text/javascript; charset=utf-8"
REFUSALS = {
    "unknown category": ("starter", {"Category": "Nope"}, 400, 'callback({"err":"Category not found"});'),
    "unknown group": ("starter", {"GroupId": "slo"}, 400, 'callback({"err":"GroupId not found"});'),
    "value not a text": ("starter", {"GlobalInputs": [{"customer": "ACME", "count": 2}]}, 400, "Bad Request"),
    "inputs not a list": ("starter", {"GlobalInputs": {"customer": "ACME"}}, 400, "Bad Request"),
    "input empty": ("starter", {"GlobalInputs": [{"customer": "ACME", "count": ""}]}, 422,
                    "Unprocessable Entity"),
    "input missing": ("starter", {"GlobalInputs": [{"customer": "ACME"}]}, 422, "Unprocessable Entity"),
    "group without tasks": ("starter", {"GroupId": "empty", "GlobalInputs": []}, 422, "Unprocessable Entity"),
    "owner may not use keys": ("no api keys", {}, 401, "Unauthorized"),
    "owner may not start": ("no start", {}, 401, "Unauthorized"),
    "owner deactivated": ("deactivated", {}, 401, "Unauthorized"),
    "owner deleted, key kept": ("gone", {}, 401, "Unauthorized"),
}


@pytest.mark.parametrize("owner, changes, status, text", REFUSALS.values(), ids=REFUSALS.keys())
def test_refusals_store_nothing(api, db, owner, changes, status, text):
    running, keys, _, _ = api

    response = post(running, keys[owner], **changes)

    assert (response.status_code, response.text) == (status, text)
    if text.startswith("callback("):
        assert response.headers["Content-Type"] == WRAPPED
        assert response.headers["X-Content-Type-Options"] == "nosniff"
    assert db.rows("SELECT id FROM group_tasks") == []


def test_body_missing_a_required_field_is_refused_with_the_failures(api, db):
    running, keys, _, _ = api

    response = post(running, keys["starter"], Description=None)

    assert response.status_code == 400
    assert isinstance(json.loads(response.text), list) and response.json()
    assert db.rows("SELECT id FROM group_tasks") == []
