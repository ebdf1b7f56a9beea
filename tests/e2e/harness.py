"""Starting the server under test and reading what it leaves behind: console, files, database."""
from __future__ import annotations

import base64
import ctypes
import ctypes.util
import datetime
import hashlib
import json
import os
import re
import contextlib
import secrets
import shlex
import shutil
import signal
import socket
import string
import subprocess
import tempfile
import time
import uuid
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Iterable, Optional

import pymysql
import requests
import websocket

from commands import Received, Sent

ROOT = Path(__file__).resolve().parents[2]
BINARY = Path(os.environ.get("STEPDECK_BINARY", ROOT / "build" / "stepdeck"))
DEV_DB = ROOT / "scripts" / "dev-db"

# Every setting the server reads, plus the switch to docker mode. None of them is inherited from
# the environment the tests run in (scripts/test exports the MARIADB_* of the test database).
SETTING_KEYS = (
    "DEBUG", "COLORIZED_OUTPUT", "HOST", "PORT",
    "FOLDER_GROUPTASKS_GROUPS", "FOLDER_GROUPTASKS_RUNNINGTASKS",
    "FOLDER_LOGS_GROUPTASKS", "FOLDER_LOGS_SYSTEM", "FOLDER_PUBLIC_STATIC",
    "LOG_LANGUAGE_GROUPTASKS", "LOG_LANGUAGE_SYSTEM",
    "MARIADB_HOSTNAME", "MARIADB_PORT", "MARIADB_USERNAME", "MARIADB_PASSWORD",
    "MARIADB_DATABASE_NAME", "INVENTORY_URL", "INVENTORY_TOKEN", "MAX_CONNECTIONS",
    "MASTER_ACCOUNT_INITIAL_PASSWORD", "DOCKER", "MARIADB_TIMEOUT_SECONDS", "LOGIN_FAILURE_LIMIT",
)

MASTER_PASSWORD = "e2e-Master-Pass"

START_TIMEOUT = 30  # seconds; only a guard against a hung start, never an assertion
EXIT_TIMEOUT = 60

# How a report of ASan, LeakSanitizer or UBSan begins, in a sanitized build of the server.
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")


@dataclass(frozen=True)
class DbSettings:
    host: str
    port: int
    user: str
    password: str


def db_settings_from(values) -> DbSettings:
    """The MARIADB_* settings of a mapping (the environment, or scripts/dev-db env's lines)."""
    return DbSettings(host=values["MARIADB_HOSTNAME"], port=int(values["MARIADB_PORT"]),
                      user=values["MARIADB_USERNAME"], password=values["MARIADB_PASSWORD"])


def _settings_from_env_lines(text: str) -> dict[str, str]:
    values = {}
    for line in text.splitlines():
        words = shlex.split(line)
        if words[:1] == ["export"]:
            for assignment in words[1:]:
                key, _, value = assignment.partition("=")
                values[key] = value
    return values


