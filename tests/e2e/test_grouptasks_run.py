"""Group task runs from the dashboard: start, inputs, retry, the step actions (resume, undo,
repeat), published step files and the group task folder, with real python3 scripts in the test's
groups folder."""
import json
import shutil

import pytest
import requests

from commands import Received, Sent
from grouptask_support import (CATEGORY, INPUTS, NEW_STEP, PRINT_ARGV, PRINT_HELLO, RETRY, STEP_ACTION,
                               STEP_UPDATED, TASK_UPDATED, finished_entry, new_steps_until, open_master,
                               start, step_body, stored_step, stored_task, task_folder, wait_for_log)
from harness import (GROUP_TASK_CMDS, UUID4, ZERO_TIME, group_task_log, grouptasks_log, parse_time,
                     run_messages_until, task_definition, user_dashboard, wait_until, write_task_group)


def test_one_step_group_runs_from_start_to_finish(server, db, groups):
    write_task_group(groups, "solo", CATEGORY, [task_definition("hello.py")], {"hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)

    started = start(dashboard, "solo")
    assert UUID4.fullmatch(started["Id"])
    assert (started["CreatorUserId"], started["GroupId"], started["GroupName"], started["Status"],
            started["CurrentTasksStep"], started["RememberId"]) == \
        (dashboard.user_id, "solo", "solo name", 2, 1, "r-1")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)

    assert [cmd for cmd, _ in messages] == [NEW_STEP, TASK_UPDATED, STEP_UPDATED, TASK_UPDATED]
    (_, new_step), (_, running_task), (_, ended_step), (_, finished) = messages
    assert UUID4.fullmatch(new_step["Id"])
    assert (new_step["GroupTasksId"], new_step["Step"], new_step["Status"]) == (started["Id"], 1, 2)
    assert running_task["Status"] == 2
    assert (ended_step["Id"], ended_step["Status"], ended_step["Log"]) == (new_step["Id"], 1, "hello\n")
    assert parse_time(ended_step["EndedAt"]) >= parse_time(new_step["StartedAt"])
    assert finished["EndedAt"] != ZERO_TIME and finished["RememberId"] == ""

    entries = wait_for_log(running, started["Id"], finished_entry(started))
    # Entry 0 is written once the run has been started, so it may come after the run's entries.
    assert (0, {"userId": dashboard.user_id, "groupTaskId": started["Id"],
                "groupTaskName": "solo name"}) in entries
    assert [entry for entry in entries if entry[0] != 0] == [
        (5, {"taskStepId": new_step["Id"], "groupTaskId": started["Id"], "status": "finished"}),
        finished_entry(started)]
    wait_until(lambda: not task_folder(running, started["Id"]).exists(), 20, "the folder's removal")
    assert stored_task(db, started["Id"])["Status"] == 1
    wait_until(lambda: "hello\n\n" in running.stdout(), 20, "the step's output on the console")
    assert stored_step(db, new_step["Id"])["Log"] == "hello\n"


def test_every_announcement_of_a_run_shows_the_row_as_stored(server, db, groups):
    write_task_group(groups, "three", CATEGORY, [task_definition("hello.py")] * 3, {"hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "three", steps=3)

    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)

    assert [cmd for cmd, _ in messages] == [NEW_STEP, TASK_UPDATED] + [
        STEP_UPDATED, TASK_UPDATED, NEW_STEP, TASK_UPDATED] * 2 + [STEP_UPDATED, TASK_UPDATED]
    updates = [body for cmd, body in messages if cmd == TASK_UPDATED]
    assert [(u["CurrentTasksStep"], u["Status"]) for u in updates] == [(1, 2), (2, 2), (2, 2), (3, 2), (3, 2),
                                                                        (3, 1)]
    # The last one shows the finish: everything else of the row is what every one showed.
    finished = updates[-1]
    unchanged = {key: value for key, value in finished.items() if key not in ("CurrentTasksStep", "Status", "EndedAt")}
    for update in updates:
        assert {key: update[key] for key in unchanged} == unchanged
        assert update["EndedAt"] == ZERO_TIME or update is finished
    stored = stored_task(db, task["Id"])
    assert finished["Id"] == task["Id"] and stored["CurrentTasksStep"] == 3
    assert parse_time(finished["EndedAt"]).astimezone().replace(tzinfo=None) == stored["EndedAt"]


def test_steps_wait_for_inputs_and_get_them_as_separate_arguments(server, db, groups):
    write_task_group(groups, "ask", CATEGORY, [task_definition("argv.py", parameters=["a", "b"]),
                                               task_definition("argv.py", parameters=["c"])],
                     {"argv.py": PRINT_ARGV})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "ask", steps=2)

    waiting = run_messages_until(dashboard, STEP_UPDATED, Status=5)
    assert [(cmd, body["Status"]) for cmd, body in waiting] == [
        (NEW_STEP, 2), (TASK_UPDATED, 2), (TASK_UPDATED, 5), (STEP_UPDATED, 5)]
    step_id = waiting[0][1]["Id"]
    wait_for_log(running, task["Id"],
                 (5, {"taskStepId": step_id, "groupTaskId": task["Id"], "status": "input required"}))
    assert not (task_folder(running, task["Id"]) / "argv.py").exists()  # nothing ran

    inputs = [{"parameterName": "a", "value": "one"}, {"parameterName": "b", "value": "two words"}]
    dashboard.send(INPUTS, step_body(task, "ask", 1, step_id, taskInputs=inputs))
    messages = run_messages_until(dashboard, STEP_UPDATED, Step=2, Status=5)

    [ran] = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Status"] == 1]
    [second] = [body for cmd, body in messages if cmd == NEW_STEP]  # step 1's record is reused
    assert (ran["Id"], second["Step"]) == (step_id, 2)
    argv = json.loads(ran["Log"])
    assert argv[0].endswith("argv.py") and argv[1:] == ["one", "two words"]
    assert json.loads(stored_step(db, step_id)["Inputs"]) == inputs
    wait_for_log(running, task["Id"],
                 (3, {"taskStepId": step_id, "groupTaskId": task["Id"], "userId": dashboard.user_id}))

    # Without "taskInputs" the step counts as given its inputs and runs with no values.
    dashboard.send(INPUTS, step_body(task, "ask", 2, second["Id"]))
    [last] = [body for cmd, body in run_messages_until(dashboard, TASK_UPDATED, Status=1)
              if cmd == STEP_UPDATED and body["Status"] == 1]
    assert (last["Id"], json.loads(last["Log"])[1:]) == (second["Id"], [])


def test_failing_script_fails_step_and_group_task_and_keeps_the_folder(server, db, groups):
    write_task_group(groups, "broken", CATEGORY, [task_definition("fail.py")],
                     {"fail.py": 'import sys\nprint("partial")\nsys.exit(3)\n'})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "broken")

    messages = run_messages_until(dashboard, TASK_UPDATED, Status=4)

    [failed] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    assert failed["Status"] == 4
    assert failed["Log"].endswith("\nExit code: 3") and failed["Log"].startswith("partial")
    assert stored_step(db, failed["Id"])["Status"] == 4 and stored_task(db, task["Id"])["Status"] == 4
    entries = wait_for_log(running, task["Id"], finished_entry(task, "failed"))
    assert [entry for entry in entries if entry[0] != 0] == [
        (5, {"taskStepId": failed["Id"], "groupTaskId": task["Id"], "status": "failed"}),
        finished_entry(task, "failed")]
    assert (task_folder(running, task["Id"]) / "fail.py").is_file()


