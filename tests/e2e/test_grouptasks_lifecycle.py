"""Runs an operator can trust: cancel, time limits, one run per group task, live output, a
restart after a kill, what a step's process inherits, and who may run steps; with real python3
scripts and real signals."""
import os
import signal
import time

from commands import Received, Sent
from grouptask_support import (CATEGORY, INPUTS, NEW_STEP, PRINT_HELLO, RETRY, STEP_ACTION, STEP_UPDATED,
                               TASK_UPDATED, finished_entry, new_steps_until, open_master, start, step_body,
                               stored_step, stored_task, task_folder, wait_for_log)
from harness import (GROUP_TASK_CMDS, NO_PERMISSIONS, category_permissions, create_role, group_task_log,
                     run_messages_until, task_definition, user_dashboard, wait_until, write_task_group)

OUTPUT = Sent.GROUP_TASK_STEP_OUTPUT
CANCEL = 3
RESUME = 0
# Waits to be ended the first time; the second run (a retry) finishes at once. The marker is a
# script, so it is not collected as a created file.
WAIT_THE_FIRST_TIME = ("import os, sys, time\n"
                       "if os.path.exists('second_run.py'):\n"
                       "    print('done')\n"
                       "    sys.exit(0)\n"
                       "open('second_run.py', 'w').close()\n"
                       "print('started', flush=True)\n"
                       "time.sleep(60)\n")


def output_until(dashboard, text):
    """The step output frames (command 39 bodies) read until one holds this text."""
    frames = []
    while True:
        message = dashboard.next()
        if message["Cmd"] == OUTPUT:
            frames.append(message["Body"])
            if text in message["Body"]["Output"]:
                return frames


def step_status_entry(task, step_id, status):
    return (5, {"taskStepId": step_id, "groupTaskId": task["Id"], "status": status})