@contextlib.contextmanager
def private_mariadb():
    """A private MariaDB (scripts/dev-db) in memory for as long as the block runs."""
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    folder = tempfile.mkdtemp(prefix="stepdeck-e2e-db.", dir=base)
    try:
        subprocess.run([str(DEV_DB), "start", folder], check=True, stdin=subprocess.DEVNULL)
        lines = subprocess.run([str(DEV_DB), "env", folder], check=True, capture_output=True,
                               text=True).stdout
        yield db_settings_from(_settings_from_env_lines(lines))
    finally:
        subprocess.run([str(DEV_DB), "stop", folder], stdin=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


def free_port() -> int:
    """A port nobody listened on a moment ago: for settings that must name one (a server is
    started with PORT=0 and says which port it took)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def default_settings(db: DbSettings, database: str) -> dict[str, str]:
    """The template's folders and catalogues, the test's database, JSON console lines, and a port
    the server chooses."""
    return {
        "DEBUG": "false",
        "COLORIZED_OUTPUT": "false",
        "HOST": "127.0.0.1",
        "PORT": "0",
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


def _json_line(line: str) -> Optional[dict]:
    try:
        value = json.loads(line)
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


def parse_console(text: str) -> list[dict]:
    """The JSON console lines (COLORIZED_OUTPUT=false) of a stderr text; other lines are skipped."""
    return [value for value in map(_json_line, text.splitlines()) if value is not None]


ANSI_ESCAPE = re.compile(r"\x1b\[[0-9;]*m")
COLOURED_INFO_LINE = re.compile(r"\d\d:\d\d:\d\d INF (?P<message>.*)")  # COLORIZED_OUTPUT=true
LISTENING = re.compile(r"Listening on (?P<host>.+):(?P<port>\d+)")


def _info_message(line: str) -> Optional[str]:
    """The message of an info line in either console form; None for any other line."""
    value = _json_line(line)
    if value is not None:
        return value.get("message") if value.get("level") == "info" else None
    coloured = COLOURED_INFO_LINE.fullmatch(ANSI_ESCAPE.sub("", line))
    return coloured["message"] if coloured else None


def listening_port(text: str) -> Optional[int]:
    """The port of the info line "Listening on HOST:PORT" in a stderr text; None until the server
    has written it. Only complete lines count: one still being written may end inside the port."""
    for line in text.split("\n")[:-1]:
        listening = LISTENING.fullmatch(_info_message(line) or "")
        if listening:
            return int(listening["port"])
    return None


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
    """A started server; port is the one it listens on (0 until then)."""

    def __init__(self, process: subprocess.Popen, port: int, folder: Path,
                 stdout_path: Path, stderr_path: Path):
        self.process = process
        self.port = port
        self.folder = folder
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.dashboards: list["Dashboard"] = []  # every one connected, for stop()

    @property
    def base_url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def url(self, path: str) -> str:
        return self.base_url + path

    def ws_url(self, auth: Optional[str]) -> str:
        query = "" if auth is None else "?auth=" + auth
        return f"ws://127.0.0.1:{self.port}/ws{query}"

    def stop(self) -> None:
        """Ends the dashboards a test left open (each would hold the server's stop for its close
        handshake), then stops the server with SIGTERM."""
        if self.process.poll() is not None:
            return
        for dashboard in self.dashboards:
            dashboard.drop()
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


def _asan_log_path() -> Optional[str]:
    """The prefix of the files ASan and LeakSanitizer write their reports to instead of standard
    error, when ASAN_OPTIONS names one (scripts/test --sanitize does); each process writes
    PREFIX.PID. UBSan always writes to standard error."""
    for option in os.environ.get("ASAN_OPTIONS", "").split(":"):
        key, _, value = option.partition("=")
        if key == "log_path" and value:
            return value
    return None


def sanitizer_reports(pid: int, stderr_path: Path) -> list[str]:
    """What the sanitizers reported about one server process, wherever they wrote it."""
    places = [stderr_path]
    if prefix := _asan_log_path():
        places.append(Path(f"{prefix}.{pid}"))
    texts = [place.read_text(errors="replace") for place in places if place.is_file()]
    return [text for text in texts if SANITIZER_REPORT.search(text)]


class Launcher:
    """Starts the server in a test's working folder; every server it started is stopped at the end."""

    def __init__(self, folder: Path, output_folder: Path, settings: dict[str, str]):
        self.folder = folder
        self.output_folder = output_folder
        self.settings = settings
        self._servers: list[Server] = []
        self._processes: list[tuple[int, Path]] = []  # every process started: id, standard error
        self._runs = 0

    def _spawn(self, settings: Optional[dict], environment: Optional[dict], write_env: bool,
               umask: int):
        merged = dict(self.settings)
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
        self._processes.append((process.pid, stderr_path))
        # The environment wins over the .env file; 0 lets the server choose (or refuses the value).
        port = env.get("PORT") or merged.get("PORT") or "0"
        return process, stdout_path, stderr_path, int(port) if port.isdigit() else 0

    def start(self, settings: Optional[dict] = None, environment: Optional[dict] = None,
              umask: int = 0o022) -> Server:
        """Starts the server and returns once it listens, on the port its console line names (a
        start that names a port must listen on that one).

        settings: changes to the default .env (a value None leaves the key out);
        environment: variables for the process (a value None leaves one out; the master account
        password is given by default)."""
        process, stdout_path, stderr_path, named_port = self._spawn(settings, environment, True, umask)
        server = Server(process, 0, self.folder, stdout_path, stderr_path)
        self._servers.append(server)

        def listening() -> bool:
            if process.poll() is not None:
                raise AssertionError(
                    f"server exited with status {process.returncode} during start-up\n"
                    f"stdout:\n{server.stdout()}\nstderr:\n{server.stderr()}")
            server.port = listening_port(server.stderr()) or 0
            return server.port != 0

        wait_until(listening, START_TIMEOUT, "the server to listen")
        if named_port:
            assert server.port == named_port, f"listening on {server.port}, not on PORT={named_port}"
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
        """Stops every server and fails when a sanitized one reported a fault, a leak at its exit
        included."""
        for server in self._servers:
            server.stop()
        reports = [report for pid, stderr_path in self._processes
                   for report in sanitizer_reports(pid, stderr_path)]
        if reports:
            raise AssertionError("sanitizer report of the server:\n" + "\n".join(reports))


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


def _libcrypt():
    libcrypt = ctypes.CDLL(ctypes.util.find_library("crypt") or "libcrypt.so.1")
    libcrypt.crypt.restype = ctypes.c_char_p
    libcrypt.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libcrypt.crypt_gensalt.restype = ctypes.c_char_p
    libcrypt.crypt_gensalt.argtypes = [ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p, ctypes.c_int]
    return libcrypt


def bcrypt_matches(password: str, hashed: str) -> bool:
    """Checks a bcrypt hash with the system's libcrypt."""
    result = _libcrypt().crypt(password.encode(), hashed.encode())
    return result is not None and result.decode() == hashed


def bcrypt_hash(password: str) -> str:
    """A bcrypt hash of cost 10, made with the system's libcrypt."""
    libcrypt = _libcrypt()
    salt = libcrypt.crypt_gensalt(b"$2b$", 10, None, 0)
    return libcrypt.crypt(password.encode(), salt).decode()


# ---- accounts, sessions and the HTTP API --------------------------------------------------------

TOKEN_ALPHABET = string.digits + string.ascii_uppercase + string.ascii_lowercase
SESSION_TOKEN = re.compile(r"[0-9A-Za-z]{8}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{12}")
UUID4 = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")
RFC3339 = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d*[1-9])?(Z|[+-]\d\d:\d\d)")
ZERO_TIME = "0001-01-01T00:00:00Z"
ZERO_DB_TIME = "0000-00-00 00:00:00"