def test_failed_step_is_run_again_by_command_2_and_the_run_goes_on(server, db, groups, tmp_path):
    flag = tmp_path / "may-succeed"
    flaky = f"import os, sys\nprint('try')\nsys.exit(0 if os.path.exists({str(flag)!r}) else 3)\n"
    write_task_group(groups, "flaky", CATEGORY, [task_definition("flaky.py"), task_definition("hello.py")],
                     {"flaky.py": flaky, "hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "flaky", steps=2)
    [first] = new_steps_until(dashboard, 4)

    flag.touch()
    dashboard.send(RETRY, step_body(task, "flaky", 1, first["Id"]))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)

    steps = [(cmd, body["Step"], body["Status"]) for cmd, body in messages if cmd in (NEW_STEP, STEP_UPDATED)]
    assert steps == [(STEP_UPDATED, 1, 2), (STEP_UPDATED, 1, 1), (NEW_STEP, 2, 2), (STEP_UPDATED, 2, 1)]
    assert messages[0][1]["Id"] == first["Id"]
    assert stored_step(db, first["Id"])["Log"] == "try\n"
    assert stored_task(db, task["Id"])["CurrentTasksStep"] == 2
    entries = wait_for_log(running, task["Id"], finished_entry(task))
    assert (4, {"taskStepId": first["Id"], "groupTaskId": task["Id"], "userId": dashboard.user_id}) in entries
    assert (9, {"groupTaskId": task["Id"], "step": "2"}) in entries


def test_pause_then_repeat_undo_and_resume(server, db, groups):
    pausing = ("import json, sys\nprint(json.dumps(sys.argv[1:]))\n"
               "open('out.txt', 'w').write(' '.join(sys.argv[1:]))\n")
    write_task_group(groups, "steps", CATEGORY,
                     [task_definition("pausing.py", on_finish="pause", parameters=["x"]),
                      task_definition("hello.py")],
                     {"pausing.py": pausing, "hello.py": PRINT_HELLO})
    running, alice = open_master(server, db)
    bob = user_dashboard(running, db, "bob")
    task = start(alice, "steps", steps=2)
    step_id = run_messages_until(alice, STEP_UPDATED, Status=5)[0][1]["Id"]

    def continue_with(value):
        alice.send(INPUTS, step_body(task, "steps", 1, step_id,
                                     taskInputs=[{"parameterName": "x", "value": value}]))
        return run_messages_until(alice, TASK_UPDATED, Status=6)

    paused = continue_with("first")
    assert [body["Status"] for cmd, body in paused if cmd == STEP_UPDATED][-1] == 6
    step = stored_step(db, step_id)
    assert step["Status"] == 6 and json.loads(step["Log"]) == ["first"]
    assert [f["OriginalFileName"] for f in json.loads(step["Files"])] == ["out.txt"]

    # Repeat by another user: the same record runs again and waits for its inputs anew.
    bob.send(STEP_ACTION, step_body(task, "steps", 1, step_id, action=2))
    repeated = run_messages_until(alice, STEP_UPDATED, Status=5)
    assert repeated[0] == (STEP_UPDATED,
                           {**repeated[0][1], "Id": step_id, "Status": 2, "CreatorUserId": bob.user_id})
    assert NEW_STEP not in [cmd for cmd, _ in repeated]
    assert stored_step(db, step_id)["CreatorUserId"] == bob.user_id
    continue_with("second")

    # Undo: the stored inputs, then "--undo"; the undo of a pausing task ends as 7 with Inputs and
    # Files emptied, and the file it wrote is not collected.
    alice.send(STEP_ACTION, step_body(task, "steps", 1, step_id, action=1))
    undone = run_messages_until(alice, TASK_UPDATED, Status=7)
    [undo_end] = [body for cmd, body in undone if cmd == STEP_UPDATED and body["Status"] == 7]
    assert json.loads(undo_end["Log"]) == ["second", "--undo"]
    step = stored_step(db, step_id)
    assert (step["Status"], step["Inputs"], step["Files"]) == (7, " ", " ")
    assert (task_folder(running, task["Id"]) / "out.txt").read_text() == "second --undo"
    entries = wait_for_log(running, task["Id"],
                           (5, {"taskStepId": step_id, "groupTaskId": task["Id"], "status": "Undo ended"}))
    assert finished_entry(task, "Undo ended") in entries

    # Resume: the step is finished with its log kept; step 2 gets a new record, collects the file
    # the undo left behind, and the group task finishes.
    alice.send(STEP_ACTION, step_body(task, "steps", 1, step_id, action=0))
    resumed = run_messages_until(alice, TASK_UPDATED, Status=1)
    assert resumed[0][0] == STEP_UPDATED
    assert (resumed[0][1]["Status"], resumed[0][1]["Id"]) == (1, step_id)
    [second_step] = [body for cmd, body in resumed if cmd == NEW_STEP]
    assert second_step["Step"] == 2
    assert json.loads(stored_step(db, step_id)["Log"]) == ["second", "--undo"]
    assert [f["OriginalFileName"] for f in json.loads(stored_step(db, second_step["Id"])["Files"])] == \
        ["out.txt"]
    actions = [(data["action"], data["userId"]) for entry_id, data in
               wait_for_log(running, task["Id"], finished_entry(task)) if entry_id == 8]
    assert actions == [("repeat", bob.user_id), ("undo", alice.user_id), ("resume", alice.user_id)]
    wait_until(lambda: not task_folder(running, task["Id"]).exists(), 20, "the folder's removal")


def test_undo_of_a_step_that_does_not_pause_goes_on_with_the_next_step(server, db, groups):
    # The first step fails unless undone, so its group task waits at it.
    failing_unless_undone = PRINT_ARGV + "sys.exit(0 if '--undo' in sys.argv else 1)\n"
    write_task_group(groups, "onward", CATEGORY,
                     [task_definition("argv.py"), task_definition("hold.py", on_finish="pause")],
                     {"argv.py": failing_unless_undone, "hold.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "onward", steps=2)
    [first] = new_steps_until(dashboard, 4)

    dashboard.send(STEP_ACTION, step_body(task, "onward", 1, first["Id"], action=1))
    messages = run_messages_until(dashboard, NEW_STEP)
    messages += run_messages_until(dashboard, TASK_UPDATED, Status=6)

    [undone] = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Id"] == first["Id"]
                and body["Status"] == 1]
    assert json.loads(undone["Log"])[1:] == ["--undo"]
    [second] = [body for cmd, body in messages if cmd == NEW_STEP]
    assert second["Step"] == 2
    assert stored_step(db, first["Id"])["Status"] == 1
    assert stored_task(db, task["Id"])["CurrentTasksStep"] == 2


def test_created_files_are_published_and_scripts_copied_flat(server, db, groups):
    creating = ("import os\nopen('report.pdf', 'wb').write(b'%PDF-1 e2e')\n"
                "open('README', 'w').write('plain')\nopen('helper.py', 'w').write('pass')\n"
                "os.makedirs('sub', exist_ok=True)\nopen('sub/inner.txt', 'w').write('inner')\n")
    group = write_task_group(groups, "files", CATEGORY, [task_definition("create.py", on_finish="pause")],
                             {"create.py": creating, "lib/extra.py": "x = 1\n",
                              "requirements.txt": "", "data.csv": "a,b\n"})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "files")
    [ended] = [body for cmd, body in run_messages_until(dashboard, TASK_UPDATED, Status=6)
               if cmd == STEP_UPDATED and body["Status"] == 6]

    files = json.loads(ended["Files"])
    assert json.loads(stored_step(db, ended["Id"])["Files"]) == files
    assert [f["OriginalFileName"] for f in files] == ["README", "report.pdf", "inner.txt"]
    system_names = [f["SystemFileName"] for f in files]
    assert UUID4.fullmatch(system_names[0])
    assert system_names[1].endswith(".pdf") and UUID4.fullmatch(system_names[1][:-4])
    assert system_names[2].endswith(".txt") and UUID4.fullmatch(system_names[2][:-4])

    published = requests.get(running.url(f"/grouptasks/{task['Id']}/{system_names[1]}"), timeout=30)
    assert (published.status_code, published.content) == (200, b"%PDF-1 e2e")
    folder = task_folder(running, task["Id"])
    assert sorted(p.name for p in folder.iterdir()) == \
        ["create.py", "extra.py", "helper.py", "oldFiles", "sub"]
    assert list((folder / "sub").iterdir()) == []  # published once, removed where it was found
    assert (folder / "oldFiles" / "report.pdf").read_bytes() == b"%PDF-1 e2e"
    assert (group / "lib" / "extra.py").is_file()


def test_links_a_step_creates_are_neither_published_nor_followed(server, db, groups, tmp_path):
    outside = tmp_path / "outside"
    (outside / "dir").mkdir(parents=True)
    (outside / "secret.txt").write_text("secret")
    (outside / "dir" / "inner.txt").write_text("inner")
    linking = (f"import os\nopen('kept.txt', 'w').write('kept')\n"
               f"os.symlink({str(outside / 'secret.txt')!r}, 'leak.txt')\n"
               f"os.symlink({str(outside / 'dir')!r}, 'linked')\n"
               "os.symlink('../../../.env', 'env.txt')\n")
    write_task_group(groups, "links", CATEGORY, [task_definition("link.py")], {"link.py": linking})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "links")
    [ended] = [body for cmd, body in run_messages_until(dashboard, TASK_UPDATED, Status=1)
               if cmd == STEP_UPDATED]

    assert ended["Status"] == 1
    [published] = json.loads(ended["Files"])
    assert published["OriginalFileName"] == "kept.txt"
    public = running.folder / "public" / "grouptasks" / task["Id"]
    assert [p.name for p in public.iterdir()] == [published["SystemFileName"]]
    assert (public / published["SystemFileName"]).read_text() == "kept"
    # The finished task's folder is removed with its links, and what they pointed to stays.
    wait_until(lambda: not task_folder(running, task["Id"]).exists(), 20, "the folder's removal")
    assert sorted(str(p.relative_to(outside)) for p in outside.rglob("*")) == \
        ["dir", "dir/inner.txt", "secret.txt"]
    assert ((outside / "secret.txt").read_text(), (outside / "dir" / "inner.txt").read_text()) == \
        ("secret", "inner")


