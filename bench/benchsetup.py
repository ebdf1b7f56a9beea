"""What the benchmarks share: the server binary, a private MariaDB in memory for the run, a fresh
database in it, and the settings of a server working in a folder of its own."""
import contextlib
import os
import shlex
import shutil
import socket
import subprocess
import tempfile
import uuid
from pathlib import Path

import pymysql

ROOT = Path(__file__).resolve().parents[1]
BINARY = Path(os.environ.get("STEPDECK_BINARY", ROOT / "build" / "stepdeck")).resolve()
DEV_DB = ROOT / "scripts" / "dev-db"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _db_settings(folder):
    out = subprocess.run([str(DEV_DB), "env", folder], check=True, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        for word in shlex.split(line)[1:]:
            key, _, value = word.partition("=")
            values[key] = value
    return values


class PrivateDatabase:
    """A MariaDB server started for one benchmark run; new_database() gives each start a fresh one."""

    def __init__(self, settings):
        self.settings = settings
        self._admin = pymysql.connect(host=settings["MARIADB_HOSTNAME"], port=int(settings["MARIADB_PORT"]),
                                      user=settings["MARIADB_USERNAME"], password=settings["MARIADB_PASSWORD"],
                                      autocommit=True)

    def new_database(self):
        name = "bench_" + uuid.uuid4().hex[:12]
        with self._admin.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE `{name}`")
        return name

    def drop_database(self, name):
        with self._admin.cursor() as cursor:
            cursor.execute(f"DROP DATABASE `{name}`")

    def server_environment(self, database, master_password):
        """Settings for a server in its own working folder, on this database."""
        return {"PATH": os.environ["PATH"], "HOME": os.environ.get("HOME", "/tmp"), "HOST": "127.0.0.1",
                "COLORIZED_OUTPUT": "false", "DEBUG": "false",
                **{key: value for key, value in self.settings.items() if key != "MARIADB_DATABASE_NAME"},
                "MARIADB_DATABASE_NAME": database, "MASTER_ACCOUNT_INITIAL_PASSWORD": master_password,
                "FOLDER_GROUPTASKS_GROUPS": "./groups/", "FOLDER_GROUPTASKS_RUNNINGTASKS": "./running/",
                "FOLDER_LOGS_GROUPTASKS": "./logs/g/", "FOLDER_LOGS_SYSTEM": "./logs/s/",
                "FOLDER_PUBLIC_STATIC": "./public/", "LOG_LANGUAGE_GROUPTASKS": "./g.json",
                "LOG_LANGUAGE_SYSTEM": "./s.json"}


@contextlib.contextmanager
def private_mariadb():
    folder = tempfile.mkdtemp(prefix="stepdeck-bench-db.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    subprocess.run([str(DEV_DB), "start", folder], check=True, stdout=subprocess.DEVNULL)
    try:
        yield PrivateDatabase(_db_settings(folder))
    finally:
        subprocess.run([str(DEV_DB), "stop", folder], stdout=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
