"""The whole initial state a dashboard receives on connecting, with its field order and its rules
for empty lists (null or [])."""
import datetime
import json

import websocket

from commands import Sent
from harness import (API_KEY_KEYS, ROLE_KEYS, SCANNER_KEYS, ZERO_TIME, Dashboard, admin_user_id,
                     create_role, create_session, create_user, insert_api_key, master_role_id,
                     parse_time, sha256_hex, write_group)

TOP_KEYS = ["User", "CategoryGroups", "GroupTasks", "GroupTasksSteps", "AllUsers", "Scanners",
            "AllRoles", "AdminArea"]
USER_KEYS = ["Id", "RoleId", "Username", "Email", "Sessions", "Permissions", "ApiKeys"]
SESSION_KEYS = ["IdForDeletion", "UserAgent", "ConnectionStatus", "LastUsed", "ExpiresAt"]
ALL_USERS_KEYS = ["Id", "RoleId", "Avatar", "Username", "ConnectionStatus", "Deactivated", "LastOnline"]
GROUP_TASK_KEYS = ["Id", "CreatorUserId", "Category", "GroupId", "GroupName", "Description",
                   "CurrentTasksStep", "NumberOfSteps", "Status", "GlobalInputs", "StartedAt",
                   "EndedAt", "RememberId"]
STEP_KEYS = ["Id", "GroupTasksId", "CreatorUserId", "Step", "Status", "Log", "Inputs", "Files",
             "StartedAt", "EndedAt", "LockedByUserId"]
STARTED = datetime.datetime(2024, 5, 6, 7, 8, 9, 123000)


def same_time(text, local):
    return parse_time(text).astimezone().replace(tzinfo=None) == local


def open_raw(server, token):
    """The text of the initial state as sent, and the dashboard."""
    dashboard = Dashboard.connect(server, token)
    opcode, payload = dashboard.frame()
    assert opcode == websocket.ABNF.OPCODE_TEXT
    return payload.decode(), dashboard


def fill_database(db):
    """Two more roles, a user with an API key and two sessions, a deactivated user, a scanner,
    a group task with two steps."""
    second = create_role(db, ["scanner.use_scanners"], "Second", sorting_order=2)
    empty = create_role(db, [], "Empty", sorting_order=1)
    viewer = create_user(db, "viewer", second, email="viewer@example.test")
    retired = create_user(db, "retired", empty, deactivated=True)
    db.execute("UPDATE users SET avatar = 'face.png' WHERE id = %s", retired)
    api_key = insert_api_key(db, viewer, usage_count=3, created_at=STARTED)
    db.execute("INSERT INTO scanners (id, session, name, used_by_user_id, user_agent, last_used, "
               "registered_at) VALUES ('scanner-1', 'scanner-secret-token', 'Front door', '', "
               "'scanner-agent', '0000-00-00 00:00:00', %s)", STARTED)
    db.execute("INSERT INTO group_tasks (id, creator_user_id, category, group_id, group_name, "
               "description, current_tasks_step, number_of_steps, status, global_inputs, "
               "started_at, ended_at) VALUES ('task-1', %s, 'Alpha', 'alpha-group', 'Alpha group', "
               "'a run', 2, 3, 5, %s, %s, '0000-00-00 00:00:00')",
               viewer, '[{"parameterName":"g","value":"x"}]', STARTED)
    for step_id, step, status, inputs in (("step-1", 1, 1, '{"stored":1}'),
                                          ("step-2", 2, 5, '[{"parameterName":"q","value":"old"}]')):
        db.execute("INSERT INTO group_task_steps (id, group_tasks_id, creator_user_id, step, status, "
                   "log, inputs, files, started_at, ended_at) VALUES (%s, 'task-1', %s, %s, %s, "
                   "'output', %s, '[]', %s, '0000-00-00 00:00:00')",
                   step_id, viewer, step, status, inputs, STARTED)
    return {"second": second, "empty": empty, "viewer": viewer, "retired": retired,
            "api_key": api_key}