def test_changed_group_script_does_not_affect_a_paused_group_task(server, db, groups):
    group = write_task_group(groups, "frozen", CATEGORY,
                             [task_definition("first.py", on_finish="pause"), task_definition("second.py")],
                             {"first.py": PRINT_HELLO, "second.py": 'print("as started")\n'})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "frozen", steps=2)
    [paused] = new_steps_until(dashboard, 6)

    (group / "second.py").write_text('print("changed later")\n')
    dashboard.send(STEP_ACTION, step_body(task, "frozen", 1, paused["Id"], action=0))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)

    [last] = [body for cmd, body in messages
              if cmd == STEP_UPDATED and body["Step"] == 2 and body["Status"] == 1]
    assert last["Log"] == "as started\n"


IGNORED = {
    "action 5": (STEP_ACTION, {"action": 5}),
    "action as text": (STEP_ACTION, {"action": "0"}),
    "step action on folder ..": (STEP_ACTION, {"action": 2, "groupTaskId": ".."}),
    "retry of a nested path": (RETRY, {"groupTaskId": "a/b"}),
    "retry without step": (RETRY, {"step": None}),
    "inputs for an empty id": (INPUTS, {"groupTaskId": "", "taskInputs": []}),
    # Steps are 8-bit numbers: one outside 0 to 255 is refused rather than wrapped.
    "retry of step 256": (RETRY, {"step": 256}),
    "inputs for step -1": (INPUTS, {"step": -1, "taskInputs": []}),
    "resume of step 257": (STEP_ACTION, {"action": 0, "step": 257}),
    "repeat of step -1": (STEP_ACTION, {"action": 2, "step": -1}),
}


