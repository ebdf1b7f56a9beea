"""Starting the server under test and reading what it leaves behind: console, files, database."""
from __future__ import annotations

import ctypes
import ctypes.util
import datetime
import json
import os
import signal
import socket
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Iterable, Optional

import pymysql

ROOT = Path(__file__).resolve().parents[2]
BINARY = Path(os.environ.get("STEPDECK_BINARY", ROOT / "build" / "stepdeck"))

# Every setting the server reads, plus the switch to docker mode. None of them is inherited from
# the environment the tests run in (scripts/test exports the MARIADB_* of the test database).
SETTING_KEYS = (
    "DEBUG", "COLORIZED_OUTPUT", "HOST", "PORT",
    "FOLDER_GROUPTASKS_GROUPS", "FOLDER_GROUPTASKS_RUNNINGTASKS",
    "FOLDER_LOGS_GROUPTASKS", "FOLDER_LOGS_SYSTEM", "FOLDER_PUBLIC_STATIC",
    "LOG_LANGUAGE_GROUPTASKS", "LOG_LANGUAGE_SYSTEM",
    "MARIADB_HOSTNAME", "MARIADB_PORT", "MARIADB_USERNAME", "MARIADB_PASSWORD",
    "MARIADB_DATABASE_NAME", "INVENTORY_URL", "INVENTORY_TOKEN",
    "MASTER_ACCOUNT_INITIAL_PASSWORD", "DOCKER",
)

MASTER_PASSWORD = "e2e-Master-Pass"

START_TIMEOUT = 30  # seconds; only a guard against a hung start, never an assertion
EXIT_TIMEOUT = 60


@dataclass(frozen=True)
class DbSettings:
    host: str
    port: int
    user: str
    password: str


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def default_settings(db: DbSettings, database: str) -> dict[str, str]:
    """The template's folders and catalogues, the test's database, JSON console lines (each
    start adds a free PORT)."""
    return {
        "DEBUG": "false",
        "COLORIZED_OUTPUT": "false",
        "HOST": "127.0.0.1",
        "FOLDER_GROUPTASKS_GROUPS": "./groupTasks/groups/",
        "FOLDER_GROUPTASKS_RUNNINGTASKS": "./groupTasks/runningTasks/",
        "FOLDER_LOGS_GROUPTASKS": "./logs/grouptasks/",
        "FOLDER_LOGS_SYSTEM": "./logs/system/",
        "FOLDER_PUBLIC_STATIC": "./public/",
        "LOG_LANGUAGE_GROUPTASKS": "./grouptasks_lang_log_messages.json",
        "LOG_LANGUAGE_SYSTEM": "./system_lang_log_messages.json",
        "MARIADB_HOSTNAME": db.host,
        "MARIADB_PORT": str(db.port),
        "MARIADB_USERNAME": db.user,
        "MARIADB_PASSWORD": db.password,
        "MARIADB_DATABASE_NAME": database,
    }


def write_env_file(folder: Path, settings: dict[str, str]) -> None:
    text = "".join(f"{key}={value}\n" for key, value in settings.items())
    (folder / ".env").write_text(text)


def parse_console(text: str) -> list[dict]:
    """The JSON console lines (COLORIZED_OUTPUT=false) of a stderr text; other lines are skipped."""
    lines = []
    for line in text.splitlines():
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict):
            lines.append(value)
    return lines


class Output:
    """What a server process wrote on its standard output and standard error."""

    stdout_path: Path
    stderr_path: Path

    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    def console(self) -> list[dict]:
        return parse_console(self.stderr())

    def messages(self, level: Optional[str] = None) -> list[str]:
        return [line.get("message", "") for line in self.console()
                if level is None or line.get("level") == level]


class Exited(Output):
    def __init__(self, returncode: int, stdout_path: Path, stderr_path: Path):
        self.returncode = returncode
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path


