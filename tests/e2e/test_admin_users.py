"""User administration over the hub: creating users (command 12) with its Result codes, deleting
(13) and deactivating (14) users, which closes their connections, and role changes (11) with the
two forms of command 23."""
import pytest

from harness import (UUID4, Dashboard, b64, bcrypt_matches, cmds, create_role, create_session,
                     create_user, insert_scanner, log_data, login, login_token, master_role_id,
                     system_log)


@pytest.fixture
def admin(running, db):
    token = create_session(db, create_user(db, "chief", master_role_id(db), email="chief@example.test"))
    dashboard = Dashboard.open(running, token)
    dashboard.token = token
    return dashboard


@pytest.fixture
def watchers(running, db, admin):
    """A tab of the admin's own session, a tab of another admin session, another user's dashboard."""
    same_session = Dashboard.open(running, admin.token)
    other_session = Dashboard.open(running, create_session(db, admin.user_id))
    other_user = Dashboard.open(running, create_session(db, create_user(db, "watcher", master_role_id(db))))
    admin.sync(same_session, other_session, other_user)
    return same_session, other_session, other_user


def user_count(db):
    return db.rows("SELECT COUNT(*) FROM users")[0][0]


def test_created_user_is_announced_to_everyone_and_can_log_in(running, db, admin, watchers, workdir):
    role = create_role(db, [], "Staff")

    admin.send(12, {"Username": "newbie", "Email": "newbie@example.test", "Password": b64("pass-word"),
                    "RoleId": role})

    received = admin.sync(*watchers)
    body = received[0][0]["Body"]
    assert received == [[{"Cmd": 26, "Body": body}]] * 4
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

    admin.send(12, {"Username": username, "Email": email, "Password": b64("pass-word"),
                    "RoleId": master_role_id(db)})

    refusal = {"Cmd": 26, "Body": {"Result": result}}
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

    admin.send(12, {key: value for key, value in body.items() if value is not None})

    assert admin.sync(*watchers) == [[]] * 4
    assert user_count(db) == before
    assert any(m.startswith(console) for m in running.messages("error")), running.messages("error")


def test_username_of_two_bytes_is_accepted(running, db, admin):
    admin.send(12, {"Username": "ab", "Email": "", "Password": b64("x"), "RoleId": master_role_id(db)})
    [body] = cmds(admin.sync()[0], 26)
    assert body["Username"] == "ab"
    assert db.rows("SELECT COUNT(*) FROM users WHERE username = 'ab'") == [(1,)]


def test_user_commands_need_their_permissions(running, db, admin):
    plain_id = create_user(db, "plain", create_role(db, ["scanner.use_scanners"]))
    plain = Dashboard.open(running, create_session(db, plain_id))
    admin.sync(plain)
    before = sorted(db.rows("SELECT id, role_id, deactivated FROM users"))

    for cmd, body in ((11, {"UserId": plain_id, "RoleId": master_role_id(db)}),
                      (12, {"Username": "fresh", "Email": "f@example.test", "Password": b64("pass-word"),
                            "RoleId": master_role_id(db)}),
                      (13, {"UserId": admin.user_id}),
                      (14, {"UserId": admin.user_id, "Deactivation": True})):
        plain.send(cmd, body)
        assert plain.sync(admin) == [[{"Cmd": 25, "Body": None}], []], cmd
    assert sorted(db.rows("SELECT id, role_id, deactivated FROM users")) == before