def new_token() -> str:
    """A token of the session form: 36 characters with "-" at the 9th, 14th, 19th and 24th."""
    characters = [secrets.choice(TOKEN_ALPHABET) for _ in range(36)]
    for position in (8, 13, 18, 23):
        characters[position] = "-"
    return "".join(characters)


def sha256_hex(text: str) -> str:
    """The stored form of a bearer secret (session id, API key)."""
    return hashlib.sha256(text.encode()).hexdigest()


def parse_time(text: str) -> datetime.datetime:
    assert RFC3339.fullmatch(text), text
    return datetime.datetime.fromisoformat(text)


def master_role_id(db: "Database") -> str:
    return db.rows("SELECT id FROM roles WHERE master = 1")[0][0]


def admin_user_id(db: "Database") -> str:
    """The id of the default account that the first start creates."""
    return db.rows("SELECT id FROM users WHERE username = 'admin'")[0][0]


# Per-category permissions: "XY" stands for the category name in lower case.
CATEGORY_PERMISSION_TEMPLATES = ["group_tasks.overview.XY.new_task",
                                 "group_tasks.overview.XY.reload_group_config",
                                 "group_tasks.overview.XY.install_python_packages",
                                 "group_tasks.overview.XY.view"]


def category_permissions(category: str) -> list[str]:
    return [template.replace("XY", category.lower(), 1) for template in CATEGORY_PERMISSION_TEMPLATES]


