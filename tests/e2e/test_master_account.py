"""The master role with its permissions, and the default account on an empty user table."""
import datetime
import re
import shutil

import pytest

from harness import (MASTER_PASSWORD, UUID4, bcrypt_matches, category_permissions, master_role_id,
                     write_group)

SYSTEM_PERMISSIONS = [
    "equipment_documentation.view",
    "group_tasks.history",
    "group_tasks.install_global_python_packages",
    "group_tasks.checking_for_category_group_changes",
    "all_users.action.change_role",
    "all_users.action.delete_user",
    "all_users.action.user_deactivation",
    "all_users.create_new_user",
    "scanner.use_scanners",
    "admin_area.roles.create_new_role",
    "admin_area.roles.update_role",
    "admin_area.roles.delete_role",
    "admin_area.roles.move_role_up_down",
    "admin_area.logs",
    "user_profile.api_keys",
]
BCRYPT_COST_10 = re.compile(r"\$2[aby]\$10\$[./A-Za-z0-9]{53}")


def permissions_by_role(db):
    rows = {}
    for role_id, permission in db.rows("SELECT role_id, permission_id FROM role_permissions"):
        rows.setdefault(role_id, []).append(permission)
    return {role: sorted(permissions) for role, permissions in rows.items()}


@pytest.mark.parametrize("categories", [[], ["Production", "Quality"]])
def test_first_start_creates_the_master_role_and_the_default_account(server, workdir, db, categories):
    groups = workdir / "groupTasks" / "groups"
    for number, category in enumerate(categories):
        write_group(groups, f"group-{number}a", category)
        write_group(groups, f"group-{number}b", category)  # a second group of the same category

    started = server.start()

    roles = db.rows("SELECT id, master, display_name, description, sorting_order, created_at, "
                    "updated_at FROM roles")
    assert len(roles) == 1
    role_id, *values, created_at, updated_at = roles[0]
    assert UUID4.fullmatch(role_id)
    assert values == [1, "Admin", "Management board", 0]
    assert isinstance(created_at, datetime.datetime) and isinstance(updated_at, datetime.datetime)

    expected = SYSTEM_PERMISSIONS + [p for c in categories for p in category_permissions(c)]
    assert len(expected) == 15 + 4 * len(categories)
    assert permissions_by_role(db) == {role_id: sorted(expected)}

    users = db.rows("SELECT id, role_id, username, password, deactivated, avatar, "
                    "CAST(last_online AS CHAR), created_at FROM users")
    assert len(users) == 1
    user_id, user_role, username, password_hash, deactivated, avatar, last_online, user_created = users[0]
    assert UUID4.fullmatch(user_id) and user_id != role_id
    assert (user_role, username, deactivated, avatar) == (role_id, "admin", 0, "")
    assert BCRYPT_COST_10.fullmatch(password_hash) and bcrypt_matches(MASTER_PASSWORD, password_hash)
    assert last_online.startswith("0000-00-00 00:00:00")
    assert isinstance(user_created, datetime.datetime)

    info = started.messages("info")
    assert "No users found. Master account was created:" in info
    assert info.index("Username: admin") > info.index("No users found. Master account was created:")
    assert MASTER_PASSWORD not in started.stdout() + started.stderr()


def test_category_changes_between_starts_update_the_permissions(server, workdir, db):
    groups = workdir / "groupTasks" / "groups"
    write_group(groups, "alpha-tasks", "Alpha")
    write_group(groups, "beta-tasks", "Beta")
    server.start().stop()
    master = master_role_id(db)
    # A second role holding permissions of both categories and one fixed permission, and a
    # fixed permission that an administrator took from the master role.
    db.execute("INSERT INTO roles (id, master, display_name, description, sorting_order, "
               "updated_at, created_at) VALUES ('second-role', 0, 'Helpers', '', 1, NOW(3), NOW(3))")
    for permission in ("group_tasks.overview.alpha.view", "group_tasks.overview.beta.view",
                       "scanner.use_scanners"):
        db.execute("INSERT INTO role_permissions (role_id, permission_id) VALUES ('second-role', %s)",
                   permission)
    db.execute("DELETE FROM role_permissions WHERE role_id = %s AND permission_id = 'admin_area.logs'",
               master)
    shutil.rmtree(groups / "alpha-tasks")
    write_group(groups, "gamma-tasks", "Gamma")

    started = server.start()

    assert permissions_by_role(db) == {
        master: sorted(SYSTEM_PERMISSIONS + category_permissions("Beta") + category_permissions("Gamma")),
        "second-role": sorted(["group_tasks.overview.beta.view", "scanner.use_scanners"]),
    }
    assert master_role_id(db) == master
    assert db.rows("SELECT COUNT(*) FROM users") == [(1,)]
    assert "No users found. Master account was created:" not in started.messages()


def test_existing_users_without_a_master_role_get_only_the_role(server, db):
    server.start().stop()
    db.execute("DELETE FROM roles")
    db.execute("DELETE FROM role_permissions")
    old_user = db.rows("SELECT id, role_id FROM users")

    server.start()

    new_master = master_role_id(db)
    assert new_master != old_user[0][1]
    assert permissions_by_role(db) == {new_master: sorted(SYSTEM_PERMISSIONS)}
    assert db.rows("SELECT id, role_id FROM users") == old_user


@pytest.mark.parametrize("password", [None, "", "Ab#12", "Zq" * 32 + "Z", "éé#"],
                         ids=["absent", "empty", "5 bytes", "65 bytes", "5 bytes in 3 characters"])
def test_unusable_initial_password_ends_start_up_without_an_account(server, db, password):
    run = server.run(environment={"MASTER_ACCOUNT_INITIAL_PASSWORD": password})

    assert run.returncode != 0
    errors = run.messages("error")
    assert any("MASTER_ACCOUNT_INITIAL_PASSWORD" in m and re.search(r"\b6\b.*\b64\b", m)
               for m in errors), run.stderr()
    assert db.rows("SELECT COUNT(*) FROM users") == [(0,)]
    if password:
        assert password not in run.stdout() + run.stderr()


@pytest.mark.parametrize("password", ["Ab#12x", "Zq" * 32, "ééé"],
                         ids=["6 bytes", "64 bytes", "6 bytes in 3 characters"])
def test_initial_password_of_6_to_64_bytes_is_accepted(server, db, password):
    server.start(environment={"MASTER_ACCOUNT_INITIAL_PASSWORD": password})

    [(password_hash,)] = db.rows("SELECT password FROM users WHERE username = 'admin'")
    assert bcrypt_matches(password, password_hash)
