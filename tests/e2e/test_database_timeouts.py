"""A MariaDB that stops answering (SIGSTOP: the connections stay open, nothing comes back) holds
no caller longer than MARIADB_TIMEOUT_SECONDS, and once it answers again everything works
without a restart."""
import os
import signal
import time
import uuid
from pathlib import Path

import pymysql
import pytest

from harness import (MASTER_PASSWORD, Database, Launcher, default_settings, login, private_mariadb,
                     user_dashboard)

TIMEOUT = 3
SLACK = 2  # seconds beyond the time limit that an answer may take


def mariadbd_pid(port: int) -> int:
    """The pid of the MariaDB server listening on this port."""
    for entry in Path("/proc").iterdir():
        try:
            arguments = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if arguments[0].endswith(b"mariadbd") and f"--port={port}".encode() in arguments:
            return int(entry.name)
    raise AssertionError(f"no mariadbd on port {port}")


@pytest.fixture
def stoppable(tmp_path):
    """A server on a private MariaDB of its own (stopping it disturbs no other test), the
    database's reader, and the MariaDB's pid."""
    with private_mariadb() as settings:
        name = "e2e_" + uuid.uuid4().hex[:16]
        admin = pymysql.connect(host=settings.host, port=settings.port, user=settings.user,
                                password=settings.password, autocommit=True)
        with admin.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE `{name}` CHARACTER SET utf8mb4")
        admin.close()
        (tmp_path / "work").mkdir()
        (tmp_path / "output").mkdir()
        launcher = Launcher(tmp_path / "work", tmp_path / "output",
                            {**default_settings(settings, name), "MARIADB_TIMEOUT_SECONDS": str(TIMEOUT)})
        db = Database(settings, name)
        pid = mariadbd_pid(settings.port)
        try:
            yield launcher.start(), db, pid
        finally:
            os.kill(pid, signal.SIGCONT)
            launcher.stop_all()
            db.close()


def elapsed(since: float) -> float:
    return time.monotonic() - since


def test_a_stopped_database_holds_nobody_past_the_limit_and_is_used_again_when_it_answers(stoppable):
    running, db, pid = stoppable
    watcher = user_dashboard(running, db, "chief")
    leaving = user_dashboard(running, db, "visitor")

    os.kill(pid, signal.SIGSTOP)
    stopped = time.monotonic()
    leaving.close()  # the hub records the departure in the database
    started = time.monotonic()
    assert login(running, "admin", MASTER_PASSWORD).status_code == 400  # the look-up failed
    assert elapsed(started) < TIMEOUT + SLACK
    # The hub gets through the departure's statements one time limit each and answers again.
    watcher.sync()
    hub_answered = elapsed(stopped)
    assert hub_answered < 15

    time.sleep(15 - elapsed(stopped))
    os.kill(pid, signal.SIGCONT)
    resumed = time.monotonic()
    token = login(running, "admin", MASTER_PASSWORD).json()["Session"]
    newcomer = user_dashboard(running, db, "newcomer")
    watcher.sync()
    assert elapsed(resumed) < TIMEOUT + SLACK, (hub_answered, elapsed(resumed))
    assert newcomer.init["User"]["Username"] == "newcomer" and token