def create_role(db: "Database", permissions: Iterable[str] = (), display_name: str = "Helpers",
                sorting_order: int = 1) -> str:
    role_id = str(uuid.uuid4())
    db.execute("INSERT INTO roles (id, master, display_name, description, sorting_order, updated_at, "
               "created_at) VALUES (%s, 0, %s, '', %s, NOW(3), NOW(3))", role_id, display_name,
               sorting_order)
    for permission in permissions:
        db.execute("INSERT INTO role_permissions (role_id, permission_id) VALUES (%s, %s)",
                   role_id, permission)
    return role_id


def create_user(db: "Database", username: str, role_id: str, password: Optional[str] = None,
                deactivated: bool = False, email: str = "") -> str:
    """A user row; without a password the account cannot log in (sessions are inserted instead)."""
    user_id = str(uuid.uuid4())
    hashed = bcrypt_hash(password) if password is not None else "!"
    db.execute("INSERT INTO users (id, role_id, avatar, username, email, password, deactivated, "
               "last_online, updated_at, created_at) VALUES (%s, %s, '', %s, %s, %s, %s, %s, NOW(3), "
               "NOW(3))", user_id, role_id, username, email or f"{username}@example.test", hashed,
               deactivated, ZERO_DB_TIME)
    return user_id


def create_session(db: "Database", user_id: str, user_agent: str = "e2e-agent",
                   expires_in: datetime.timedelta = datetime.timedelta(days=1)) -> str:
    """A session row as login makes it (stored under the token's digest); returns the token."""
    token = new_token()
    db.execute("INSERT INTO user_sessions (id, id_for_deletion, user_id, user_agent, last_used, "
               "expires_at) VALUES (%s, %s, %s, %s, %s, %s)", sha256_hex(token), str(uuid.uuid4()),
               user_id, user_agent, ZERO_DB_TIME, datetime.datetime.now() + expires_in)
    return token


def insert_api_key(db: "Database", user_id: str, key_id: str = "key-1", usage_count: int = 0,
                   created_at: Optional[datetime.datetime] = None) -> str:
    """An API key row named "script", never used, stored under the key's digest (created now
    unless a time is given); returns the key."""
    key = new_token()
    db.execute("INSERT INTO user_api_keys (id, token, user_id, name, usage_count, created_at, "
               "last_used) VALUES (%s, %s, %s, 'script', %s, COALESCE(%s, NOW(3)), %s)",
               key_id, sha256_hex(key), user_id, usage_count, created_at, ZERO_DB_TIME)
    return key


def id_for_deletion(db: "Database", token: str) -> str:
    return db.rows("SELECT id_for_deletion FROM user_sessions WHERE id = %s", sha256_hex(token))[0][0]


def login(server: Server, username: str, password: str, user_agent: str = "e2e-agent",
          **fields) -> requests.Response:
    body = {"Username": username, "Password": base64.b64encode(password.encode()).decode(), **fields}
    return requests.post(server.url("/v1/user/auth/login"), json=body,
                         headers={"User-Agent": user_agent}, timeout=30)


def login_token(server: Server, username: str, password: str, user_agent: str = "e2e-agent") -> str:
    response = login(server, username, password, user_agent)
    assert response.status_code == 200, (response.status_code, response.text)
    return response.json()["Session"]


