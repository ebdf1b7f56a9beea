"""Logging out, signing out one's other sessions, and the session check of the user routes."""
import datetime
import uuid

import pytest
import requests

import websocket

from commands import CloseCode, Sent
from harness import (MASTER_PASSWORD, Dashboard, create_session, create_user, id_for_deletion,
                     log_user_ids, login_token, master_role_id, new_token, session_statuses, sha256_hex,
                     system_log)

# A close frame with the code and no reason text.
SESSION_CLOSED = (websocket.ABNF.OPCODE_CLOSE, CloseCode.SESSION_CLOSED.to_bytes(2, "big"))


def logout(server, token):
    headers = {} if token is None else {"X-Authorization": token}
    return requests.delete(server.url("/v1/user/auth/logout"), headers=headers, timeout=30)


def sign_out(server, token, deletion_id):
    return requests.delete(server.url(f"/v1/user/session/{deletion_id}"),
                           headers={"X-Authorization": token}, timeout=30)


def session_rows(db):
    return sorted(db.rows("SELECT * FROM user_sessions"))


def test_logout_ends_the_session_and_closes_its_dashboards(running, db, workdir):
    token = login_token(running, "admin", MASTER_PASSWORD)
    other_token = login_token(running, "admin", MASTER_PASSWORD)
    tab1, tab2 = Dashboard.open(running, token), Dashboard.open(running, token)
    other = Dashboard.open(running, other_token)
    other.sync(tab1, tab2)

    response = logout(running, token)

    assert (response.status_code, response.text) == (201, "Created")
    for tab in (tab1, tab2):
        assert tab.frame() == SESSION_CLOSED
    assert db.rows("SELECT id FROM user_sessions") == [(sha256_hex(other_token),)]
    assert log_user_ids(system_log(workdir), 20) == [db.rows("SELECT id FROM users")[0][0]]
    assert (logout(running, token).status_code, logout(running, token).text) == (401, "Unauthorized")
    messages, code = Dashboard.connect(running, token).until_closed()
    assert (messages, code) == ([], CloseCode.UNAUTHORIZED)
    other.sync()  # the other session's dashboard is still served


def test_user_routes_refuse_missing_malformed_unknown_and_expired_sessions(running, db):
    user = db.rows("SELECT id FROM users")[0][0]
    valid = create_session(db, user)
    expired = create_session(db, user, expires_in=-datetime.timedelta(minutes=1))
    before = session_rows(db)
    refused = {
        "no header": None,
        "35 characters": valid[:35],
        "37 characters": valid + "x",
        "unknown": new_token(),
        "other letter case": valid.swapcase(),
        "expired": expired,
        "the stored digest": sha256_hex(valid),
    }

    for case, token in refused.items():
        response = logout(running, token)
        assert (response.status_code, response.text) == (401, "Unauthorized"), case

    assert session_rows(db) == before
    assert logout(running, valid).status_code == 201


def test_signing_out_another_session_closes_it_and_updates_the_others(running, db, workdir):
    keep, gone, third = (login_token(running, "admin", MASTER_PASSWORD, f"agent-{n}") for n in range(3))
    keeper, leaving, watcher = (Dashboard.open(running, t) for t in (keep, gone, third))
    keeper.sync(leaving, watcher)
    gone_id, keep_id, third_id = (id_for_deletion(db, t) for t in (gone, keep, third))
    user = keeper.user_id

    response = sign_out(running, keep, gone_id)

    assert (response.status_code, response.text) == (200, "OK")
    assert leaving.frame() == SESSION_CLOSED
    # Both other sessions get the new list from the sign-out, and once the closed dashboard has
    # ended, the list and the presence that every ended connection brings.
    presence, session_list = Sent.UPDATE_CONNECTED_USERS, Sent.UPDATE_USER_SESSIONS
    for dashboard in (keeper, watcher):
        messages = dashboard.until(lambda m: m["Cmd"] == presence) + dashboard.sync()[0]
        assert sorted(m["Cmd"] for m in messages) == [presence, session_list, session_list], messages
        for message in messages:
            if message["Cmd"] == session_list:
                assert session_statuses(message["Body"]) == {keep_id: 1, third_id: 1}
            else:
                body = message["Body"]
                assert (body["WebSocketUsersCount"], body["UserId"], body["ConnectionStatus"]) \
                    == (2, user, 1)
    assert {row[0] for row in db.rows("SELECT id FROM user_sessions")} == \
        {sha256_hex(keep), sha256_hex(third)}
    assert log_user_ids(system_log(workdir), 22) == [user]
    assert logout(running, gone).status_code == 401


def test_signing_out_the_own_session_completes(running, db):
    token = login_token(running, "admin", MASTER_PASSWORD)
    dashboard = Dashboard.open(running, token)
    dashboard.sync()

    response = sign_out(running, token, id_for_deletion(db, token))

    assert response.status_code == 200
    assert dashboard.frame() == SESSION_CLOSED
    assert db.rows("SELECT id FROM user_sessions") == []


@pytest.mark.parametrize("target", ["foreign", "unknown", "not a uuid"])
def test_signing_out_an_unknown_or_foreign_session_changes_nothing(running, db, workdir, target):
    token = login_token(running, "admin", MASTER_PASSWORD)
    other_user = create_user(db, "bob", master_role_id(db))
    other_token = create_session(db, other_user)
    bob = Dashboard.open(running, other_token)
    bob.sync()
    before = session_rows(db)
    deletion_id = {"foreign": id_for_deletion(db, other_token), "unknown": str(uuid.uuid4()),
                   "not a uuid": "x"}[target]

    response = sign_out(running, token, deletion_id)

    assert (response.status_code, response.text) == (200, "OK")
    assert session_rows(db) == before
    assert bob.sync() == [[]]  # neither a close frame nor a session list reached bob
    assert log_user_ids(system_log(workdir), 22) == []
