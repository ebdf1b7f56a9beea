"""Who may open /ws: the checks before the upgrade, and the refusal of unknown or expired
sessions with the close code for an unauthorized connection."""
import datetime
import uuid

import pytest
import requests

from commands import CloseCode
from harness import (Dashboard, create_session, create_user, log_user_ids, master_role_id,
                     new_token, sha256_hex, system_log, user_dashboard, wait_until, ws_handshake_status)


@pytest.fixture
def watcher(running, db):
    """A served dashboard that shows what the others' attempts sent to everyone."""
    dashboard = user_dashboard(running, db, "watcher")
    dashboard.sync()
    return dashboard


def test_plain_get_is_answered_426(running):
    response = requests.get(running.url("/ws"), timeout=30)
    assert (response.status_code, response.text) == (426, "Upgrade Required")


@pytest.mark.parametrize("auth", [None, "", "a" * 35, new_token() + "x"],
                         ids=["absent", "empty", "35 characters", "37 characters"])
def test_auth_of_wrong_length_is_refused_before_the_upgrade(running, watcher, auth):
    assert ws_handshake_status(running, auth) == (401, "Unauthorized")
    assert watcher.sync() == [[]]


def unknown_session(db):
    return new_token()


def session_of_missing_user(db):
    return create_session(db, str(uuid.uuid4()))


@pytest.mark.parametrize("make_token", [unknown_session, session_of_missing_user])
def test_session_without_user_gets_4001_and_nothing_else(running, db, watcher, make_token):
    token = make_token(db)

    messages, code = Dashboard.connect(running, token).until_closed()

    assert (messages, code) == ([], CloseCode.UNAUTHORIZED)
    # Neither the refusal nor the end of that connection reaches anyone else.
    assert watcher.sync() == [[]]
    entries = system_log(running.folder)
    assert log_user_ids(entries, 0) == [watcher.user_id]
    assert log_user_ids(entries, 18) == []


def test_expired_session_gets_4001_and_is_deleted(running, db):
    user = create_user(db, "late", master_role_id(db))
    token = create_session(db, user, expires_in=-datetime.timedelta(seconds=1))

    messages, code = Dashboard.connect(running, token).until_closed()

    assert (messages, code) == ([], CloseCode.UNAUTHORIZED)
    # The hub deletes the row right after sending the close frame.
    wait_until(lambda: db.rows("SELECT id FROM user_sessions WHERE id = %s", sha256_hex(token)) == [],
               what="the expired session row to be deleted")
    assert log_user_ids(system_log(running.folder), 0) == []


def test_registration_renews_the_session(running, db):
    user = create_user(db, "early", master_role_id(db))
    token = create_session(db, user, expires_in=datetime.timedelta(hours=1))
    before = datetime.datetime.now() - datetime.timedelta(seconds=1)

    Dashboard.open(running, token).sync()  # registration has been handled completely

    after = datetime.datetime.now() + datetime.timedelta(seconds=1)
    [(last_used, expires_at)] = db.rows("SELECT last_used, expires_at FROM user_sessions")
    assert before <= last_used <= after
    week = datetime.timedelta(days=7)
    assert before + week <= expires_at <= after + week
    assert log_user_ids(system_log(running.folder), 0) == [user]