def todays_log(folder: Path, log: str) -> list[dict]:
    """Today's entries of one activity log ("system", "grouptasks") of a working folder (default
    log folders)."""
    path = folder / "logs" / log / log_file_name()
    return [json.loads(line) for line in read_log_lines(path)] if path.exists() else []


def system_log(folder: Path) -> list[dict]:
    return todays_log(folder, "system")


def log_user_ids(entries: list[dict], entry_id: int) -> list[str]:
    """The "userId" values of the entries with this id, in file order."""
    return [data["Value"] for entry in entries if entry["Id"] == entry_id
            for data in entry["Messages"] or [] if data["Type"] == "userId"]


# ---- dashboards (WebSocket clients) -------------------------------------------------------------

WS_TIMEOUT = 20  # seconds; only a guard against a hung connection, never an assertion
BARRIER_PREFIX = "barrier-"


class ConnectionEnded(Exception):
    """The server closed the connection: code is the close frame's code, None without a frame."""

    def __init__(self, code: Optional[int], payload: bytes = b""):
        super().__init__(f"connection ended (close code {code})")
        self.code = code
        self.payload = payload


def _is_barrier(message: dict) -> bool:
    body = message.get("Body")
    if not isinstance(body, dict):
        return False
    remember = body.get("rememberId", body.get("RememberId"))
    return message.get("Cmd") in (Sent.TASK_LOCKED, Sent.TASK_UNLOCKED) and \
        isinstance(remember, str) and remember.startswith(BARRIER_PREFIX)


