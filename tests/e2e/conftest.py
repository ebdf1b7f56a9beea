"""Fixtures: a private MariaDB for the session, a fresh database and working folder per test, the
`server` launcher that starts build/stepdeck in that folder, and what many tests start from: the
group definitions folder and an administrator's dashboard."""
from __future__ import annotations

import os
import uuid
from pathlib import Path

import pymysql
import pytest

from harness import (BINARY, Database, DbSettings, Launcher, db_settings_from, default_settings,
                     private_mariadb, user_dashboard)


@pytest.fixture(scope="session")
def mariadb():
    """The MariaDB whose settings are in the environment (scripts/test), else a private one
    started for this session in memory."""
    if not BINARY.is_file():
        pytest.fail(f"no server binary at {BINARY} (build it, or set STEPDECK_BINARY)")
    if os.environ.get("MARIADB_HOSTNAME"):
        yield db_settings_from(os.environ)
        return
    with private_mariadb() as settings:
        yield settings


def _admin_connection(db: DbSettings):
    return pymysql.connect(host=db.host, port=db.port, user=db.user, password=db.password,
                           autocommit=True)


@pytest.fixture
def database_name(mariadb):
    """A new, empty database for this test, dropped afterwards."""
    name = "e2e_" + uuid.uuid4().hex[:16]
    connection = _admin_connection(mariadb)
    try:
        with connection.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE `{name}` CHARACTER SET utf8mb4")
        yield name
        with connection.cursor() as cursor:
            cursor.execute(f"DROP DATABASE IF EXISTS `{name}`")
    finally:
        connection.close()


@pytest.fixture
def db(mariadb, database_name):
    database = Database(mariadb, database_name)
    yield database
    database.close()


@pytest.fixture
def workdir(tmp_path) -> Path:
    """The server's working folder (kept apart from the captured output)."""
    folder = tmp_path / "work"
    folder.mkdir()
    return folder


@pytest.fixture
def server(workdir, tmp_path, mariadb, database_name):
    output = tmp_path / "output"
    output.mkdir()
    launcher = Launcher(workdir, output, default_settings(mariadb, database_name))
    yield launcher
    launcher.stop_all()


@pytest.fixture
def running(server):
    """A started server on the test's database."""
    return server.start()


@pytest.fixture
def groups(workdir) -> Path:
    """The server's group definitions folder, empty; a module's own `groups` fixture may build on
    it."""
    folder = workdir / "groupTasks" / "groups"
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def admin(running, db):
    """The dashboard of "chief" (chief@example.test), a user of the master role: every permission.
    Its token is the session's, for more tabs of it."""
    return user_dashboard(running, db, "chief", email="chief@example.test")
