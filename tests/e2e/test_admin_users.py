"""User administration over the hub: creating users with its Result codes, deleting and
deactivating users, which closes their connections, and role changes with the two forms of their
announcement."""
import pytest

from commands import CloseCode, Received, Sent
from harness import (NO_PERMISSIONS, UUID4, Dashboard, b64, bcrypt_matches, cmds, create_role,
                     create_session, create_user, insert_scanner, log_data, login, login_token,
                     master_role_id, system_log, user_dashboard)


@pytest.fixture
def watchers(running, db, admin):
    """A tab of the admin's own session, a tab of another admin session, another user's dashboard."""
    same_session = Dashboard.open(running, admin.token)
    other_session = Dashboard.open(running, create_session(db, admin.user_id))
    other_user = user_dashboard(running, db, "watcher")
    admin.sync(same_session, other_session, other_user)
    return same_session, other_session, other_user


def user_count(db):
    return db.rows("SELECT COUNT(*) FROM users")[0][0]


def test_created_user_is_announced_to_everyone_and_can_log_in(running, db, admin, watchers, workdir):
    role = create_role(db, [], "Staff")

    admin.send(Received.ALL_USERS_CREATE_NEW_USER, {"Username": "newbie", "Email": "newbie@example.test",
                                                    "Password": b64("pass-word"), "RoleId": role})

    received = admin.sync(*watchers)
    body = received[0][0]["Body"]
    assert received == [[{"Cmd": Sent.ALL_USERS_NEW_USER_CREATED, "Body": body}]] * 4
    assert list(body) == ["Id", "Username", "RoleId", "ConnectionStatus", "Deactivated"]
    assert UUID4.fullmatch(body["Id"])
    assert body == {**body, "Username": "newbie", "RoleId": role, "ConnectionStatus": 0, "Deactivated": False}
    [(username, email, role_id, hashed, deactivated)] = db.rows(
        "SELECT username, email, role_id, password, deactivated FROM users WHERE id = %s", body["Id"])
    assert (username, email, role_id, deactivated) == ("newbie", "newbie@example.test", role, 0)
    assert hashed.startswith("$2") and hashed.split("$")[2] == "10" and bcrypt_matches("pass-word", hashed)
    assert login(running, "newbie", "pass-word").status_code == 200
    assert log_data(system_log(workdir), 6) == [{"userId": admin.user_id, "targetUserId": body["Id"],
                                                 "roleId": role}]


@pytest.mark.parametrize("username, email, result", [
    ("watcher", "free@example.test", 0),
    ("WATCHER", "free@example.test", 0),
    ("watcher", "chief@example.test", 0),
    ("fresh", "chief@example.test", 1),
])
def test_taken_username_or_email_is_refused_to_the_senders_session(running, db, admin, watchers, workdir,
                                                                   username, email, result):
    before = user_count(db)

    admin.send(Received.ALL_USERS_CREATE_NEW_USER, {"Username": username, "Email": email,
                                                    "Password": b64("pass-word"), "RoleId": master_role_id(db)})

    refusal = {"Cmd": Sent.ALL_USERS_NEW_USER_CREATED, "Body": {"Result": result}}
    assert admin.sync(*watchers) == [[refusal], [refusal], [], []]
    assert user_count(db) == before
    assert log_data(system_log(workdir), 6) == []


@pytest.mark.parametrize("change, console", [
    ({"Username": "x"}, "Invalid username length: x"),
    ({"Username": "x" * 21}, "Invalid username length: " + "x" * 21),
    ({"Password": "not base64!"}, "Failed to decode base64 password, err: "),
    ({"RoleId": None}, "Invalid body provided for user creation: "),
], ids=["1 byte", "21 bytes", "bad base64", "no role"])
def test_invalid_user_creation_is_only_logged(running, db, admin, watchers, change, console):
    before = user_count(db)
    body = {"Username": "fresh", "Email": "fresh@example.test", "Password": b64("pass-word"),
            "RoleId": master_role_id(db), **change}

    admin.send(Received.ALL_USERS_CREATE_NEW_USER,
               {key: value for key, value in body.items() if value is not None})

    assert admin.sync(*watchers) == [[]] * 4
    assert user_count(db) == before
    assert any(m.startswith(console) for m in running.messages("error")), running.messages("error")


def test_username_of_two_bytes_is_accepted(running, db, admin):
    admin.send(Received.ALL_USERS_CREATE_NEW_USER, {"Username": "ab", "Email": "", "Password": b64("x"),
                                                    "RoleId": master_role_id(db)})
    [body] = cmds(admin.sync()[0], Sent.ALL_USERS_NEW_USER_CREATED)
    assert body["Username"] == "ab"
    assert db.rows("SELECT COUNT(*) FROM users WHERE username = 'ab'") == [(1,)]


def test_user_commands_need_their_permissions(running, db, admin):
    plain_id = create_user(db, "plain", create_role(db, ["scanner.use_scanners"]))
    plain = Dashboard.open(running, create_session(db, plain_id))
    admin.sync(plain)
    before = sorted(db.rows("SELECT id, role_id, deactivated FROM users"))

    for cmd, body in ((Received.ALL_USERS_UPDATE_USER_ROLE, {"UserId": plain_id, "RoleId": master_role_id(db)}),
                      (Received.ALL_USERS_CREATE_NEW_USER,
                       {"Username": "fresh", "Email": "f@example.test", "Password": b64("pass-word"),
                        "RoleId": master_role_id(db)}),
                      (Received.ALL_USERS_DELETE_USER, {"UserId": admin.user_id}),
                      (Received.ALL_USERS_USER_DEACTIVATION, {"UserId": admin.user_id, "Deactivation": True})):
        plain.send(cmd, body)
        assert plain.sync(admin) == [[NO_PERMISSIONS], []], cmd
    assert sorted(db.rows("SELECT id, role_id, deactivated FROM users")) == before