@dataclass
class Dashboard:
    """One dashboard page: a WebSocket connection to /ws. Messages are {"Cmd": ..., "Body": ...}."""

    ws: websocket.WebSocket
    token: Optional[str] = None  # the session's, as given to /ws
    user_id: str = ""
    init: Optional[dict] = None
    seen: list = field(default_factory=list)  # every message read, for failure reports

    @classmethod
    def connect(cls, server: Server, token: Optional[str], rcvbuf: Optional[int] = None) -> "Dashboard":
        """Opens the connection without reading anything."""
        options = {}
        if rcvbuf:
            options["sockopt"] = ((socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf),)
        # JSON parsing checks the text; the library's own check is slow on large frames.
        dashboard = cls(websocket.create_connection(server.ws_url(token), timeout=WS_TIMEOUT,
                                                    skip_utf8_validation=True, **options), token)
        server.dashboards.append(dashboard)
        return dashboard

    @classmethod
    def open(cls, server: Server, token: str) -> "Dashboard":
        """Opens the connection and reads its initial state."""
        dashboard = cls.connect(server, token)
        first = dashboard.next()
        assert first["Cmd"] == Sent.INIT_USER_SOCKET_CONNECTION, first
        dashboard.init = first["Body"]
        dashboard.user_id = first["Body"]["User"]["Id"]
        return dashboard

    def frame(self) -> tuple[int, bytes]:
        """The next data or close frame (opcode, payload); pings are answered and skipped."""
        ws = self.ws
        while True:
            try:
                frame = ws.recv_frame()
            except (websocket.WebSocketConnectionClosedException, ConnectionError):
                raise ConnectionEnded(None)
            if frame.opcode in (websocket.ABNF.OPCODE_TEXT, websocket.ABNF.OPCODE_BINARY,
                                websocket.ABNF.OPCODE_CONT):
                ws.cont_frame.validate(frame)
                ws.cont_frame.add(frame)
                if ws.cont_frame.is_fire(frame):
                    opcode, whole = ws.cont_frame.extract(frame)
                    return opcode, whole.data
            elif frame.opcode == websocket.ABNF.OPCODE_CLOSE:
                # Answer the close frame and end the connection, as a browser does.
                try:
                    ws.send_close()
                except (OSError, websocket.WebSocketException):
                    pass
                ws.shutdown()
                return frame.opcode, frame.data
            elif frame.opcode == websocket.ABNF.OPCODE_PING:
                ws.pong(frame.data)

    def next(self, include_barriers: bool = False) -> dict:
        """The next message; a close frame or the end of the connection raises ConnectionEnded."""
        while True:
            opcode, payload = self.frame()
            if opcode == websocket.ABNF.OPCODE_CLOSE:
                code = int.from_bytes(payload[:2], "big") if len(payload) >= 2 else None
                raise ConnectionEnded(code, payload)
            assert opcode == websocket.ABNF.OPCODE_TEXT, f"server sent a frame of type {opcode}"
            message = json.loads(payload)
            self.seen.append(message)
            if include_barriers or not _is_barrier(message):
                return message

    def next_cmd(self, cmd: int) -> dict:
        """The next message, which must be of this command."""
        message = self.next()
        assert message["Cmd"] == cmd, (cmd, message)
        return message["Body"]

    def until(self, condition: Callable[[dict], bool]) -> list[dict]:
        """Reads until a message meets the condition; returns every message read, that one last."""
        messages = []
        while True:
            messages.append(self.next())
            if condition(messages[-1]):
                return messages

    def until_closed(self) -> tuple[list[dict], Optional[int]]:
        """Reads until the connection ends: the messages before, and the close code (None when the
        connection ended without a close frame)."""
        messages = []
        while True:
            try:
                messages.append(self.next())
            except ConnectionEnded as ended:
                return messages, ended.code

    def send(self, cmd, body=None, **envelope) -> None:
        self.ws.send(json.dumps({"Cmd": cmd, "Body": {} if body is None else body, **envelope}))

    def send_raw(self, text: str) -> None:
        self.ws.send(text)

    def lock_body(self, group_task_id: str, step=1, remember_id: str = "", parameter: str = "p",
                  value=None, locked_by: Optional[str] = None) -> dict:
        """The body of a step input and lock (Received.TASK_LOCKING)."""
        return {"lockedByUserId": self.user_id if locked_by is None else locked_by,
                "groupTaskId": group_task_id, "step": step, "rememberId": remember_id,
                "parameterName": parameter, "value": value}

    def sync(self, *others: "Dashboard") -> list[list[dict]]:
        """Sends a marker message (a step lock, broadcast back as Sent.TASK_LOCKED) and reads this
        and the other dashboards up to it. The hub handles events in order, so what each returned
        list holds is everything sent to that dashboard before the marker; no waiting involved.
        Markers and their later unlock messages are left out of every read."""
        remember = BARRIER_PREFIX + uuid.uuid4().hex
        self.send(Received.TASK_LOCKING, self.lock_body(BARRIER_PREFIX + "task", remember_id=remember))
        received = []
        for dashboard in (self, *others):
            messages = []
            while True:
                message = dashboard.next(include_barriers=True)
                if message["Cmd"] == Sent.TASK_LOCKED and message["Body"].get("rememberId") == remember:
                    break
                if not _is_barrier(message):
                    messages.append(message)
            received.append(messages)
        return received

    def close(self) -> None:
        try:
            self.ws.close(timeout=2)
        except (OSError, websocket.WebSocketException):
            pass

    def drop(self) -> None:
        """Ends the TCP connection without a close frame, as a browser tab that is killed."""
        self.ws.shutdown()


def ws_handshake_status(server: Server, auth: Optional[str]) -> tuple[int, str]:
    """Status and body of the answer to a WebSocket upgrade request for /ws."""
    headers = {"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
               "Sec-WebSocket-Key": base64.b64encode(os.urandom(16)).decode()}
    params = None if auth is None else {"auth": auth}
    response = requests.get(server.url("/ws"), params=params, headers=headers, timeout=30,
                            stream=True)
    status = response.status_code
    body = response.raw.read(256, decode_content=False).decode(errors="replace") if status != 101 else ""
    response.close()
    return status, body


