"""What the hub does with what dashboards send: refusals that reach only the sender's session,
frames it drops while the connection stays usable, oversized frames, and a dashboard that stops
reading while the others go on."""
import json

import pytest

from harness import ConnectionEnded, Dashboard, create_role, create_session, create_user, master_role_id

MIB = 1024 * 1024


@pytest.fixture
def admin(running, db):
    """A dashboard of a user holding every permission."""
    return Dashboard.open(running, create_session(db, create_user(db, "chief", master_role_id(db))))


def test_missing_permission_answers_only_the_senders_session(running, db, admin):
    plain = create_user(db, "plain", create_role(db, []))
    first, second = create_session(db, plain), create_session(db, plain)
    tab1, tab2, other_session = (Dashboard.open(running, t) for t in (first, first, second))
    tab1.sync(tab2, other_session, admin)
    roles = db.rows("SELECT COUNT(*) FROM roles")

    tab1.send(7, {})

    refusal = {"Cmd": 25, "Body": None}
    assert tab1.sync(tab2, other_session, admin) == [[refusal], [refusal], [], []]
    assert db.rows("SELECT COUNT(*) FROM roles") == roles


def test_dropped_frames_leave_the_connection_usable(running, db, admin):
    watcher = Dashboard.open(running, create_session(db, create_user(db, "watcher", master_role_id(db))))
    admin.sync(watcher)
    lock = admin.lock_body("task-1", remember_id="r")
    dropped = [
        "not json",
        "[]",
        json.dumps({"Cmd": "5", "Body": lock}),
        json.dumps({"Cmd": 5, "Body": "lock"}),
        json.dumps({"Cmd": 23, "Body": {}}),
        json.dumps({"Body": lock}),
        json.dumps({"Cmd": 5, "Body": {**lock, "step": "2"}}),
        json.dumps({"Cmd": 5, "Body": {k: v for k, v in lock.items() if k != "rememberId"}}),
        json.dumps({"Cmd": 5, "Body": {**lock, "lockedByUserId": watcher.user_id}}),
    ]

    for text in dropped:
        admin.send_raw(text)
    admin.ws.send_binary(json.dumps({"Cmd": 5, "Body": lock}).encode())

    assert admin.sync(watcher) == [[], []]
    errors = running.messages("error")
    assert "websocket message received of type 2" in errors
    assert any(m.startswith("Failed to unmarshal received msg, err:") for m in errors)
    assert any(m.startswith("Received unknown message:") for m in errors)

    # The envelope's keys are also accepted in other letter case.
    admin.send_raw(json.dumps({"cmd": 5, "body": lock}))
    locked = {"Cmd": 16, "Body": lock}
    assert admin.sync(watcher) == [[locked], [locked]]


def test_frame_over_16_mib_closes_only_its_connection(running, db, admin):
    sender = Dashboard.open(running, create_session(db, create_user(db, "big", master_role_id(db))))
    admin.sync(sender)
    body = sender.lock_body("task-1", value="x" * (16 * MIB))

    try:
        sender.send(5, body)
    except (BrokenPipeError, ConnectionResetError):
        pass  # the server may stop reading once it has refused the frame
    messages, code = sender.until_closed()

    assert [m for m in messages if m["Cmd"] == 16] == []
    assert code == 1009
    # Its end is announced like any other; the others go on, large frames included.
    announced = admin.until(lambda m: m["Cmd"] == 2 and m["Body"]["UserId"] == sender.user_id)
    assert announced[-1]["Body"]["ConnectionStatus"] == 0
    assert [m for m in announced if m["Cmd"] == 16] == []
    admin.send(5, admin.lock_body("task-2", value="y" * (8 * MIB)))
    assert admin.next_cmd(16)["value"] == "y" * (8 * MIB)


def test_dashboard_that_stops_reading_is_closed_while_others_receive_everything(running, db, admin):
    stalled_user = create_user(db, "stalled", master_role_id(db))
    # A small receive buffer, and this client never reads: the server's queue for it fills up.
    stalled = Dashboard.connect(running, create_session(db, stalled_user), rcvbuf=4096)
    # Its registration is announced before the broadcasts start.
    admin.until(lambda m: m["Cmd"] == 2 and m["Body"]["UserId"] == stalled_user)
    value = "v" * MIB
    count = 48  # three times the cap of unsent bytes, far beyond what socket buffers hold

    received = []
    for number in range(count):
        remember = f"big-{number}"
        admin.send(5, admin.lock_body("task-1", remember_id=remember, value=value))
        received += admin.until(lambda m: m["Cmd"] == 16 and m["Body"]["rememberId"] == remember)

    assert [m["Body"]["rememberId"] for m in received if m["Cmd"] == 16] == \
        [f"big-{n}" for n in range(count)]
    # The stalled dashboard has been closed: its end is announced like any other.
    def stalled_ended(message):
        return message["Cmd"] == 2 and message["Body"]["UserId"] == stalled_user \
            and message["Body"]["ConnectionStatus"] == 0
    if not any(stalled_ended(m) for m in received):
        admin.until(stalled_ended)
    try:
        messages, _ = stalled.until_closed()
    except ConnectionEnded:
        messages = []
    assert len([m for m in messages if m["Cmd"] == 16]) < count
