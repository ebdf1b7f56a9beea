"""Presence: who is online (to everyone) and a user's session list (to the user's other
sessions), as dashboards of two users come and go in several tabs and sessions."""
from commands import Sent
from harness import (ZERO_TIME, Dashboard, create_session, create_user, id_for_deletion, log_user_ids,
                     master_role_id, parse_time, session_statuses, system_log)

PRESENCE_KEYS = ["WebSocketUsersCount", "UserId", "ConnectionStatus", "LastOnline"]


def expect_presence(dashboard, count, user, status):
    body = dashboard.next_cmd(Sent.UPDATE_CONNECTED_USERS)
    assert list(body) == PRESENCE_KEYS
    assert (body["WebSocketUsersCount"], body["UserId"], body["ConnectionStatus"]) == (count, user, status)
    return body["LastOnline"]


def expect_sessions(dashboard, expected):
    assert session_statuses(dashboard.next_cmd(Sent.UPDATE_USER_SESSIONS)) == expected


def test_presence_and_session_lists_follow_tabs_and_sessions(running, db, workdir):
    master = master_role_id(db)
    alice, bob = create_user(db, "alice", master), create_user(db, "bob", master)
    first, second = create_session(db, alice), create_session(db, alice)
    first_id, second_id = id_for_deletion(db, first), id_for_deletion(db, second)

    a1 = Dashboard.open(running, first)
    assert expect_presence(a1, 1, alice, 1) == ZERO_TIME

    # A second tab of the same session: presence for everyone, no session list to anyone.
    a2 = Dashboard.open(running, first)
    for dashboard in (a2, a1):
        expect_presence(dashboard, 2, alice, 1)

    # Another session: its own dashboard gets no list, the first session's tabs get one.
    a3 = Dashboard.open(running, second)
    expect_presence(a3, 3, alice, 1)
    for dashboard in (a1, a2):
        expect_presence(dashboard, 3, alice, 1)
        expect_sessions(dashboard, {first_id: 1, second_id: 1})

    b1 = Dashboard.open(running, create_session(db, bob))
    for dashboard in (b1, a1, a2, a3):
        expect_presence(dashboard, 4, bob, 1)
    assert b1.sync(a1, a2, a3) == [[], [], [], []]

    # The second session's only tab ends: alice is still online, with a LastOnline now.
    a3.close()
    for dashboard in (a1, a2):
        expect_sessions(dashboard, {first_id: 1, second_id: 0})
        last_online = expect_presence(dashboard, 3, alice, 1)
    assert parse_time(last_online) and last_online != ZERO_TIME
    assert expect_presence(b1, 3, alice, 1) == last_online
    [(stored,)] = db.rows("SELECT last_online FROM users WHERE id = %s", alice)
    assert parse_time(last_online).astimezone().replace(tzinfo=None) == stored

    # Her first session's tabs end one after the other; only the last takes her offline.
    a1.close()
    for dashboard in (b1, a2):
        expect_presence(dashboard, 2, alice, 1)
    assert b1.sync(a2) == [[], []]  # a2 is in the ended tab's session: no list for it
    a2.close()
    expect_presence(b1, 1, alice, 0)
    assert b1.sync() == [[]]

    entries = system_log(workdir)
    assert sorted(log_user_ids(entries, 0)) == sorted([alice] * 3 + [bob])
    assert log_user_ids(entries, 18) == [alice] * 3