def user_dashboard(server: Server, db: "Database", username: str, role_id: Optional[str] = None,
                   **user_fields) -> Dashboard:
    """The dashboard of a new user (of the master role unless another is given) on a new session."""
    role_id = master_role_id(db) if role_id is None else role_id
    return Dashboard.open(server, create_session(db, create_user(db, username, role_id, **user_fields)))


# Field order of the records that dashboards receive.
ROLE_KEYS = ["Id", "Master", "DisplayName", "Description", "SortingOrder", "UpdatedAt", "CreatedAt"]
API_KEY_KEYS = ["Id", "Token", "UserId", "Name", "UsageCount", "CreatedAt", "LastUsed"]
SCANNER_KEYS = ["Id", "Session", "Name", "UsedByUserId", "UserAgent", "LastUsed", "RegisteredAt"]

PRESENCE = (Sent.UPDATE_CONNECTED_USERS, Sent.UPDATE_USER_SESSIONS)
# The answer to a command that the sender's role does not permit.
NO_PERMISSIONS = {"Cmd": Sent.ERROR_NO_PERMISSIONS, "Body": None}


def received(boards: dict[str, Dashboard], sender: str = "master") -> dict[str, list[dict]]:
    """What each dashboard got since the last call, presence left out. The marker goes out on the
    connection that sent the last command, so the hub has handled that command before it."""
    others = [name for name in boards if name != sender]
    lists = boards[sender].sync(*(boards[name] for name in others))
    return {name: [m for m in messages if m["Cmd"] not in PRESENCE]
            for name, messages in zip([sender, *others], lists)}


def session_statuses(sessions: list[dict]) -> dict[str, int]:
    """IdForDeletion -> ConnectionStatus of a session list (Sent.UPDATE_USER_SESSIONS)."""
    return {entry["IdForDeletion"]: entry["ConnectionStatus"] for entry in sessions}


# ---- administration round: activity log data, scanners ----------------------------------------

def b64(text: str) -> str:
    """A password as dashboards send it: standard Base64 of its text."""
    return base64.b64encode(text.encode()).decode()


def log_data(entries: list[dict], entry_id: int) -> list[dict[str, str]]:
    """The data of each entry with this id, as {key: value} in file order."""
    return [{data["Type"]: data["Value"] for data in entry["Messages"] or []}
            for entry in entries if entry["Id"] == entry_id]


def register_scanner(server: Server, name: str, user_agent: str = "scanner-agent") -> requests.Response:
    return requests.post(server.url("/v1/scanner/"), json={"ScannerName": name},
                         headers={"User-Agent": user_agent}, timeout=30)


def scan(server: Server, token: str, result: str) -> requests.Response:
    return requests.post(server.url("/v1/scanner/scan"), json={"ScanResult": result},
                         headers={"X-Authorization": token}, timeout=30)


def insert_scanner(db: "Database", used_by: str = "", name: str = "Front door") -> str:
    """A scanner row (its session column holds a digest no token matches); returns its id."""
    scanner_id = str(uuid.uuid4())
    db.execute("INSERT INTO scanners (id, session, name, used_by_user_id, user_agent, last_used, "
               "registered_at) VALUES (%s, %s, %s, %s, 'scanner-agent', %s, NOW(3))",
               scanner_id, sha256_hex(new_token()), name, used_by, ZERO_DB_TIME)
    return scanner_id


def cmds(messages: list[dict], cmd: int) -> list:
    """The bodies of the messages of one command."""
    return [message["Body"] for message in messages if message["Cmd"] == cmd]


# ---- group tasks round: definitions with scripts, the group-tasks log, run messages -------------

GROUP_TASK_CMDS = (Sent.NEW_GROUP_TASK_STARTED, Sent.NEW_GROUP_TASK_STEP, Sent.UPDATE_GROUP_TASK_STEP,
                   Sent.UPDATE_GROUP_TASK)