def test_initial_state_lists_everything_in_field_order(server, groups, db):
    write_group(groups, "beta-group", "Beta")
    write_group(groups, "alpha-group", "Alpha")
    running = server.start()
    master = master_role_id(db)
    ids = fill_database(db)
    admin = admin_user_id(db)
    admin_token = create_session(db, admin)
    admin_tabs = [Dashboard.open(running, admin_token) for _ in range(2)]
    connected = create_session(db, ids["viewer"], user_agent="agent-connected")
    idle = create_session(db, ids["viewer"], user_agent="agent-idle")

    text, dashboard = open_raw(running, connected)

    # No secret reaches a dashboard: tokens, their digests, the scanner's token, password hashes.
    for secret in (connected, sha256_hex(connected), idle, sha256_hex(idle), ids["api_key"],
                   sha256_hex(ids["api_key"]), "scanner-secret-token", admin_token):
        assert secret not in text
    assert "$2b$" not in text and '"Password"' not in text
    message = json.loads(text)
    assert list(message) == ["Cmd", "Body"] and message["Cmd"] == Sent.INIT_USER_SOCKET_CONNECTION
    state = message["Body"]
    assert list(state) == TOP_KEYS

    user = state["User"]
    assert list(user) == USER_KEYS
    assert (user["Id"], user["RoleId"], user["Username"], user["Email"]) == \
        (ids["viewer"], ids["second"], "viewer", "viewer@example.test")
    assert user["Permissions"] == ["scanner.use_scanners"]
    sessions = {entry["UserAgent"]: entry for entry in user["Sessions"]}
    assert set(sessions) == {"agent-connected", "agent-idle"}
    for entry in sessions.values():
        assert list(entry) == SESSION_KEYS
    assert sessions["agent-connected"]["ConnectionStatus"] == 1
    assert sessions["agent-connected"]["LastUsed"] != ZERO_TIME  # renewed at registration
    assert (sessions["agent-idle"]["ConnectionStatus"], sessions["agent-idle"]["LastUsed"]) == (0, ZERO_TIME)
    parse_time(sessions["agent-idle"]["ExpiresAt"])
    [api_key] = user["ApiKeys"]
    assert list(api_key) == API_KEY_KEYS
    assert {k: api_key[k] for k in ("Id", "Token", "UserId", "Name", "UsageCount", "LastUsed")} == \
        {"Id": "key-1", "Token": "", "UserId": ids["viewer"], "Name": "script", "UsageCount": 3,
         "LastUsed": ZERO_TIME}

    assert [entry["category"] for entry in state["CategoryGroups"]] == ["Alpha", "Beta"]
    assert list(state["CategoryGroups"][0]) == ["category", "groups"]
    assert [g["id"] for g in state["CategoryGroups"][0]["groups"]] == ["alpha-group"]

    [task] = state["GroupTasks"]
    assert list(task) == GROUP_TASK_KEYS
    assert {k: v for k, v in task.items() if k != "StartedAt"} == {
        "Id": "task-1", "CreatorUserId": ids["viewer"], "Category": "Alpha", "GroupId": "alpha-group",
        "GroupName": "Alpha group", "Description": "a run", "CurrentTasksStep": 2,
        "NumberOfSteps": 3, "Status": 5, "GlobalInputs": '[{"parameterName":"g","value":"x"}]',
        "EndedAt": ZERO_TIME, "RememberId": ""}
    assert same_time(task["StartedAt"], STARTED)
    steps = {step["Id"]: step for step in state["GroupTasksSteps"]}
    assert set(steps) == {"step-1", "step-2"}
    for step in steps.values():
        assert list(step) == STEP_KEYS
    # A finished step is sent as stored; one waiting for input carries the cached inputs, here none.
    assert (steps["step-1"]["Inputs"], steps["step-1"]["Log"], steps["step-1"]["LockedByUserId"]) == \
        ('{"stored":1}', "output", "")
    assert (steps["step-2"]["Inputs"], steps["step-2"]["LockedByUserId"]) == ("", "")

    all_users = {entry["Username"]: entry for entry in state["AllUsers"]}
    assert len(state["AllUsers"]) == 3 and set(all_users) == {"admin", "viewer", "retired"}
    for entry in state["AllUsers"]:
        assert list(entry) == ALL_USERS_KEYS
    assert [all_users[name]["ConnectionStatus"] for name in ("admin", "viewer", "retired")] == [1, 1, 0]
    assert {k: all_users["retired"][k] for k in ("Id", "RoleId", "Avatar", "Deactivated", "LastOnline")} \
        == {"Id": ids["retired"], "RoleId": ids["empty"], "Avatar": "face.png", "Deactivated": True,
            "LastOnline": ZERO_TIME}

    [scanner] = state["Scanners"]
    assert list(scanner) == SCANNER_KEYS
    assert {k: v for k, v in scanner.items() if k != "RegisteredAt"} == {
        "Id": "scanner-1", "Session": "", "Name": "Front door", "UsedByUserId": "",
        "UserAgent": "scanner-agent", "LastUsed": ZERO_TIME}
    assert same_time(scanner["RegisteredAt"], STARTED)

    roles = state["AllRoles"]
    assert [role["Id"] for role in roles] == [master, ids["empty"], ids["second"]]
    for role in roles:
        assert list(role) == ROLE_KEYS
    assert [(r["Master"], r["DisplayName"], r["SortingOrder"]) for r in roles] == \
        [(True, "Admin", 0), (False, "Empty", 1), (False, "Second", 2)]
    assert list(state["AdminArea"]) == ["RolesPermissions"]
    listed = state["AdminArea"]["RolesPermissions"]
    assert [list(entry) for entry in listed] == [["RoleId", "Permissions"]] * 3
    assert [entry["RoleId"] for entry in listed] == [master, ids["empty"], ids["second"]]
    assert len(listed[0]["Permissions"]) == 15 + 2 * 4
    assert listed[1]["Permissions"] is None
    assert listed[2]["Permissions"] == ["scanner.use_scanners"]
    for tab in admin_tabs + [dashboard]:
        tab.close()


