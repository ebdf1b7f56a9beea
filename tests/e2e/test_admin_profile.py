"""Own profile changes from the dashboard: username and e-mail changes reach every dashboard,
refusals reach only the sender's session and change nothing, a password change signs the user out
everywhere."""
import json

import pytest

from commands import CloseCode, Received, Sent
from harness import (Dashboard, b64, bcrypt_matches, cmds, create_session, create_user, log_data, login,
                     master_role_id, system_log, user_dashboard)

PASSWORD = "old-secret"


@pytest.fixture
def alice(running, db):
    """Alice with two tabs of one session and a tab of another session, and Bob's dashboard."""
    user_id = create_user(db, "alice", master_role_id(db), password=PASSWORD, email="alice@example.test")
    create_user(db, "taken", master_role_id(db), email="taken@example.test")
    first = create_session(db, user_id)
    tab, same_session, other_session = (Dashboard.open(running, t)
                                        for t in (first, first, create_session(db, user_id)))
    bob = user_dashboard(running, db, "bob")
    tab.sync(same_session, other_session, bob)
    return user_id, tab, [same_session, other_session, bob]


def change_profile(tab, changes):
    tab.send(Received.UPDATE_USER_PROFILE, {"changes": changes})


def updated(body):
    return {"Cmd": Sent.USER_PROFILE_UPDATED, "Body": body}


def stored(db, user_id):
    return db.rows("SELECT username, email, password FROM users WHERE id = %s", user_id)[0]


def test_username_and_email_change_reaches_every_dashboard(alice, db, workdir):
    user_id, tab, others = alice

    change_profile(tab, {"username": "alicia", "email": "alicia@example.test", "unknown": 1})

    update = updated({"UserId": user_id, "Changes": {"Email": "alicia@example.test", "Username": "alicia"}})
    assert tab.sync(*others) == [[update]] * 4
    assert stored(db, user_id)[:2] == ("alicia", "alicia@example.test")
    [logged] = log_data(system_log(workdir), 13)
    assert logged["userId"] == user_id
    assert json.loads(logged["changes"]) == update["Body"]["Changes"]

    # A username of 21 bytes is ignored, a free e-mail address is still taken; one of 1 byte
    # alone gives an empty change set, sent to everyone all the same.
    change_profile(tab, {"username": "u" * 21, "email": ""})
    assert tab.sync(*others) == [[updated({"UserId": user_id, "Changes": {"Email": ""}})]] * 4
    change_profile(tab, {"username": "u"})
    assert tab.sync(*others) == [[updated({"UserId": user_id, "Changes": {}})]] * 4
    assert stored(db, user_id)[:2] == ("alicia", "")
    assert [entry["changes"] for entry in log_data(system_log(workdir), 13)][1:] == ['{"Email":""}', "{}"]

    # Only unknown keys, or "oldPassword" alone: nothing is sent.
    change_profile(tab, {"unknown": "x"})
    change_profile(tab, {"oldPassword": b64(PASSWORD)})
    assert tab.sync(*others) == [[]] * 4


@pytest.mark.parametrize("changes, result", [
    ({"username": "alice"}, 0),  # the own row counts as taken
    ({"username": "TAKEN"}, 0),
    ({"username": "fresh", "email": "taken@example.test"}, 1),
    ({"username": "fresh", "oldPassword": b64("wrong-secret"), "newPassword": b64("new-secret")}, 2),
    ({"oldPassword": b64("short"), "newPassword": b64("new-secret")}, 2),
    ({"oldPassword": "not base64!", "newPassword": b64("new-secret")}, 2),
    ({"oldPassword": b64(PASSWORD), "newPassword": "not base64!"}, 2),
], ids=["own username", "other case", "email taken", "wrong old password", "old password of 5 bytes",
        "old not base64", "new not base64"])
def test_refusal_reaches_only_the_senders_session_and_changes_nothing(alice, db, running, workdir,
                                                                     changes, result):
    user_id, tab, (same_session, other_session, bob) = alice
    before = stored(db, user_id)
    sessions = db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", user_id)

    change_profile(tab, changes)

    refusal = updated({"UserId": user_id, "Result": result})
    assert tab.sync(same_session, other_session, bob) == [[refusal], [refusal], [], []]
    assert stored(db, user_id) == before
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", user_id) == sessions
    entries = system_log(workdir)
    assert log_data(entries, 12) == [] and log_data(entries, 13) == []
    if changes.get("oldPassword") == b64("wrong-secret"):
        assert "Incorrect password" in running.messages("error")


def test_password_change_signs_the_user_out_everywhere(alice, db, running, workdir):
    user_id, tab, (same_session, other_session, bob) = alice

    change_profile(tab, {"username": "alicia", "oldPassword": b64(PASSWORD), "newPassword": b64("n")})

    for dashboard in (tab, same_session, other_session):
        messages, code = dashboard.until_closed()
        assert code == CloseCode.SESSION_CLOSED
        assert cmds(messages, Sent.USER_PROFILE_UPDATED) == []
    # Bob's marker is handled after the command: its writes are done by then.
    assert cmds(bob.sync()[0], Sent.USER_PROFILE_UPDATED) == []
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", user_id) == [(0,)]
    username, _, hashed = stored(db, user_id)
    assert username == "alicia" and bcrypt_matches("n", hashed)  # a new password of 1 byte is taken
    assert log_data(system_log(workdir), 12) == [{"userId": user_id}]
    assert log_data(system_log(workdir), 13) == []
    assert login(running, "alicia", PASSWORD).status_code == 400
