"""A script starts a group task by API key, learns its id from "X-Group-Task-Id" and follows it to
its end with GET /v1/grouptasks/{id}; who may read a group task that way."""
import time

import pytest
import requests

from harness import (create_role, create_session, create_user, insert_api_key, task_definition,
                     write_task_group)

MAY_START_AND_VIEW = ("user_profile.api_keys", "group_tasks.overview.alpha.new_task",
                      "group_tasks.overview.alpha.view")


@pytest.fixture
def follow(server, db, groups):
    """Group "two" of category Alpha (two steps, each printing its number), a key of a user who may
    start and view it, a session of a user who may view Alpha and one of a user who may not."""
    write_task_group(groups, "two", "Alpha", [task_definition("one.py"), task_definition("two.py")],
                     {"one.py": "print('one')\n", "two.py": "import time\ntime.sleep(0.3)\nprint('two')\n"},
                     name="Two steps")
    running = server.start()
    starter = create_user(db, "starter", create_role(db, MAY_START_AND_VIEW, "starter", 1))
    viewer = create_user(db, "viewer", create_role(db, ["group_tasks.overview.alpha.view"], "viewer", 2))
    outsider = create_user(db, "outsider", create_role(db, ["group_tasks.overview.beta.view"], "outsider", 3))
    return running, {"key": {"X-Api-Key": insert_api_key(db, starter, "key-1")},
                     "outsider's key": {"X-Api-Key": insert_api_key(db, outsider, "key-2")},
                     "viewer": {"X-Authorization": create_session(db, viewer)},
                     "outsider": {"X-Authorization": create_session(db, outsider)}}, starter


def start(running, headers):
    return requests.post(running.url("/v1/grouptasks/start"), headers=headers, timeout=20,
                         json={"Category": "Alpha", "GroupId": "two", "Description": "polled",
                               "GlobalInputs": []})


def get(running, group_task_id, headers):
    return requests.get(running.url(f"/v1/grouptasks/{group_task_id}"), headers=headers, timeout=20)


def poll_until_finished(running, group_task_id, headers, limit=30.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        answer = get(running, group_task_id, headers)
        assert answer.status_code == 200
        if answer.json()["Status"] == 1:
            return answer.json()
        time.sleep(0.1)
    raise AssertionError("the group task did not finish")


def test_a_script_follows_the_run_it_started_to_its_end(follow, db):
    running, headers, starter = follow

    started = start(running, headers["key"])

    assert (started.status_code, started.text) == (200, "OK")
    group_task_id = started.headers["X-Group-Task-Id"]
    assert db.rows("SELECT id FROM group_tasks") == [(group_task_id,)]
    finished = poll_until_finished(running, group_task_id, headers["key"])
    assert list(finished) == ["Id", "CreatorUserId", "Category", "GroupId", "GroupName", "Description",
                              "CurrentTasksStep", "NumberOfSteps", "Status", "GlobalInputs", "StartedAt",
                              "EndedAt", "RememberId", "Steps"]
    assert (finished["Id"], finished["CreatorUserId"], finished["GroupName"], finished["NumberOfSteps"]) == (
        group_task_id, starter, "Two steps", 2)
    steps = finished["Steps"]
    assert [(s["Step"], s["Status"], s["Log"], s["GroupTasksId"]) for s in steps] == [
        (1, 1, "one\n", group_task_id), (2, 1, "two\n", group_task_id)]
    [(stored_log,)] = db.rows("SELECT log FROM group_task_steps WHERE step = 2")
    assert stored_log == "two\n"


def test_a_session_or_key_reads_a_group_task_of_a_category_it_may_view(follow):
    running, headers, _ = follow
    group_task_id = start(running, headers["key"]).headers["X-Group-Task-Id"]

    assert poll_until_finished(running, group_task_id, headers["viewer"])["Id"] == group_task_id
    assert get(running, group_task_id, headers["outsider"]).status_code == 403
    assert get(running, group_task_id, headers["outsider's key"]).status_code == 403


@pytest.mark.parametrize("path, headers, status", [
    ("/v1/grouptasks/6f1c2bde-0000-4000-8000-000000000000", "viewer", 404),
    ("/v1/grouptasks/..", "viewer", 404),
    ("/v1/grouptasks/a%2Fb", "viewer", 404),
    ("/v1/grouptasks/6f1c2bde-0000-4000-8000-000000000000", None, 401),
    ("/v1/grouptasks/6f1c2bde-0000-4000-8000-000000000000", "bad key", 401),
], ids=["unknown id", "dot dot", "slash inside", "no credential", "unknown key"])
def test_unknown_ids_and_missing_credentials(follow, path, headers, status):
    running, known, _ = follow
    sent = {**known, None: {}, "bad key": {"X-Api-Key": "k" * len(known["key"]["X-Api-Key"])}}[headers]

    assert requests.get(running.url(path), headers=sent, timeout=20).status_code == status
