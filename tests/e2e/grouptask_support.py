"""What the group task end-to-end tests share: a category, the run commands by shorter names, and
reading a run's messages, rows and log entries."""
from commands import Received, Sent
from harness import group_task_log, run_messages_until, user_dashboard, wait_until

CATEGORY = "Alpha"
PRINT_ARGV = "import json, sys\nprint(json.dumps(sys.argv))\n"
PRINT_HELLO = 'print("hello")\n'
# The commands of a run, by shorter names: what dashboards send on a step, what the run announces.
RETRY = Received.TASK_FAILED_TRY_AGAIN_RUN_TASK_STEP
INPUTS = Received.TASK_CONTINUE_TASK_STEP
STEP_ACTION = Received.HANDLE_USER_ACTION_TASK_STEP
NEW_STEP = Sent.NEW_GROUP_TASK_STEP
STEP_UPDATED = Sent.UPDATE_GROUP_TASK_STEP
TASK_UPDATED = Sent.UPDATE_GROUP_TASK


def open_master(server, db, name="alice"):
    """Starts the server (groups must be written before) and opens a dashboard of a master user."""
    running = server.start()
    return running, user_dashboard(running, db, name)


def task_folder(running, group_task_id):
    return running.folder / "groupTasks" / "runningTasks" / group_task_id


def start(dashboard, group_id, steps=1, remember="r-1"):
    """Starts a group of the category; returns the announced group task."""
    dashboard.send(Received.START_GROUP_TASKS, {"category": CATEGORY, "id": group_id, "globalInputs": [],
                                                "groupName": group_id + " name", "description": "e2e run",
                                                "numberOfSteps": steps, "rememberId": remember})
    [(cmd, body)] = run_messages_until(dashboard, Sent.NEW_GROUP_TASK_STARTED)
    return body


def new_steps_until(dashboard, status):
    """The steps announced until the group task reaches this status."""
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=status)
    return [body for cmd, body in messages if cmd == NEW_STEP]


def step_body(group_task, group_id, step, step_id, **extra):
    """The body of a retry, of a step's inputs and of a step action."""
    return {"groupTaskId": group_task["Id"], "category": CATEGORY, "groupId": group_id,
            "step": step, "taskStepId": step_id, **extra}


def stored_step(db, step_id):
    [row] = db.rows("SELECT creator_user_id, step, status, log, inputs, files FROM group_task_steps "
                    "WHERE id = %s", step_id)
    return dict(zip(("CreatorUserId", "Step", "Status", "Log", "Inputs", "Files"), row))


def stored_task(db, group_task_id):
    [row] = db.rows("SELECT current_tasks_step, status, ended_at FROM group_tasks WHERE id = %s",
                    group_task_id)
    return dict(zip(("CurrentTasksStep", "Status", "EndedAt"), row))


def wait_for_log(running, group_task_id, entry):
    """The group task's log entries once this (id, data) entry is among them."""
    wait_until(lambda: entry in group_task_log(running.folder, group_task_id), 20, f"log entry {entry}")
    return group_task_log(running.folder, group_task_id)


def finished_entry(group_task, status="finished"):
    return (2, {"groupTaskId": group_task["Id"], "status": status})
