"""The database schema that a start creates and keeps up to date."""
import pytest

from harness import free_port, write_group

KEY, TEXT, FLAG = "varchar(191)", "longtext", "tinyint(1)"
TIME, SMALL, COUNT, UCOUNT = "datetime(3)", "tinyint(3) unsigned", "bigint(20)", "bigint(20) unsigned"

SCHEMA = {
    "users": [("id", KEY), ("role_id", TEXT), ("avatar", TEXT), ("username", TEXT),
              ("email", TEXT), ("password", TEXT), ("deactivated", FLAG),
              ("last_online", TIME), ("updated_at", TIME), ("created_at", TIME)],
    "user_sessions": [("id", KEY), ("id_for_deletion", TEXT), ("user_id", TEXT),
                      ("user_agent", TEXT), ("last_used", TIME), ("expires_at", TIME)],
    "group_tasks": [("id", KEY), ("creator_user_id", TEXT), ("category", TEXT),
                    ("group_id", TEXT), ("group_name", TEXT), ("description", TEXT),
                    ("current_tasks_step", SMALL), ("number_of_steps", SMALL), ("status", SMALL),
                    ("global_inputs", TEXT), ("started_at", TIME), ("ended_at", TIME)],
    # log, inputs and files are longtext: a step's output easily passes 64 KiB.
    "group_task_steps": [("id", KEY), ("group_tasks_id", TEXT), ("creator_user_id", TEXT),
                         ("step", SMALL), ("status", SMALL), ("log", TEXT), ("inputs", TEXT),
                         ("files", TEXT), ("started_at", TIME), ("ended_at", TIME)],
    "scanners": [("id", KEY), ("session", TEXT), ("name", TEXT), ("used_by_user_id", TEXT),
                 ("user_agent", TEXT), ("last_used", TIME), ("registered_at", TIME)],
    "roles": [("id", KEY), ("master", FLAG), ("display_name", TEXT), ("description", TEXT),
              ("sorting_order", COUNT), ("updated_at", TIME), ("created_at", TIME)],
    "role_permissions": [("role_id", TEXT), ("permission_id", TEXT)],
    "user_api_keys": [("id", KEY), ("token", TEXT), ("user_id", TEXT), ("name", TEXT),
                      ("usage_count", UCOUNT), ("created_at", TIME), ("last_used", TIME)],
    "equipment": [("id", KEY), ("part_item_id", TEXT), ("name", TEXT), ("created_at", TIME),
                  ("updated_at", TIME)],
    "equipment_documentations": [("id", KEY), ("equipment_id", TEXT), ("content", TEXT),
                                 ("created_at", TIME), ("updated_at", TIME)],
}


def test_empty_database_gets_exactly_the_ten_tables(server, db):
    server.start()

    assert db.tables() == set(SCHEMA)
    for table, expected in SCHEMA.items():
        columns = db.columns(table)
        assert [(name, kind) for name, kind, _ in columns] == expected, table
        for name, kind, nullable in columns:
            if name == "id":
                assert nullable == "NO", table
            if kind == TIME:
                assert nullable == "YES", (table, name)
    # Primary keys on id and no other index; role_permissions has none at all.
    assert db.indexes() == {(table, "PRIMARY", "id") for table in SCHEMA if table != "role_permissions"}
    # A json column is longtext with a validity check on MariaDB.
    checks = db.rows("SELECT table_name, check_clause FROM information_schema.check_constraints "
                     "WHERE constraint_schema = %s", db.name)
    assert checks == [("group_tasks", "json_valid(`global_inputs`)")]


def test_second_start_changes_nothing(server, workdir, db):
    write_group(workdir / "groupTasks" / "groups", "g1", "Alpha")
    server.start().stop()
    before = db.snapshot(SCHEMA)
    assert len(before["role_permissions"][1]) == 19 and len(before["users"][1]) == 1

    second = server.start()

    assert db.snapshot(SCHEMA) == before
    assert "No users found. Master account was created:" not in second.messages()


def test_schema_update_keeps_extra_columns_and_restores_expected_ones(server, db):
    server.start().stop()
    db.execute("ALTER TABLE users ADD COLUMN nickname varchar(50)")
    db.execute("UPDATE users SET nickname = 'boss'")
    db.execute("ALTER TABLE scanners DROP COLUMN name")
    db.execute("ALTER TABLE equipment_documentations MODIFY content varchar(20)")

    server.start()

    users = db.columns("users")
    assert [(n, k) for n, k, _ in users][:len(SCHEMA["users"])] == SCHEMA["users"]
    assert ("nickname", "varchar(50)") in [(n, k) for n, k, _ in users]
    assert db.rows("SELECT username, nickname FROM users") == [("admin", "boss")]
    assert ("name", TEXT) in [(n, k) for n, k, _ in db.columns("scanners")]
    assert ("content", TEXT) in [(n, k) for n, k, _ in db.columns("equipment_documentations")]


@pytest.mark.parametrize("setting,value,error", [
    ("MARIADB_PASSWORD", "wrong-password", "Access denied"),
    ("MARIADB_PORT", str(free_port()), "Can't connect"),
])
def test_database_that_cannot_be_opened_ends_start_up(server, db, setting, value, error):
    run = server.run(settings={setting: value})

    assert run.returncode != 0
    assert any(error in m for m in run.messages("error")), run.stderr()
    assert db.tables() == set()