@pytest.mark.parametrize("cmd, change", IGNORED.values(), ids=IGNORED.keys())
def test_malformed_step_commands_are_ignored(server, db, groups, cmd, change):
    write_task_group(groups, "hold", CATEGORY, [task_definition("hold.py", on_finish="pause")],
                     {"hold.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "hold")
    [paused] = new_steps_until(dashboard, 6)
    entries_before = wait_for_log(running, task["Id"], finished_entry(task, "paused"))

    body = {key: value for key, value in {**step_body(task, "hold", 1, paused["Id"]), **change}.items()
            if value is not None}
    dashboard.send(cmd, body)

    [received] = dashboard.sync()
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert stored_step(db, paused["Id"])["Status"] == 6 and stored_task(db, task["Id"])["Status"] == 6
    assert group_task_log(running.folder, task["Id"]) == entries_before
    # Retries, inputs and step actions log on the hub before their run, so an accepted one would
    # show here whatever group task id it named.
    assert [entry["Id"] for entry in grouptasks_log(running.folder) if entry["Id"] in (3, 4, 8)] == []


@pytest.mark.parametrize("steps", [256, -1])
def test_start_with_a_step_count_outside_8_bits_is_ignored(server, db, groups, steps):
    write_task_group(groups, "solo", CATEGORY, [task_definition("hello.py")], {"hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)

    dashboard.send(Received.START_GROUP_TASKS, {"category": CATEGORY, "id": "solo", "globalInputs": [],
                                                "groupName": "solo", "description": "", "numberOfSteps": steps,
                                                "rememberId": "r"})

    [received] = dashboard.sync()
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert db.rows("SELECT COUNT(*) FROM group_tasks") == [(0,)]
    assert "Dropped message of cmd 1: a body field is missing, of the wrong type or out of range" in \
        running.messages("error")


def failed_solo_task(server, db, groups):
    """A master's dashboard and a group task of "solo" failed at its only step (with that step)."""
    write_task_group(groups, "solo", CATEGORY, [task_definition("fail.py")],
                     {"fail.py": "import sys\nsys.exit(1)\n"})
    write_task_group(groups, "keep", CATEGORY, [task_definition("hello.py")], {"hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "solo")
    [first] = new_steps_until(dashboard, 4)
    wait_for_log(running, task["Id"], finished_entry(task, "failed"))
    return running, dashboard, task, first


def test_a_run_whose_group_is_no_longer_loaded_ends_as_failed(server, db, groups):
    running, dashboard, task, first = failed_solo_task(server, db, groups)
    shutil.rmtree(groups / "solo")
    dashboard.send(Received.RELOAD_GROUP_TASKS, {"category": CATEGORY})
    dashboard.until(lambda m: m["Cmd"] == Sent.GROUP_TASKS_RELOADED)

    dashboard.send(RETRY, step_body(task, "solo", 1, first["Id"]))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=4)

    [failed] = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Status"] == 4]
    assert failed["Id"] == first["Id"]
    assert failed["Log"] == "Task definition not found"
    assert stored_step(db, first["Id"])["Status"] == 4 and stored_task(db, task["Id"])["Status"] == 4
    failed_step = (5, {"taskStepId": first["Id"], "groupTaskId": task["Id"], "status": "failed"})
    wait_until(lambda: group_task_log(running.folder, task["Id"]).count(finished_entry(task, "failed")) == 2,
               20, "the second failure's log entry")
    entries = group_task_log(running.folder, task["Id"])
    assert (4, {"taskStepId": first["Id"], "groupTaskId": task["Id"], "userId": dashboard.user_id}) in entries
    assert entries.count(failed_step) == 2


# A command for another step than the one its group task waits at, or naming another group or
# category than the group task's own, changes nothing.
@pytest.mark.parametrize("change", [{"step": 2}, {"step": 0}, {"groupId": "keep"}, {"taskStepId": "x" * 36}])
def test_a_retry_naming_another_step_is_ignored(server, db, groups, change):
    running, dashboard, task, first = failed_solo_task(server, db, groups)
    before = db.snapshot(["group_tasks", "group_task_steps"])

    dashboard.send(RETRY, {**step_body(task, "solo", 1, first["Id"]), **change})
    [received] = dashboard.sync()
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert db.snapshot(["group_tasks", "group_task_steps"]) == before
    wait_until(lambda: any(line.startswith(f"Ignored a command for step {change.get('step', 1)} of group task")
                           for line in running.messages("info")), 10, "the console line")
    assert (4, {"taskStepId": first["Id"], "groupTaskId": task["Id"], "userId": dashboard.user_id}) \
        not in group_task_log(running.folder, task["Id"])