def write_task_group(groups_folder: Path, folder_name: str, category: str, tasks: list,
                     scripts: dict[str, str], global_inputs: Optional[list] = None,
                     name: str = "") -> Path:
    """A group definition folder with its index.json and its scripts (relative paths, sub-folders
    allowed)."""
    folder = write_group(groups_folder, folder_name, category, name, tasks)
    if global_inputs is not None:
        definition = json.loads((folder / "index.json").read_text())
        definition["globalInputs"] = global_inputs
        (folder / "index.json").write_text(json.dumps(definition, indent=2))
    for relative, text in scripts.items():
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return folder


def task_definition(script: str, on_finish: str = "", parameters: Iterable[str] = (),
                    name: str = "", timeout_seconds: Optional[float] = None) -> dict:
    """One element of a group's "tasks"."""
    task = {"name": name or script, "onFinish": on_finish, "undoPossible": True,
            "repeatPossible": True, "scriptPath": script,
            "parameters": [{"parameterName": p, "type": "text", "displayName": p, "global": False}
                           for p in parameters]}
    if timeout_seconds is not None:
        task["timeoutSeconds"] = timeout_seconds
    return task


def grouptasks_log(folder: Path) -> list[dict]:
    return todays_log(folder, "grouptasks")


def group_task_log(folder: Path, group_task_id: str) -> list[tuple[int, dict[str, str]]]:
    """(id, data) of the group-tasks log entries naming this group task, in file order."""
    entries = []
    for entry in grouptasks_log(folder):
        data = {item["Type"]: item["Value"] for item in entry["Messages"] or []}
        if data.get("groupTaskId") == group_task_id:
            entries.append((entry["Id"], data))
    return entries


def run_messages_until(dashboard: "Dashboard", cmd: int, **fields) -> list[tuple[int, dict]]:
    """(cmd, body) of the group task messages read until one of this command whose body holds
    these field values; other messages (presence, locks) are skipped."""
    messages = []
    while True:
        message = dashboard.next()
        if message["Cmd"] not in GROUP_TASK_CMDS:
            continue
        messages.append((message["Cmd"], message["Body"]))
        body = message["Body"]
        if message["Cmd"] == cmd and all(body.get(key) == value for key, value in fields.items()):
            return messages


# ---- python packages: tiny wheels built by hand, the installer pip3 on PATH ---------------------

def build_wheel(folder: Path, name: str, version: str = "1.0") -> Path:
    """A pure-Python wheel holding one module `name` (a wheel is a zip with a dist-info folder)."""
    import zipfile

    dist_info = f"{name}-{version}.dist-info"
    files = {
        f"{name}.py": f"VERSION = {version!r}\n",
        f"{dist_info}/METADATA": f"Metadata-Version: 2.1\nName: {name}\nVersion: {version}\n",
        f"{dist_info}/WHEEL": "Wheel-Version: 1.0\nGenerator: e2e\nRoot-Is-Purelib: true\n"
                              "Tag: py3-none-any\n",
    }
    record = []
    for path, text in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(text.encode()).digest()).rstrip(b"=").decode()
        record.append(f"{path},sha256={digest},{len(text.encode())}")
    record.append(f"{dist_info}/RECORD,,")
    files[f"{dist_info}/RECORD"] = "\n".join(record) + "\n"

    folder.mkdir(parents=True, exist_ok=True)
    wheel = folder / f"{name}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(wheel, "w") as archive:
        for path, text in files.items():
            archive.writestr(path, text)
    return wheel


def unique_package_name() -> str:
    """A package name no index knows and no earlier run installed."""
    return "stepdecke2e" + uuid.uuid4().hex[:12]


def pip3(folder: Path, *args: str) -> subprocess.CompletedProcess:
    """The pip3 on PATH, run in the server's working folder as the server runs it."""
    return subprocess.run(["pip3", *args], cwd=folder, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
