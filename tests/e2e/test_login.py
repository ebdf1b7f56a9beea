"""Logging in: the session that a login stores, and every way a login is refused."""
import datetime
import http.client
import json

import pytest
import requests

from harness import (MASTER_PASSWORD, SESSION_TOKEN, UUID4, admin_user_id, b64, create_user,
                     log_user_ids, login, master_role_id, sha256_hex, system_log)

WEEK = datetime.timedelta(days=7)
# Stored times keep milliseconds; the server's clock and ours are the same machine's.
SLACK = datetime.timedelta(seconds=2)


def sessions(db):
    return db.rows("SELECT id, id_for_deletion, user_id, user_agent, CAST(last_used AS CHAR), "
                   "expires_at FROM user_sessions")


def test_login_stores_a_seven_day_session_under_the_token_digest(running, db, workdir):
    before = datetime.datetime.now()
    response = login(running, "admin", MASTER_PASSWORD, user_agent="Browser/1.0 (e2e; like none)")
    after = datetime.datetime.now()

    assert response.status_code == 200, response.text
    assert response.headers["Content-Type"].startswith("application/json")
    assert list(response.json()) == ["Session"]
    token = response.json()["Session"]
    assert SESSION_TOKEN.fullmatch(token)

    [(stored_id, deletion_id, user_id, user_agent, last_used, expires_at)] = sessions(db)
    assert stored_id == sha256_hex(token)  # the plain token is never stored
    assert UUID4.fullmatch(deletion_id)
    assert user_id == admin_user_id(db)
    assert user_agent == "Browser/1.0 (e2e; like none)"
    assert last_used.startswith("0000-00-00 00:00:00")
    assert before + WEEK - SLACK <= expires_at <= after + WEEK + SLACK
    assert log_user_ids(system_log(workdir), 19) == [user_id]


def test_second_login_without_user_agent_makes_an_independent_session(running, db):
    first = login(running, "admin", MASTER_PASSWORD).json()["Session"]
    # Keys of a JSON body are matched without regard to letter case; http.client sends no
    # User-Agent header.
    connection = http.client.HTTPConnection("127.0.0.1", running.port, timeout=30)
    connection.request("POST", "/v1/user/auth/login", headers={"Content-Type": "application/json"},
                       body=json.dumps({"username": "admin", "password": b64(MASTER_PASSWORD)}))
    response = connection.getresponse()
    text = response.read().decode()
    connection.close()

    assert response.status == 200, text
    second = json.loads(text)["Session"]
    assert second != first
    stored = {row[0]: row for row in sessions(db)}
    assert set(stored) == {sha256_hex(first), sha256_hex(second)}
    assert stored[sha256_hex(second)][3] == ""
    assert stored[sha256_hex(first)][1] != stored[sha256_hex(second)][1]


# (body, status, plain-text body or None for a JSON body, console error line it starts with)
REFUSALS = {
    "unknown user": ({"Username": "nobody", "Password": b64(MASTER_PASSWORD)}, 400, "Bad Request",
                     "User not found"),
    "wrong password": ({"Username": "admin", "Password": b64("not-the-password")}, 400, "Bad Request",
                       "Incorrect password"),
    "password not base64": ({"Username": "admin", "Password": "%%%%"}, 400, None,
                            "Failed to decode base64 password, err: "),
    "one-character username": ({"Username": "a", "Password": b64(MASTER_PASSWORD)}, 400,
                               "Bad Request", "Failed to validate body, err:"),
    "21-character username": ({"Username": "a" * 21, "Password": b64(MASTER_PASSWORD)}, 400,
                              "Bad Request", "Failed to validate body, err:"),
    "empty password": ({"Username": "admin", "Password": ""}, 400, "Bad Request",
                       "Failed to validate body, err:"),
    "five-byte password": ({"Username": "admin", "Password": b64("12345")}, 400, "Bad Request",
                           "Password length not valid"),
    "deactivated, right password": ({"Username": "retired", "Password": b64("Retired-Pass1")}, 401,
                                    "Unauthorized", None),
    "deactivated, wrong password": ({"Username": "retired", "Password": b64("Wrong-Pass1")}, 400,
                                    "Bad Request", "Incorrect password"),
}


@pytest.mark.parametrize("case", REFUSALS.values(), ids=REFUSALS.keys())
def test_refused_login_stores_no_session(running, db, case):
    body, status, text, logged = case
    create_user(db, "retired", master_role_id(db), password="Retired-Pass1", deactivated=True)

    response = requests.post(running.url("/v1/user/auth/login"), json=body, timeout=30)

    assert response.status_code == status
    if text is None:
        assert isinstance(response.json(), str) and response.json()
    else:
        assert response.text == text
    assert sessions(db) == []
    if logged:
        assert any(message.startswith(logged) for message in running.messages("error")), \
            running.messages("error")
    assert log_user_ids(system_log(running.folder), 19) == []


def test_unparseable_body_is_answered_with_a_json_description(running, db):
    response = requests.post(running.url("/v1/user/auth/login"), data="{not json",
                             headers={"Content-Type": "application/json"}, timeout=30)

    assert response.status_code == 400
    json.loads(response.text)  # a JSON body, whatever its shape
    assert any(m.startswith("Failed to parse body, err: ") for m in running.messages("error"))
    assert sessions(db) == []