def process_alive(pid):
    """Whether the process runs (a zombie awaiting its reaping counts as gone)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def test_cancel_ends_the_running_step_and_a_retry_runs_it_again(server, db, groups):
    write_task_group(groups, "wait", CATEGORY, [task_definition("wait.py")], {"wait.py": WAIT_THE_FIRST_TIME})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "wait")
    [frame] = output_until(dashboard, "started")
    step_id = frame["TaskStepId"]

    began = time.monotonic()
    dashboard.send(STEP_ACTION, step_body(task, "wait", 1, step_id, action=CANCEL))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=3)
    assert time.monotonic() - began < 5  # python3 ends at SIGTERM, long before the grace period

    [canceled] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    assert (canceled["Id"], canceled["Status"]) == (step_id, 3)
    assert canceled["Log"] == f"started\nStep canceled by user {dashboard.user_id}"
    assert stored_step(db, step_id)["Status"] == 3 and stored_task(db, task["Id"])["Status"] == 3
    entries = wait_for_log(running, task["Id"], finished_entry(task, "canceled"))
    user = {"userId": dashboard.user_id, "taskStepId": step_id, "groupTaskId": task["Id"]}
    assert (8, {"userId": dashboard.user_id, "action": "cancel", "taskStepId": step_id,
                "groupTaskId": task["Id"]}) in entries
    assert [entry for entry in entries if entry[0] in (16, 5, 2)][-3:] == [
        (16, user), step_status_entry(task, step_id, "canceled"), finished_entry(task, "canceled")]

    # A second cancel finds nothing running and changes nothing.
    dashboard.send(STEP_ACTION, step_body(task, "wait", 1, step_id, action=CANCEL))
    [received] = dashboard.sync()
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []

    dashboard.send(RETRY, step_body(task, "wait", 1, step_id))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [done] = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Status"] == 1]
    assert (done["Id"], done["Log"]) == (step_id, "done\n")


def test_a_step_past_its_time_limit_fails_with_a_line_naming_the_limit(server, db, groups):
    slow = "import time\nprint('working', flush=True)\ntime.sleep(30)\n"
    write_task_group(groups, "slow", CATEGORY, [task_definition("slow.py", timeout_seconds=1)], {"slow.py": slow})
    running, dashboard = open_master(server, db)
    assert dashboard.init["CategoryGroups"][0]["groups"][0]["tasks"][0]["timeoutSeconds"] == 1

    began = time.monotonic()
    task = start(dashboard, "slow")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=4)
    assert 1 <= time.monotonic() - began < 5

    [failed] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    assert failed["Status"] == 4
    assert failed["Log"] == "working\nStep ended: it ran longer than its time limit of 1 seconds"
    entries = wait_for_log(running, task["Id"], finished_entry(task, "failed"))
    assert (17, {"taskStepId": failed["Id"], "groupTaskId": task["Id"], "timeoutSeconds": "1"}) in entries
    assert step_status_entry(task, failed["Id"], "failed") in entries


def test_two_resumes_sent_together_run_the_next_step_once(server, db, groups):
    write_task_group(groups, "twice", CATEGORY,
                     [task_definition("hold.py", on_finish="pause"), task_definition("next.py")],
                     {"hold.py": PRINT_HELLO, "next.py": "print('next')\n"})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "twice", steps=2)
    [first] = new_steps_until(dashboard, 6)

    for _ in range(2):
        dashboard.send(STEP_ACTION, step_body(task, "twice", 1, first["Id"], action=RESUME))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [received] = dashboard.sync()

    assert len([body for cmd, body in messages + [(m["Cmd"], m["Body"]) for m in received]
                if cmd == NEW_STEP]) == 1
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert stored_task(db, task["Id"])["Status"] == 1
    assert db.rows("SELECT step, status FROM group_task_steps WHERE group_tasks_id = %s ORDER BY step",
                   task["Id"]) == [(1, 1), (2, 1)]
    entries = wait_for_log(running, task["Id"], finished_entry(task))
    assert [entry for entry in entries if entry[0] == 8 or entry == finished_entry(task)] == [
        (8, {"userId": dashboard.user_id, "action": "resume", "taskStepId": first["Id"],
             "groupTaskId": task["Id"]}), finished_entry(task)]


def test_two_continues_sent_together_run_the_step_once(server, db, groups):
    counting = "import sys\nprint('ran with', sys.argv[1:])\n"
    write_task_group(groups, "ask", CATEGORY, [task_definition("ask.py", parameters=["a"])], {"ask.py": counting})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "ask")
    [first] = new_steps_until(dashboard, 5)

    for value in ("one", "two"):
        dashboard.send(INPUTS, step_body(task, "ask", 1, first["Id"],
                                         taskInputs=[{"parameterName": "a", "value": value}]))
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [received] = dashboard.sync()

    ran = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Status"] == 1]
    assert [body["Log"] for body in ran] == ["ran with ['one']\n"]
    assert [m for m in received if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert stored_step(db, first["Id"])["Log"] == "ran with ['one']\n"
    assert [entry[0] for entry in group_task_log(running.folder, task["Id"])].count(3) == 1


def test_output_reaches_the_viewers_as_the_step_prints(server, db, groups):
    ticking = ("import time\n"
               "for i in range(8):\n"
               "    print(f'tick {i} {time.time():.3f}', flush=True)\n"
               "    time.sleep(0.2)\n"
               "print('caf\\u00e9 done')\n")
    write_task_group(groups, "ticks", CATEGORY, [task_definition("ticks.py")], {"ticks.py": ticking})
    running, dashboard = open_master(server, db)
    outsider = user_dashboard(running, db, "outsider", role_id=create_role(db))
    start(dashboard, "ticks")

    frames = []
    while True:
        message = dashboard.next()
        if message["Cmd"] == OUTPUT:
            frames.append((time.time(), message["Body"]))
        if message["Cmd"] == STEP_UPDATED and message["Body"]["Status"] == 1:
            log = message["Body"]["Log"]
            step_id = message["Body"]["Id"]
            break

    assert len(frames) >= 4  # as it went, not at the end
    offset = 0
    for _, body in frames:
        assert (body["TaskStepId"], body["Step"], body["Offset"]) == (step_id, 1, offset)
        offset += len(body["Output"].encode())
    assert "".join(body["Output"] for _, body in frames) == log
    for received_at, body in frames:
        for line in body["Output"].splitlines():
            if line.startswith("tick"):
                assert received_at - float(line.split()[2]) < 1, line
    # Only those who may view the category see the output.
    [seen] = outsider.sync()
    assert [m for m in seen if m["Cmd"] == OUTPUT] == []


def test_a_dashboard_connecting_mid_run_finds_the_output_so_far(server, db, groups):
    write_task_group(groups, "wait", CATEGORY, [task_definition("wait.py")], {"wait.py": WAIT_THE_FIRST_TIME})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "wait")
    # The line and its newline may come in two frames.
    frame = output_until(dashboard, "\n")[0]

    later = user_dashboard(running, db, "later")
    [step] = [s for s in later.init["GroupTasksSteps"] if s["Id"] == frame["TaskStepId"]]
    assert (step["Status"], step["Log"]) == (2, "started\n")
    dashboard.send(STEP_ACTION, step_body(task, "wait", 1, frame["TaskStepId"], action=CANCEL))
    run_messages_until(dashboard, TASK_UPDATED, Status=3)


def test_a_step_holds_only_its_standard_descriptors(server, db, groups):
    listing = "import os\nprint(sorted(int(fd) for fd in os.listdir('/proc/self/fd')))\n"
    write_task_group(groups, "fds", CATEGORY, [task_definition("fds.py")], {"fds.py": listing})
    running, dashboard = open_master(server, db)
    start(dashboard, "fds")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [ended] = [body for cmd, body in messages if cmd == STEP_UPDATED]
    # The listing itself holds one more descriptor while it reads the folder.
    assert ended["Log"] in ("[0, 1, 2]\n", "[0, 1, 2, 3]\n"), ended["Log"]


def test_commands_2_and_3_need_the_stored_categorys_permission(server, db, groups):
    write_task_group(groups, "ask", CATEGORY, [task_definition("ask.py", parameters=["a"])], {"ask.py": PRINT_HELLO})
    write_task_group(groups, "other", "Beta", [task_definition("hello.py")], {"hello.py": PRINT_HELLO})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "ask")
    first = run_messages_until(dashboard, STEP_UPDATED, Status=5)[-1][1]
    # Every permission of the other category, none of the task's own.
    outsider = user_dashboard(running, db, "outsider", role_id=create_role(db, category_permissions("Beta")))
    before = db.snapshot(["group_tasks", "group_task_steps"])

    for cmd, extra in ((RETRY, {}), (INPUTS, {"taskInputs": [{"parameterName": "a", "value": "v"}]})):
        for category in (CATEGORY, "Beta"):  # the body's category does not matter
            outsider.send(cmd, {**step_body(task, "ask", 1, first["Id"], **extra), "category": category})
            assert outsider.until(lambda m: m["Cmd"] == Sent.ERROR_NO_PERMISSIONS)[-1] == NO_PERMISSIONS
    [seen] = dashboard.sync()
    assert [m for m in seen if m["Cmd"] in GROUP_TASK_CMDS] == []
    assert db.snapshot(["group_tasks", "group_task_steps"]) == before


def test_after_a_kill_the_interrupted_step_is_failed_its_leftovers_ended_and_a_retry_finishes_it(
        server, db, groups):
    # The step's child keeps running in the step's process group after the server is gone.
    leaving = ("import os, subprocess, sys, time\n"
               "if os.path.exists('second_run.py'):\n"
               "    print('done')\n"
               "    sys.exit(0)\n"
               "open('second_run.py', 'w').close()\n"
               "child = subprocess.Popen(['sleep', '120'])\n"
               "open('child_pid.py', 'w').write(str(child.pid))\n"
               "print('started', flush=True)\n"
               "time.sleep(120)\n")
    write_task_group(groups, "left", CATEGORY, [task_definition("left.py")], {"left.py": leaving})
    running, dashboard = open_master(server, db)
    task = start(dashboard, "left")
    [frame] = output_until(dashboard, "started")
    step_id = frame["TaskStepId"]
    child = int((task_folder(running, task["Id"]) / "child_pid.py").read_text())
    script = int(open(f"/proc/{child}/stat").read().rsplit(")", 1)[1].split()[1])

    running.process.send_signal(signal.SIGKILL)
    running.process.wait()
    assert process_alive(child) and process_alive(script)
    assert stored_step(db, step_id)["Status"] == 2

    restarted = server.start()
    assert not process_alive(child) and not process_alive(script)
    step = stored_step(db, step_id)
    assert (step["Status"], step["Log"]) == (4, "Step failed: the server restarted while it ran")
    assert stored_task(db, task["Id"])["Status"] == 4
    entries = wait_for_log(restarted, task["Id"], finished_entry(task, "failed"))
    assert [entry for entry in entries if entry[0] in (18, 5, 2)][-3:] == [
        (18, {"taskStepId": step_id, "groupTaskId": task["Id"]}), step_status_entry(task, step_id, "failed"),
        finished_entry(task, "failed")]
    assert not os.path.exists(running.folder / "groupTasks" / "runningTasks" / (task["Id"] + ".pgid"))

    again = user_dashboard(restarted, db, "bob")
    again.send(RETRY, step_body(task, "left", 1, step_id))
    messages = run_messages_until(again, TASK_UPDATED, Status=1)
    [done] = [body for cmd, body in messages if cmd == STEP_UPDATED and body["Status"] == 1]
    assert done["Log"] == "done\n"


IGNORING_SIGTERM = ("import signal, time\n"
                    "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                    "print('started', flush=True)\n"
                    "time.sleep(60)\n")


def running_step(server, db, groups, script, settings=None):
    """A server with a dashboard whose group task's step now runs the script: (server, dashboard,
    group task, step id, the step's process group)."""
    write_task_group(groups, "wait", CATEGORY, [task_definition("wait.py")], {"wait.py": script})
    server.settings = {**server.settings, **(settings or {})}
    running, dashboard = open_master(server, db)
    task = start(dashboard, "wait")
    [frame] = output_until(dashboard, "started")
    note = running.folder / "groupTasks" / "runningTasks" / (task["Id"] + ".pgid")
    return running, dashboard, task, frame["TaskStepId"], int(note.read_text().split()[1])


