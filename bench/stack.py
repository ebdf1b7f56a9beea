"""What the side-by-side benchmarks share: one private MariaDB for the whole run, and Stepdeck
servers on fresh databases of it, each in a working folder of its own, with users to log in as."""
import collections
import contextlib
import resource
import socket
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import pymysql  # noqa: E402

from harness import MASTER_PASSWORD, Database, Launcher, bcrypt_hash, default_settings  # noqa: E402

LOAD_CLIENT = ROOT / "build" / "stepdeck-loadclient"
LOGIN_CLIENT = ROOT / "build" / "stepdeck-loginrate"
PASSWORD = "bench-" + MASTER_PASSWORD
START_LIMIT = 30  # seconds for a peer to listen


def progress(text):
    print(text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Stepdeck:
    """A started server: server (the harness's), db (its database), folder (its working folder)."""

    def __init__(self, server, db, folder):
        self.server, self.db, self.folder = server, db, folder
        self.pid = server.process.pid
        self._hashed = None

    def add_users(self, count):
        """count users of the master role, all with PASSWORD; returns their names."""
        self._hashed = self._hashed or bcrypt_hash(PASSWORD)
        role = self.db.rows("SELECT id FROM roles WHERE master = 1")[0][0]
        names = [f"bench{uuid.uuid4().hex[:10]}" for _ in range(count)]
        for name in names:
            self.db.execute("INSERT INTO users (id, role_id, avatar, username, email, password, deactivated, "
                            "last_online, updated_at, created_at) VALUES (%s, %s, '', %s, '', %s, 0, "
                            "'0000-00-00 00:00:00', NOW(3), NOW(3))", str(uuid.uuid4()), role, name, self._hashed)
        return names


@contextlib.contextmanager
def stepdeck(db_settings, prepare=None, settings=None):
    """A server on a fresh database, with settings beside the defaults; prepare(folder) runs
    before it starts. The database is dropped afterwards."""
    name = "bench_" + uuid.uuid4().hex[:12]
    admin = pymysql.connect(host=db_settings.host, port=db_settings.port, user=db_settings.user,
                            password=db_settings.password, autocommit=True)
    with admin.cursor() as cursor:
        cursor.execute(f"CREATE DATABASE `{name}` CHARACTER SET utf8mb4")
    with tempfile.TemporaryDirectory(prefix="stepdeck-bench.") as folder:
        workdir, output = Path(folder, "work"), Path(folder, "output")
        workdir.mkdir()
        output.mkdir()
        if prepare:
            prepare(workdir)
        launcher = Launcher(workdir, output, {**default_settings(db_settings, name), **(settings or {})})
        try:
            server = launcher.start()
            db = Database(db_settings, name)
            yield Stepdeck(server, db, workdir)
            db.close()
        finally:
            launcher.stop_all()
            with admin.cursor() as cursor:
                cursor.execute(f"DROP DATABASE IF EXISTS `{name}`")
            admin.close()


@contextlib.contextmanager
def peer_process(command, ready, cwd=None):
    """A peer server started for one measurement; ready(process) tells when it listens."""
    process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    try:
        deadline = time.monotonic() + START_LIMIT
        while not ready(process):
            if process.poll() is not None:
                raise RuntimeError(f"{command[0]} ended at its start: {process.stdout.read()}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{command[0]} did not start listening")
            time.sleep(0.02)
        yield process
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def listens(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


# One line of the printed table: the figure, ours and the peer's as text, and ours ÷ the peer's.
Row = collections.namedtuple("Row", "figure ours peer ratio")


def row(figure, ours, peer, unit, digits=1):
    return Row(figure, f"{ours:,.{digits}f} {unit}", f"{peer:,.{digits}f} {unit}",
               ours / peer if peer else float("nan"))


def median_of(runs, measure):
    """The median of runs measurements."""
    values = sorted(measure() for _ in range(runs))
    return values[len(values) // 2]


def file_descriptor_limit(wanted):
    """Raises this process's descriptor limit; servers and clients started here inherit it."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, wanted)), hard))

