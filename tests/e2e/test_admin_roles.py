"""Roles administration over the hub: creating roles, their order after moves and deletes,
updates with their Result codes and receivers, and the users of a deleted role losing every
permission."""
import json
import re

import pytest

from commands import Received, Sent
from harness import (NO_PERMISSIONS, ROLE_KEYS, UUID4, Dashboard, create_role, create_session,
                     create_user, log_data, master_role_id, system_log, user_dashboard)

NEW_ROLE_NAME = re.compile("New Role " + UUID4.pattern)


@pytest.fixture
def watcher(running, db, admin):
    """A second user's dashboard, read up to the point where both are open."""
    dashboard = user_dashboard(running, db, "watcher")
    admin.sync(dashboard)
    return dashboard


def role_updated(body):
    return {"Cmd": Sent.ADMIN_AREA_ROLE_UPDATED, "Body": body}


def orders(db):
    return {role_id: order for role_id, order in db.rows("SELECT id, sorting_order FROM roles")}


def create_roles(admin, watcher, count):
    """Creates roles from the dashboard; returns the records that both dashboards received."""
    created = []
    for _ in range(count):
        admin.send(Received.ADMIN_AREA_CREATE_NEW_ROLE)
        mine, theirs = admin.sync(watcher)
        assert mine == theirs and [m["Cmd"] for m in mine] == [Sent.ADMIN_AREA_NEW_ROLE_CREATED], mine
        created.append(mine[0]["Body"])
    return created


def test_created_roles_go_after_the_last_and_are_announced_to_everyone(running, db, admin, watcher, workdir):
    created = create_roles(admin, watcher, 3)

    for order, role in enumerate(created, start=1):
        assert list(role) == ROLE_KEYS
        assert (role["Master"], role["Description"], role["SortingOrder"]) == (False, "Role description", order)
        assert NEW_ROLE_NAME.fullmatch(role["DisplayName"]) and UUID4.fullmatch(role["Id"])
        assert role["DisplayName"][len("New Role "):] != role["Id"]
    assert orders(db) == {master_role_id(db): 0, **{r["Id"]: i for i, r in enumerate(created, 1)}}
    assert db.rows("SELECT COUNT(*) FROM role_permissions WHERE role_id IN (%s, %s, %s)",
                   *[r["Id"] for r in created]) == [(0,)]
    assert log_data(system_log(workdir), 1) == [{"userId": admin.user_id, "roleId": r["Id"]} for r in created]


def test_role_order_stays_dense_through_moves_and_deletes(running, db, admin, watcher, workdir):
    master = master_role_id(db)
    a, b, c = (r["Id"] for r in create_roles(admin, watcher, 3))

    def move(role_id, direction):
        body = {"RoleId": role_id, "Direction": direction}
        admin.send(Received.ADMIN_AREA_UPDATE_ROLE_SORTING_ORDER, body)
        return body

    # C moves one place towards the start, A (Direction 1.7 counts as 1) towards the end.
    body = move(c, 0)
    assert admin.sync(watcher) == [[{"Cmd": Sent.ADMIN_AREA_UPDATE_ROLE_SORTING_ORDER, "Body": body}]] * 2
    assert orders(db) == {master: 0, a: 1, c: 2, b: 3}
    body = move(a, 1.7)
    assert admin.sync(watcher) == [[{"Cmd": Sent.ADMIN_AREA_UPDATE_ROLE_SORTING_ORDER, "Body": body}]] * 2
    assert orders(db) == {master: 0, c: 1, a: 2, b: 3}
    for direction in (-1, 2):
        move(a, direction)  # both towards the start
        admin.sync(watcher)
    assert orders(db) == {a: 0, master: 1, c: 2, b: 3}

    # The first role cannot move towards the start, the last not towards the end; unknown roles
    # are not moved either. None of these is announced.
    move(a, 0)
    move(b, 1)
    move("00000000-0000-4000-8000-000000000000", 0)
    assert admin.sync(watcher) == [[], []]
    assert orders(db) == {a: 0, master: 1, c: 2, b: 3}
    assert [d["sortingOrder"] for d in log_data(system_log(workdir), 3)] == ["2", "2", "1", "0"]

    # Deleting the role at order 2 closes the gap; its permission rows go with it.
    db.execute("INSERT INTO role_permissions (role_id, permission_id) VALUES (%s, 'admin_area.logs')", c)
    admin.send(Received.ADMIN_AREA_DELETE_ROLE, {"RoleId": c})
    assert admin.sync(watcher) == [[{"Cmd": Sent.ADMIN_AREA_ROLE_DELETED, "Body": {"RoleId": c}}]] * 2
    assert orders(db) == {a: 0, master: 1, b: 2}
    assert db.rows("SELECT COUNT(*) FROM role_permissions WHERE role_id = %s", c) == [(0,)]
    assert log_data(system_log(workdir), 4) == [{"userId": admin.user_id, "roleId": c}]

    # An unknown role: nothing moves, nothing is sent or logged.
    admin.send(Received.ADMIN_AREA_DELETE_ROLE, {"RoleId": c})
    assert admin.sync(watcher) == [[], []]
    assert orders(db) == {a: 0, master: 1, b: 2}
    assert len(log_data(system_log(workdir), 4)) == 1


