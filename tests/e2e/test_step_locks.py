"""Step locks: announced to everyone, their expiry and the cached inputs that dashboards
connecting later receive with the step."""
import json
import time

from commands import Received, Sent
from harness import Dashboard, create_session, create_user, master_role_id, user_dashboard

STARTED = "2024-05-06 07:08:09"


def next_lock_message(dashboard):
    """The next lock or unlock, past the presence messages of dashboards coming and going."""
    return dashboard.until(lambda m: m["Cmd"] in (Sent.TASK_LOCKED, Sent.TASK_UNLOCKED))[-1]


def locked(body):
    return {"Cmd": Sent.TASK_LOCKED, "Body": body}


def unlocked(group_task_id, step, remember_id):
    return {"Cmd": Sent.TASK_UNLOCKED,
            "Body": {"GroupTaskId": group_task_id, "Step": step, "RememberId": remember_id}}


def test_locks_are_announced_refreshed_cached_and_expire_once(running, db):
    master = master_role_id(db)
    alice, bob = create_user(db, "alice", master), create_user(db, "bob", master)
    bob_token = create_session(db, bob)
    editor, watcher = Dashboard.open(running, create_session(db, alice)), Dashboard.open(running, bob_token)
    editor.sync(watcher)
    db.execute("INSERT INTO group_task_steps (id, group_tasks_id, creator_user_id, step, status, log, "
               "inputs, files, started_at, ended_at) VALUES ('step-2', 'task-1', %s, 2, 5, '', "
               "'[\"stored\"]', '', %s, '0000-00-00 00:00:00')", alice, STARTED)

    # A lock in another user's name is ignored; three changes of one user's form follow.
    editor.send(Received.TASK_LOCKING, editor.lock_body("task-0", locked_by=bob, remember_id="foreign"))
    changes = [editor.lock_body("task-1", step=2.9, remember_id="r1", parameter="p1", value="a"),
               editor.lock_body("task-1", step=2.9, remember_id="r2", parameter="p2", value={"x": 1}),
               editor.lock_body("task-1", step=2.9, remember_id="r3", parameter="p1", value=42)]
    for body in changes:
        last_change = time.monotonic()
        editor.send(Received.TASK_LOCKING, body)

    # Every change is announced to everyone as sent, keys and values unchanged; the body is a
    # map, so its keys come in ascending byte order.
    for dashboard in (editor, watcher):
        announced = [dashboard.next() for _ in changes]
        assert announced == [locked(body) for body in changes]
        assert [list(m["Body"]) for m in announced] == [sorted(body) for body in changes]

    # A dashboard connecting now gets the step with the cached inputs and the lock's holder.
    late = Dashboard.open(running, bob_token)
    [step] = [s for s in late.init["GroupTasksSteps"] if s["Id"] == "step-2"]
    assert json.loads(step["Inputs"]) == [{"parameterName": "p1", "value": 42},
                                          {"parameterName": "p2", "value": {"x": 1}}]
    assert step["LockedByUserId"] == alice
    late.close()

    # The lock expires once, at least three seconds after its last change, with the last remember
    # id and the step truncated to an integer; the ignored message locked nothing.
    first_unlock = next_lock_message(editor)
    assert time.monotonic() - last_change >= 3.0
    assert first_unlock == unlocked("task-1", 2, "r3")
    assert list(first_unlock["Body"]) == ["GroupTaskId", "Step", "RememberId"]
    assert next_lock_message(watcher) == first_unlock

    # A second lock: a later change of another step keeps the lock's first step; "value" may be
    # absent. It expires some ticker rounds later, so a first lock left in place would have been
    # announced again before it.
    second = [editor.lock_body("task-2", step=3, remember_id="s1"),
              editor.lock_body("task-2", step=4, remember_id="s2", value=True)]
    del second[0]["value"]
    for body in second:
        editor.send(Received.TASK_LOCKING, body)
    second_unlock = unlocked("task-2", 3, "s2")
    for dashboard in (editor, watcher):
        assert [next_lock_message(dashboard) for _ in second] == [locked(body) for body in second]
        assert next_lock_message(dashboard) == second_unlock
    presence = Sent.UPDATE_CONNECTED_USERS
    assert [[m for m in got if m["Cmd"] != presence] for got in editor.sync(watcher)] == [[], []]


def test_a_value_over_64_kib_is_neither_announced_nor_cached(running, db, admin):
    watcher = user_dashboard(running, db, "watcher")
    admin.sync(watcher)
    db.execute("INSERT INTO group_task_steps (id, group_tasks_id, creator_user_id, step, status, log, "
               "inputs, files, started_at, ended_at) VALUES ('step-1', 'task-1', %s, 1, 5, '', '', '', "
               "%s, '0000-00-00 00:00:00')", admin.user_id, STARTED)
    largest = "v" * (64 * 1024 - 2)  # 65536 bytes of JSON text with its quotes
    fits = admin.lock_body("task-1", remember_id="fits", parameter="small", value=largest)
    too_big = [admin.lock_body("task-1", remember_id="over", parameter="big", value="x" * 100 * 1024),
               admin.lock_body("task-1", remember_id="over", parameter="big", value=largest + "y")]

    for body in (*too_big, fits):
        admin.send(Received.TASK_LOCKING, body)

    assert admin.sync(watcher) == [[locked(fits)], [locked(fits)]]
    late = user_dashboard(running, db, "late")
    [step] = [s for s in late.init["GroupTasksSteps"] if s["Id"] == "step-1"]
    assert json.loads(step["Inputs"]) == [{"parameterName": "small", "value": largest}]
    ignored = [m for m in running.messages("warn") if m.startswith("Ignored a step input")]
    assert len(ignored) == 2


def test_a_step_outside_8_bits_locks_nothing(running, db, admin):
    for step in (256, -1, 1e300):
        admin.send(Received.TASK_LOCKING, admin.lock_body("task-1", step=step, remember_id=f"step {step}"))
    [received] = admin.sync()
    assert [m for m in received if m["Cmd"] == Sent.TASK_LOCKED] == []
    dropped = "Dropped message of cmd 5: a body field is missing, of the wrong type or out of range"
    assert running.messages("error").count(dropped) == 3