class Server(Output):
    def __init__(self, process: subprocess.Popen, port: int, folder: Path,
                 stdout_path: Path, stderr_path: Path):
        self.process = process
        self.port = port
        self.folder = folder
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    @property
    def base_url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def url(self, path: str) -> str:
        return self.base_url + path

    def stop(self) -> None:
        if self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def wait_until(condition: Callable[[], bool], timeout: float = 10, what: str = "condition") -> None:
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def accepts_connections(port: int) -> bool:
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Launcher:
    """Starts the server in a test's working folder; every server it started is stopped at the end."""

    def __init__(self, folder: Path, output_folder: Path, settings: dict[str, str]):
        self.folder = folder
        self.output_folder = output_folder
        self.settings = settings
        self._servers: list[Server] = []
        self._runs = 0

    def _spawn(self, settings: Optional[dict], environment: Optional[dict], write_env: bool,
               umask: int):
        # A fresh port for every start, so a second start never waits for the first one's port.
        merged = {**self.settings, "PORT": str(free_port())}
        for key, value in (settings or {}).items():
            if value is None:
                merged.pop(key, None)
            else:
                merged[key] = value
        if write_env:
            write_env_file(self.folder, merged)
        env = {key: value for key, value in os.environ.items() if key not in SETTING_KEYS}
        wanted = {"MASTER_ACCOUNT_INITIAL_PASSWORD": MASTER_PASSWORD, **(environment or {})}
        env.update({key: value for key, value in wanted.items() if value is not None})

        self._runs += 1
        stdout_path = self.output_folder / f"run{self._runs}.stdout"
        stderr_path = self.output_folder / f"run{self._runs}.stderr"
        with open(stdout_path, "wb") as stdout, open(stderr_path, "wb") as stderr:
            process = subprocess.Popen([str(BINARY)], cwd=self.folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                       umask=umask)
        return process, stdout_path, stderr_path, int(env.get("PORT") or merged.get("PORT", 0))

    def start(self, settings: Optional[dict] = None, environment: Optional[dict] = None,
              umask: int = 0o022) -> Server:
        """Starts the server and returns once it accepts connections.

        settings: changes to the default .env (a value None leaves the key out);
        environment: variables for the process (a value None leaves one out; the master account
        password is given by default)."""
        process, stdout_path, stderr_path, port = self._spawn(settings, environment, True, umask)
        server = Server(process, port, self.folder, stdout_path, stderr_path)
        self._servers.append(server)

        def ready() -> bool:
            if process.poll() is not None:
                raise AssertionError(
                    f"server exited with status {process.returncode} during start-up\n"
                    f"stdout:\n{server.stdout()}\nstderr:\n{server.stderr()}")
            return accepts_connections(port)

        wait_until(ready, START_TIMEOUT, "the server to listen")
        return server

    def run(self, settings: Optional[dict] = None, environment: Optional[dict] = None,
            write_env: bool = True, umask: int = 0o022) -> Exited:
        """Runs a start that is expected to end by itself and returns how it ended."""
        process, stdout_path, stderr_path, _ = self._spawn(settings, environment, write_env, umask)
        try:
            returncode = process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise AssertionError("the server kept running although its start-up should have ended")
        return Exited(returncode, stdout_path, stderr_path)

    def stop_all(self) -> None:
        for server in self._servers:
            server.stop()


class Database:
    """Reads and changes the test's database directly."""

    def __init__(self, db: DbSettings, name: str):
        self.name = name
        self._connection = pymysql.connect(host=db.host, port=db.port, user=db.user,
                                           password=db.password, database=name, autocommit=True,
                                           charset="utf8mb4")

    def close(self) -> None:
        self._connection.close()

    def rows(self, sql: str, *args) -> list[tuple]:
        with self._connection.cursor() as cursor:
            cursor.execute(sql, args)
            return list(cursor.fetchall())

    def execute(self, sql: str, *args) -> None:
        with self._connection.cursor() as cursor:
            cursor.execute(sql, args)

    def tables(self) -> set[str]:
        return {name for (name,) in self.rows(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = %s", self.name)}

    def columns(self, table: str) -> list[tuple[str, str, str]]:
        """(name, column type, "YES"/"NO" nullable) in column order."""
        return self.rows(
            "SELECT column_name, column_type, is_nullable FROM information_schema.columns "
            "WHERE table_schema = %s AND table_name = %s ORDER BY ordinal_position",
            self.name, table)

    def indexes(self) -> set[tuple[str, str, str]]:
        """(table, index name, column) of every index in the database."""
        return set(self.rows(
            "SELECT table_name, index_name, column_name FROM information_schema.statistics "
            "WHERE table_schema = %s", self.name))

    def show_create(self, table: str) -> str:
        return self.rows(f"SHOW CREATE TABLE `{table}`")[0][1]

    def snapshot(self, tables: Iterable[str]) -> dict[str, tuple[str, list[tuple]]]:
        """Definition and sorted rows of each table, to compare two states."""
        return {table: (self.show_create(table), sorted(self.rows(f"SELECT * FROM `{table}`"), key=repr))
                for table in tables}


def log_file_name(day: Optional[datetime.date] = None) -> str:
    """A day's activity log file name: day-month-year without leading zeros."""
    day = day or datetime.date.today()
    return f"{day.day}-{day.month}-{day.year}.json"


def read_log_lines(path: Path) -> list[str]:
    """The lines of an activity log file, each with its line feed."""
    return path.read_text().splitlines(keepends=True)


def write_group(groups_folder: Path, folder_name: str, category: str, name: str = "",
                tasks: Optional[list] = None) -> Path:
    """A group definition folder with its index.json."""
    folder = groups_folder / folder_name
    folder.mkdir(parents=True, exist_ok=True)
    definition = {"category": category, "id": folder_name, "name": name or folder_name,
                  "globalInputs": [], "tasks": tasks or []}
    (folder / "index.json").write_text(json.dumps(definition, indent=2))
    return folder


def bcrypt_matches(password: str, hashed: str) -> bool:
    """Checks a bcrypt hash with the system's libcrypt."""
    libcrypt = ctypes.CDLL(ctypes.util.find_library("crypt") or "libcrypt.so.1")
    libcrypt.crypt.restype = ctypes.c_char_p
    libcrypt.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    result = libcrypt.crypt(password.encode(), hashed.encode())
    return result is not None and result.decode() == hashed