def test_users_of_a_deleted_role_lose_their_permissions(running, db, admin, workdir):
    role = create_role(db, ["admin_area.roles.create_new_role"], "Creators")
    member_id = create_user(db, "member", role)
    member = Dashboard.open(running, create_session(db, member_id))
    admin.sync(member)

    member.send(Received.ADMIN_AREA_CREATE_NEW_ROLE)
    assert [m["Cmd"] for m in member.sync()[0]] == [Sent.ADMIN_AREA_NEW_ROLE_CREATED]

    admin.send(Received.ADMIN_AREA_DELETE_ROLE, {"RoleId": role})
    admin.sync(member)
    member.send(Received.ADMIN_AREA_CREATE_NEW_ROLE)
    assert member.sync(admin) == [[NO_PERMISSIONS], []]
    assert db.rows("SELECT role_id FROM users WHERE id = %s", member_id) == [(role,)]


def test_update_role_answers_the_sender_and_tells_the_roles_users(running, db, admin, watcher, workdir):
    role = create_role(db, ["admin_area.logs"], "Helpers")
    create_role(db, [], "Taken name", sorting_order=2)
    member_id = create_user(db, "member", role)
    member = Dashboard.open(running, create_session(db, member_id))
    same_session = Dashboard.open(running, admin.token)
    other_session = Dashboard.open(running, create_session(db, admin.user_id))
    admin.sync(same_session, other_session, watcher, member)

    changes = {"DisplayName": "Support", "Description": "", "AddedPermissions": ["scanner.use_scanners",
               "not.in.catalogue"], "RemovedPermissions": ["admin_area.logs"]}
    admin.send(Received.ADMIN_AREA_UPDATE_ROLE, {"RoleId": role, "Changes": changes})
    mine, tab, other_session_tab, theirs, members = admin.sync(same_session, other_session, watcher, member)

    assert mine == tab == [role_updated({"RoleId": role, "Changes": changes, "Result": {}})]
    assert other_session_tab == theirs == [role_updated({"RoleId": role, "Changes": changes})]
    assert members == [theirs[0], {"Cmd": Sent.ROLE_PERMISSIONS_UPDATED, "Body": changes}]
    assert db.rows("SELECT display_name, description FROM roles WHERE id = %s", role) == [("Support", "")]
    assert sorted(db.rows("SELECT permission_id FROM role_permissions WHERE role_id = %s", role)) == \
        [("not.in.catalogue",), ("scanner.use_scanners",)]

    # A name in use (its own included) is refused with a Result code; one of 2 or 31 bytes is
    # ignored. Either way every receiver hears of it, and the users of the role get the request.
    for name, result in (("Taken name", {"DisplayName": 1}), ("Support", {"DisplayName": 1}),
                         ("ab", {}), ("x" * 31, {})):
        admin.send(Received.ADMIN_AREA_UPDATE_ROLE, {"RoleId": role, "Changes": {"DisplayName": name}})
        mine, tab, other_session_tab, theirs, members = admin.sync(same_session, other_session, watcher,
                                                                   member)
        assert mine == tab == [role_updated({"RoleId": role, "Changes": {}, "Result": result})], name
        assert other_session_tab == theirs == [role_updated({"RoleId": role, "Changes": {}})]
        assert members == [theirs[0], {"Cmd": Sent.ROLE_PERMISSIONS_UPDATED, "Body": {"DisplayName": name}}]
    assert db.rows("SELECT display_name FROM roles WHERE id = %s", role) == [("Support",)]

    # Nothing to change, or no role id: no answer at all.
    admin.send(Received.ADMIN_AREA_UPDATE_ROLE, {"RoleId": role, "Changes": {"Other": 1}})
    admin.send(Received.ADMIN_AREA_UPDATE_ROLE, {"Changes": {"Description": "d"}})
    assert admin.sync(watcher, member) == [[], [], []]
    logged = log_data(system_log(workdir), 2)
    assert [d["changes"] for d in logged[1:]] == ["{}"] * 4
    assert len(logged) == 5 and logged[0]["roleId"] == role
    assert json.loads(logged[0]["changes"]) == changes


def test_role_commands_need_their_permissions(running, db, admin):
    role = create_role(db, [], "Nobody")
    plain = user_dashboard(running, db, "plain", role)
    admin.sync(plain)
    before = sorted(db.rows("SELECT id, display_name, sorting_order FROM roles"))

    for cmd, body in ((Received.ADMIN_AREA_CREATE_NEW_ROLE, {}),
                      (Received.ADMIN_AREA_UPDATE_ROLE, {"RoleId": role, "Changes": {"Description": "x"}}),
                      (Received.ADMIN_AREA_UPDATE_ROLE_SORTING_ORDER, {"RoleId": role, "Direction": 0}),
                      (Received.ADMIN_AREA_DELETE_ROLE, {"RoleId": role})):
        plain.send(cmd, body)
        assert plain.sync(admin) == [[NO_PERMISSIONS], []], cmd
    assert sorted(db.rows("SELECT id, display_name, sorting_order FROM roles")) == before