def test_empty_lists_are_null_or_empty_as_documented(running, db):
    admin = admin_user_id(db)
    db.execute("DELETE FROM roles")
    db.execute("DELETE FROM role_permissions")

    state = Dashboard.open(running, create_session(db, admin)).init

    # Lists read by one query are [] when empty; lists built element by element are null.
    assert state["GroupTasks"] == [] and state["AllRoles"] == [] and state["User"]["ApiKeys"] == []
    assert state["Scanners"] is None and state["User"]["Permissions"] is None
    assert state["AdminArea"] == {}  # RolesPermissions is left out when empty
    [entry] = state["AllUsers"]
    assert entry["ConnectionStatus"] == 1 and entry["LastOnline"] == ZERO_TIME


def test_stored_values_reach_the_dashboard_as_stored(running, db):
    """Numbers at the ends of their columns, NULLs, empty and long texts, zero dates and fractions
    read back exactly as they were stored."""
    admin = admin_user_id(db)
    for name, order in (("lowest", -2 ** 63), ("highest", 2 ** 63 - 1), ("minus one", -1)):
        create_role(db, [], name, sorting_order=order)
    insert_api_key(db, admin, usage_count=2 ** 64 - 1)
    db.execute("INSERT INTO group_tasks (id, creator_user_id, category, group_id, group_name, description, "
               "current_tasks_step, number_of_steps, status, global_inputs, started_at, ended_at) VALUES "
               "('task', NULL, '', 'g', 'G', NULL, 255, 0, 0, NULL, NULL, '2024-05-06 07:08:09.001')")
    long_log = "é<long>" * 40000  # far beyond the first row's text, which sizes no buffer
    longer_log = "l" * 100  # beyond a short text's room, not the long one's: room grows twice
    steps = [  # id, step, status, log, started_at, what the dashboard reads
        ("a-null", 0, 255, None, None, ("", ZERO_TIME)),
        ("b-empty", 255, 0, "", "0000-00-00 00:00:00", ("", ZERO_TIME)),
        ("b-longer", 2, 1, longer_log, None, (longer_log, ZERO_TIME)),
        ("c-long", 7, 3, long_log, "2024-05-06 07:08:09.999",
         (long_log, datetime.datetime(2024, 5, 6, 7, 8, 9, 999000))),
        ("d-whole", 1, 1, "x", "2024-05-06 07:08:09", ("x", datetime.datetime(2024, 5, 6, 7, 8, 9))),
    ]
    for step_id, step, status, log, started, _ in steps:
        db.execute("INSERT INTO group_task_steps (id, group_tasks_id, creator_user_id, step, status, log, inputs, "
                   "files, started_at, ended_at) VALUES (%s, 'task', '', %s, %s, %s, NULL, '', %s, NULL)",
                   step_id, step, status, log, started)

    state = Dashboard.open(running, create_session(db, admin)).init

    orders = {role["DisplayName"]: role["SortingOrder"] for role in state["AllRoles"]}
    assert orders == {"Admin": 0, "lowest": -2 ** 63, "highest": 2 ** 63 - 1, "minus one": -1}
    assert [key["UsageCount"] for key in state["User"]["ApiKeys"]] == [2 ** 64 - 1]
    [task] = state["GroupTasks"]
    assert (task["CreatorUserId"], task["Description"], task["CurrentTasksStep"], task["GlobalInputs"],
            task["StartedAt"]) == ("", "", 255, "", ZERO_TIME)
    assert same_time(task["EndedAt"], datetime.datetime(2024, 5, 6, 7, 8, 9, 1000))
    read = sorted(state["GroupTasksSteps"], key=lambda step: step["Id"])
    for (step_id, step, status, _, _, (log, started)), got in zip(steps, read, strict=True):
        assert (got["Id"], got["Step"], got["Status"], got["Log"], got["Inputs"], got["EndedAt"]) == \
            (step_id, step, status, log, "", ZERO_TIME)
        if started == ZERO_TIME:
            assert got["StartedAt"] == ZERO_TIME
        else:
            assert same_time(got["StartedAt"], started)
