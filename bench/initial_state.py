"""The initial state, side by side: a dashboard's connect until its complete command 1, on a
database of many finished group tasks, next to the `mariadb` command-line client reading the same
rows of the seven tables command 1 is built from to /dev/null; and the same command 1 to a dashboard
that offers compression as a browser does, its bytes on the wire and the server's CPU time for it
next to the plain frame's."""
import base64
import os
import socket
import subprocess
import time
import zlib
from pathlib import Path

import pymysql
import requests

import grouptask_rows
from hub_load import cpu_seconds
from stack import PASSWORD, Row, median_of, progress, stepdeck

TASKS = 5000
STEPS_PER_TASK = 10
RUNS = 3  # the median is reported
LIMIT = 120  # seconds for one read
TABLES = ["users", "user_api_keys", "group_tasks", "group_task_steps", "scanners", "roles", "role_permissions"]
INIT = b'{"Cmd":1,'
BROWSER_OFFER = "permessage-deflate; client_max_window_bits"


def _exactly(connection, count, buffer):
    while len(buffer) < count:
        chunk = connection.recv(1 << 20)
        if not chunk:
            raise RuntimeError("the server closed the connection before command 1 was complete")
        buffer += chunk


def first_frame(port, token, extensions=None):
    """Opens /ws, offering `extensions` if given, and reads the first frame (command 1) to its end;
    returns its payload size on the wire."""
    offer = f"Sec-WebSocket-Extensions: {extensions}\r\n" if extensions else ""
    with socket.create_connection(("127.0.0.1", port), timeout=LIMIT) as connection:
        key = base64.b64encode(os.urandom(16)).decode()
        connection.sendall((f"GET /ws?auth={token} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                            f"{offer}\r\n").encode())
        buffer = bytearray()
        while b"\r\n\r\n" not in buffer:
            _exactly(connection, len(buffer) + 1, buffer)
        head, _, rest = bytes(buffer).partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError(f"upgrade refused: {head.splitlines()[0]!r}")
        buffer = bytearray(rest)
        _exactly(connection, 2, buffer)
        length, start = buffer[1] & 0x7F, 2
        if length >= 126:
            width = 2 if length == 126 else 8
            _exactly(connection, 2 + width, buffer)
            length, start = int.from_bytes(buffer[2:2 + width], "big"), 2 + width
        _exactly(connection, start + length, buffer)
        payload = bytes(buffer[start:start + length])
        if buffer[0] & 0x40:  # compressed
            payload = zlib.decompressobj(-15).decompress(payload + b"\x00\x00\xff\xff")
        if not payload.startswith(INIT):
            raise RuntimeError("the first frame is not command 1")
        return length


def mariadb_reads(db_settings, database):
    statements = "; ".join(f"SELECT * FROM {table}" for table in TABLES)
    subprocess.run(["mariadb", "--batch", f"--host={db_settings.host}", f"--port={db_settings.port}",
                    f"--user={db_settings.user}", f"--password={db_settings.password}", database,
                    "-e", statements], stdout=subprocess.DEVNULL, check=True, timeout=LIMIT)


def timed(action):
    started = time.monotonic()
    action()
    return time.monotonic() - started


def server_cpu_for(pid, action):
    """The server's CPU seconds (all threads) while `action` runs."""
    stat = Path(f"/proc/{pid}/stat")
    before = cpu_seconds(stat)
    action()
    return cpu_seconds(stat) - before


def measure(db_settings):
    with stepdeck(db_settings) as site:
        [name] = site.add_users(1)
        user_id = site.db.rows("SELECT id FROM users WHERE username = %s", name)[0][0]
        progress(f"initial state: writing {TASKS:,} group tasks of {STEPS_PER_TASK} steps")
        connection = pymysql.connect(host=db_settings.host, port=db_settings.port, user=db_settings.user,
                                     password=db_settings.password, database=site.db.name, autocommit=True,
                                     charset="utf8mb4")
        grouptask_rows.fill(connection, user_id, TASKS, STEPS_PER_TASK)
        connection.close()
        token = requests.post(site.server.url("/v1/user/auth/login"), timeout=LIMIT, json={
            "Username": name, "Password": base64.b64encode(PASSWORD.encode()).decode()}).json()["Session"]
        progress("initial state: command 1 and the mariadb client")
        size = first_frame(site.server.port, token)
        ours = median_of(RUNS, lambda: timed(lambda: first_frame(site.server.port, token)))
        peer = median_of(RUNS, lambda: timed(lambda: mariadb_reads(db_settings, site.db.name)))
        progress("initial state: command 1 compressed and plain")
        compressed_size = first_frame(site.server.port, token, BROWSER_OFFER)
        plain_cpu = median_of(RUNS, lambda: server_cpu_for(site.pid, lambda: first_frame(site.server.port, token)))
        compressed_cpu = median_of(RUNS, lambda: server_cpu_for(
            site.pid, lambda: first_frame(site.server.port, token, BROWSER_OFFER)))
    return [Row(f"Command 1 with {TASKS:,} group tasks and {TASKS * STEPS_PER_TASK:,} steps "
                f"({size / 1e6:.0f} MB) vs the mariadb client", f"{ours:.2f} s", f"{peer:.2f} s", ours / peer),
            Row("Command 1 on the wire, compressed vs plain", f"{compressed_size / 1e6:.1f} MB",
                f"{size / 1e6:.1f} MB", compressed_size / size),
            Row("Server CPU for command 1, compressed vs plain", f"{compressed_cpu:.2f} s", f"{plain_cpu:.2f} s",
                compressed_cpu / plain_cpu if plain_cpu else float("nan"))]