def test_deleting_a_user_frees_the_scanner_and_closes_its_connections(running, db, admin, watchers, workdir):
    target = create_user(db, "leaver", master_role_id(db))
    tabs = [Dashboard.open(running, create_session(db, target)) for _ in range(2)]
    scanner = insert_scanner(db, used_by=target)
    other_scanner = insert_scanner(db, used_by=admin.user_id)
    admin.sync(*watchers, *tabs)

    admin.send(13, {"UserId": target})

    for tab in tabs:
        assert tab.until_closed()[1] == 4002
    deleted = {"UserId": target, "ScannerId": scanner}
    for messages in admin.sync(*watchers):
        assert cmds(messages, 27) == [deleted]
    assert db.rows("SELECT COUNT(*) FROM users WHERE id = %s", target) == [(0,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert sorted(db.rows("SELECT id, used_by_user_id FROM scanners")) == \
        sorted([(scanner, ""), (other_scanner, admin.user_id)])
    assert log_data(system_log(workdir), 7) == [{"userId": admin.user_id, "targetUserId": target}]

    # A user without a scanner: the scanner id is empty.
    loner = create_user(db, "loner", master_role_id(db))
    admin.send(13, {"UserId": loner})
    assert cmds(admin.sync()[0], 27) == [{"UserId": loner, "ScannerId": ""}]


def test_deactivation_closes_connections_and_blocks_login(running, db, admin, watchers, workdir):
    target = create_user(db, "sleeper", create_role(db, []), password="pass-word")
    tab = Dashboard.open(running, login_token(running, "sleeper", "pass-word"))
    admin.sync(*watchers, tab)

    admin.send(14, {"UserId": target, "Deactivation": True})

    assert tab.until_closed()[1] == 4002
    for messages in admin.sync(*watchers):
        assert cmds(messages, 28) == [{"UserId": target, "Deactivated": True}]
    assert db.rows("SELECT deactivated FROM users WHERE id = %s", target) == [(1,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert (login(running, "sleeper", "pass-word").status_code,
            login(running, "sleeper", "pass-word").text) == (401, "Unauthorized")

    admin.send(14, {"UserId": target, "Deactivation": False})
    for messages in admin.sync(*watchers):
        assert cmds(messages, 28) == [{"UserId": target, "Deactivated": False}]
    assert db.rows("SELECT deactivated FROM users WHERE id = %s", target) == [(0,)]
    assert db.rows("SELECT COUNT(*) FROM user_sessions WHERE user_id = %s", target) == [(0,)]
    assert login(running, "sleeper", "pass-word").status_code == 200
    assert [(d["targetUserId"], d["deactivated"]) for d in log_data(system_log(workdir), 9)] == \
        [(target, "true"), (target, "false")]


def test_deactivating_oneself_closes_ones_own_connections(running, db, admin, watchers):
    same_session, other_session, other_user = watchers
    admin.send(14, {"UserId": admin.user_id, "Deactivation": True})
    for dashboard in (admin, same_session, other_session):
        messages, code = dashboard.until_closed()
        assert code == 4002
    assert cmds(other_user.sync()[0], 28) == [{"UserId": admin.user_id, "Deactivated": True}]


def test_role_change_sends_the_permissions_only_to_the_target(running, db, admin, watchers, workdir):
    role = create_role(db, ["scanner.use_scanners", "admin_area.logs"], "Scanning")
    target = create_user(db, "mover", master_role_id(db))
    tabs = [Dashboard.open(running, create_session(db, target)) for _ in range(2)]
    admin.sync(*watchers, *tabs)

    admin.send(11, {"UserId": target, "RoleId": role})

    *others, first, second = admin.sync(*watchers, *tabs)
    for messages in others:
        assert messages == [{"Cmd": 23, "Body": {"UserId": target, "RoleId": role}}]
    for messages in (first, second):
        [message] = messages
        assert message["Cmd"] == 23 and list(message["Body"]) == ["UserId", "RoleId", "Permissions"]
        assert (message["Body"]["UserId"], message["Body"]["RoleId"]) == (target, role)
        assert sorted(message["Body"]["Permissions"]) == ["admin_area.logs", "scanner.use_scanners"]
    assert db.rows("SELECT role_id FROM users WHERE id = %s", target) == [(role,)]
    assert log_data(system_log(workdir), 5) == [{"userId": admin.user_id, "roleId": role,
                                                 "targetUserId": target}]

    # The target's dashboards stay open and follow the new role from the next command on.
    tabs[0].send(7)
    assert tabs[0].sync()[0] == [{"Cmd": 25, "Body": None}]
