"""The JSON console lines carry the values they are about as fields of their own."""
import requests

from commands import Received
from harness import (MASTER_PASSWORD, admin_user_id, b64, create_role, create_user, insert_api_key,
                     task_definition, wait_until, write_task_group)


def test_a_refused_login_names_the_user(running, db):
    response = requests.post(running.url("/v1/user/auth/login"), timeout=30,
                             json={"Username": "admin", "Password": b64(MASTER_PASSWORD + "x")})

    assert response.status_code == 400
    lines = [line for line in running.console() if line.get("message") == "Incorrect password"]
    assert [(line["level"], line["userId"]) for line in lines] == [("error", admin_user_id(db))]


def test_a_dashboard_command_names_its_sender(running, admin):
    admin.send_raw("not json")
    admin.send(Received.TASK_LOCKING, {**admin.lock_body("task-1", remember_id="r"), "step": "2"})
    admin.sync()

    def lines(prefix):
        return [line for line in running.console() if line.get("message", "").startswith(prefix)]
    assert [line["userId"] for line in lines("Dropped message of cmd")] == [admin.user_id]
    # A frame that is no message is about no command, so it names nobody.
    assert [set(line) for line in lines("Failed to unmarshal")] == [{"level", "time", "message"}]


def test_a_failed_step_names_its_run_step_and_status(server, db, groups):
    write_task_group(groups, "failing", "Alpha", [task_definition("fail.py")],
                     {"fail.py": "import sys\nsys.exit(3)\n"})
    running = server.start()
    owner = create_user(db, "owner0", create_role(db, ("user_profile.api_keys",
                                                       "group_tasks.overview.alpha.new_task"), "starter", 1))
    response = requests.post(running.url("/v1/grouptasks/start"), timeout=20,
                             headers={"X-Api-Key": insert_api_key(db, owner, "key-0")},
                             json={"Category": "Alpha", "GroupId": "failing", "Description": "d", "GlobalInputs": []})
    assert response.status_code == 200, response.text
    group_task_id = response.headers["X-Group-Task-Id"]

    def failure_lines():
        return [line for line in running.console() if line.get("message", "").startswith("error exec command")]
    wait_until(lambda: failure_lines(), what="the failed step on the console")
    wait_until(lambda: db.rows("SELECT id, status FROM group_task_steps WHERE group_tasks_id = %s "
                               "AND status <> 2", group_task_id), what="the step's end stored")
    [(step_id, status)] = db.rows("SELECT id, status FROM group_task_steps WHERE group_tasks_id = %s",
                                  group_task_id)
    [line] = failure_lines()
    assert (line["groupTaskId"], line["taskStepId"], line["status"]) == (group_task_id, step_id, status)
    assert set(line) == {"level", "time", "message", "groupTaskId", "taskStepId", "status"}