def test_deleting_a_user_frees_the_scanner_and_closes_its_connections(running, db, admin, watchers, workdir):
    target = create_user(db, "leaver", master_role_id(db))
    tabs = [Dashboard.open(running, create_session(db, target)) for _ in range(2)]
    scanner = insert_scanner(db, used_by=target)
    other_scanner = insert_scanner(db, used_by=admin.user_id)
    admin.sync(*watchers, *tabs)

    admin.send(Received.ALL_USERS_DELETE_USER, {"UserId": target})

    for tab in tabs:
        assert tab.until_closed()[1] == CloseCode.SESSION_CLOSED
    deleted = {"UserId": target, "ScannerId": scanner}
    for messages in admin.sync(*watchers):
        assert cmds(messages, Sent.ALL_USERS_USER_DELETED) == [deleted]
    assert db.rows("SELECT COUNT(*) FROM users WHERE id = %s", target) == [(0,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert sorted(db.rows("SELECT id, used_by_user_id FROM scanners")) == \
        sorted([(scanner, ""), (other_scanner, admin.user_id)])
    assert log_data(system_log(workdir), 7) == [{"userId": admin.user_id, "targetUserId": target}]

    # A user without a scanner: the scanner id is empty.
    loner = create_user(db, "loner", master_role_id(db))
    admin.send(Received.ALL_USERS_DELETE_USER, {"UserId": loner})
    assert cmds(admin.sync()[0], Sent.ALL_USERS_USER_DELETED) == [{"UserId": loner, "ScannerId": ""}]


def test_deactivation_closes_connections_and_blocks_login(running, db, admin, watchers, workdir):
    target = create_user(db, "sleeper", create_role(db, []), password="pass-word")
    tab = Dashboard.open(running, login_token(running, "sleeper", "pass-word"))
    admin.sync(*watchers, tab)

    admin.send(Received.ALL_USERS_USER_DEACTIVATION, {"UserId": target, "Deactivation": True})

    assert tab.until_closed()[1] == CloseCode.SESSION_CLOSED
    for messages in admin.sync(*watchers):
        assert cmds(messages, Sent.ALL_USERS_USER_DEACTIVATION) == [
            {"UserId": target, "Deactivated": True}]
    assert db.rows("SELECT deactivated FROM users WHERE id = %s", target) == [(1,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert (login(running, "sleeper", "pass-word").status_code,
            login(running, "sleeper", "pass-word").text) == (401, "Unauthorized")

    admin.send(Received.ALL_USERS_USER_DEACTIVATION, {"UserId": target, "Deactivation": False})
    for messages in admin.sync(*watchers):
        assert cmds(messages, Sent.ALL_USERS_USER_DEACTIVATION) == [
            {"UserId": target, "Deactivated": False}]
    assert db.rows("SELECT deactivated FROM users WHERE id = %s", target) == [(0,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert login(running, "sleeper", "pass-word").status_code == 200
    assert [(d["targetUserId"], d["deactivated"]) for d in log_data(system_log(workdir), 9)] == \
        [(target, "true"), (target, "false")]


def test_deactivating_oneself_closes_ones_own_connections(running, db, admin, watchers):
    same_session, other_session, other_user = watchers
    admin.send(Received.ALL_USERS_USER_DEACTIVATION, {"UserId": admin.user_id, "Deactivation": True})
    for dashboard in (admin, same_session, other_session):
        messages, code = dashboard.until_closed()
        assert code == CloseCode.SESSION_CLOSED
    assert cmds(other_user.sync()[0], Sent.ALL_USERS_USER_DEACTIVATION) == \
        [{"UserId": admin.user_id, "Deactivated": True}]


def test_role_change_sends_the_permissions_only_to_the_target(running, db, admin, watchers, workdir):
    role = create_role(db, ["scanner.use_scanners", "admin_area.logs"], "Scanning")
    target = create_user(db, "mover", master_role_id(db))
    tabs = [Dashboard.open(running, create_session(db, target)) for _ in range(2)]
    admin.sync(*watchers, *tabs)

    admin.send(Received.ALL_USERS_UPDATE_USER_ROLE, {"UserId": target, "RoleId": role})

    *others, first, second = admin.sync(*watchers, *tabs)
    for messages in others:
        assert messages == [{"Cmd": Sent.ALL_USERS_USER_ROLE_UPDATED,
                             "Body": {"UserId": target, "RoleId": role}}]
    for messages in (first, second):
        [message] = messages
        assert message["Cmd"] == Sent.ALL_USERS_USER_ROLE_UPDATED
        assert list(message["Body"]) == ["UserId", "RoleId", "Permissions"]
        assert (message["Body"]["UserId"], message["Body"]["RoleId"]) == (target, role)
        assert sorted(message["Body"]["Permissions"]) == ["admin_area.logs", "scanner.use_scanners"]
    assert db.rows("SELECT role_id FROM users WHERE id = %s", target) == [(role,)]
    assert log_data(system_log(workdir), 5) == [{"userId": admin.user_id, "roleId": role,
                                                 "targetUserId": target}]

    # The target's dashboards stay open and follow the new role from the next command on.
    tabs[0].send(Received.ADMIN_AREA_CREATE_NEW_ROLE)
    assert tabs[0].sync()[0] == [NO_PERMISSIONS]
