"""What the hub does with what dashboards send: refusals that reach only the sender's session,
frames it drops while the connection stays usable, oversized frames, and a dashboard that stops
reading while the others go on."""
import json

import pytest

from commands import Received, Sent
from harness import (NO_PERMISSIONS, ConnectionEnded, Dashboard, cmds, create_role, create_session,
                     create_user, master_role_id, user_dashboard)

MIB = 1024 * 1024
LARGEST_VALUE = "v" * (64 * 1024 - 2)  # the most a step input carries: 64 KiB of JSON text


def is_presence_of(message, user_id):
    return message["Cmd"] == Sent.UPDATE_CONNECTED_USERS and message["Body"]["UserId"] == user_id


def test_missing_permission_answers_only_the_senders_session(running, db, admin):
    plain = create_user(db, "plain", create_role(db, []))
    first, second = create_session(db, plain), create_session(db, plain)
    tab1, tab2, other_session = (Dashboard.open(running, t) for t in (first, first, second))
    tab1.sync(tab2, other_session, admin)
    roles = db.rows("SELECT COUNT(*) FROM roles")

    tab1.send(Received.ADMIN_AREA_CREATE_NEW_ROLE, {})

    assert tab1.sync(tab2, other_session, admin) == [[NO_PERMISSIONS], [NO_PERMISSIONS], [], []]
    assert db.rows("SELECT COUNT(*) FROM roles") == roles


def test_dropped_frames_leave_the_connection_usable(running, db, admin):
    watcher = user_dashboard(running, db, "watcher")
    admin.sync(watcher)
    lock = admin.lock_body("task-1", remember_id="r")
    locking = Received.TASK_LOCKING
    dropped = [
        "not json",
        "[]",
        json.dumps({"Cmd": str(int(locking)), "Body": lock}),
        json.dumps({"Cmd": locking, "Body": "lock"}),
        json.dumps({"Cmd": max(Received) + 1, "Body": {}}),  # a command no dashboard sends
        json.dumps({"Body": lock}),
        json.dumps({"Cmd": locking, "Body": {**lock, "step": "2"}}),
        json.dumps({"Cmd": locking, "Body": {k: v for k, v in lock.items() if k != "rememberId"}}),
        json.dumps({"Cmd": locking, "Body": {**lock, "lockedByUserId": watcher.user_id}}),
    ]

    for text in dropped:
        admin.send_raw(text)
    admin.ws.send_binary(json.dumps({"Cmd": locking, "Body": lock}).encode())

    assert admin.sync(watcher) == [[], []]
    errors = running.messages("error")
    assert "websocket message received of type 2" in errors
    assert any(m.startswith("Failed to unmarshal received msg, err:") for m in errors)
    assert any(m.startswith("Received unknown message:") for m in errors)

    # The envelope's keys are also accepted in other letter case.
    admin.send_raw(json.dumps({"cmd": locking, "body": lock}))
    locked = {"Cmd": Sent.TASK_LOCKED, "Body": lock}
    assert admin.sync(watcher) == [[locked], [locked]]


def test_frame_over_4_mib_closes_only_its_connection(running, db, admin):
    sender = user_dashboard(running, db, "big")
    admin.sync(sender)
    body = sender.lock_body("task-1", value="x" * (5 * MIB))

    try:
        sender.send(Received.TASK_LOCKING, body)
    except (BrokenPipeError, ConnectionResetError):
        pass  # the server may stop reading once it has refused the frame
    messages, code = sender.until_closed()

    assert cmds(messages, Sent.TASK_LOCKED) == []
    assert code == 1009  # message too big
    # Its end is announced like any other; the others go on, large frames included.
    announced = admin.until(lambda m: is_presence_of(m, sender.user_id))
    assert announced[-1]["Body"]["ConnectionStatus"] == 0
    assert cmds(announced, Sent.TASK_LOCKED) == []
    admin.send(Received.TASK_LOCKING, admin.lock_body("task-2", value=LARGEST_VALUE))
    assert admin.next_cmd(Sent.TASK_LOCKED)["value"] == LARGEST_VALUE


def test_dashboard_that_stops_reading_is_closed_while_others_receive_everything(running, db, admin):
    stalled_user = create_user(db, "stalled", master_role_id(db))
    # A small receive buffer, and this client never reads: the server's queue for it fills up.
    stalled = Dashboard.connect(running, create_session(db, stalled_user), rcvbuf=4096)
    # Its registration is announced before the broadcasts start.
    admin.until(lambda m: is_presence_of(m, stalled_user))
    value = LARGEST_VALUE
    # Three times the cap of unsent bytes, far beyond what socket buffers hold.
    count = 3 * 16 * MIB // len(value) + 1

    received = []
    for number in range(count):
        remember = f"big-{number}"
        admin.send(Received.TASK_LOCKING, admin.lock_body("task-1", remember_id=remember, value=value))
        received += admin.until(
            lambda m: m["Cmd"] == Sent.TASK_LOCKED and m["Body"]["rememberId"] == remember)

    assert [body["rememberId"] for body in cmds(received, Sent.TASK_LOCKED)] == \
        [f"big-{n}" for n in range(count)]
    # The stalled dashboard has been closed: its end is announced like any other.
    def stalled_ended(message):
        return is_presence_of(message, stalled_user) and message["Body"]["ConnectionStatus"] == 0
    if not any(stalled_ended(m) for m in received):
        admin.until(stalled_ended)
    try:
        messages, _ = stalled.until_closed()
    except ConnectionEnded:
        messages = []
    assert len(cmds(messages, Sent.TASK_LOCKED)) < count