def stopped_by_signals(running, dashboard, signals_at):
    """Sends SIGTERM at each of these times (seconds from now) and returns the seconds until the
    process exited with status 0, after checking the dashboard was closed with 1001."""
    began = time.monotonic()
    for at in signals_at:
        time.sleep(max(0, began + at - time.monotonic()))
        running.process.send_signal(signal.SIGTERM)
    _, code = dashboard.until_closed()
    assert code == 1001
    assert running.process.wait(timeout=30) == 0
    return time.monotonic() - began


def test_sigterm_during_a_step_closes_the_dashboards_records_the_step_and_exits_0(server, db, groups):
    running, dashboard, task, step_id, group = running_step(server, db, groups, WAIT_THE_FIRST_TIME)
    took = stopped_by_signals(running, dashboard, [0])
    assert took < 5
    assert not process_alive(group)
    assert "Server is stopping" in running.messages("info")
    step = stored_step(db, step_id)
    assert (step["Status"], step["Log"]) == (4, "started\nStep ended: the server stopped while it ran")
    assert stored_task(db, task["Id"])["Status"] == 4
    entries = group_task_log(running.folder, task["Id"])
    assert [entry for entry in entries if entry[0] in (18, 5, 2)][-3:] == [
        (18, {"taskStepId": step_id, "groupTaskId": task["Id"]}), step_status_entry(task, step_id, "failed"),
        finished_entry(task, "failed")]


def test_a_step_ignoring_sigterm_is_killed_after_the_grace_period(server, db, groups):
    running, dashboard, task, step_id, group = running_step(server, db, groups, IGNORING_SIGTERM,
                                                            {"STEP_STOP_GRACE_SECONDS": "2"})
    took = stopped_by_signals(running, dashboard, [0])
    print(f"SIGTERM to exit with a step ignoring SIGTERM, grace 2 s: {took:.2f} s")
    assert 2 <= took < 6
    assert not process_alive(group)
    assert stored_step(db, step_id)["Status"] == 4


def test_a_second_signal_skips_the_grace_period(server, db, groups):
    running, dashboard, task, step_id, group = running_step(server, db, groups, IGNORING_SIGTERM,
                                                            {"STEP_STOP_GRACE_SECONDS": "60"})
    took = stopped_by_signals(running, dashboard, [0, 1])
    assert took < 5
    assert not process_alive(group)
    assert stored_step(db, step_id)["Log"] == "started\nStep ended: the server stopped while it ran"
