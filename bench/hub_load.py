#!/usr/bin/python3
"""Load on the real-time hub: N open dashboards, one of which sends command 5 (step input and
lock) M times; every command 5 comes back to all N as command 16.

Reports, for two phases,
  burst   all M messages sent back to back: command 16 frames delivered per second to all N,
  paced   one message at a time, the next once all N have the previous one,
and for each the median and 99th percentile of the delay from sending a message to its arrival
at the last of the N dashboards; and the server's resident memory per open dashboard (VmRSS
before the dashboards open and once all are registered, divided by N).

    bench/hub_load.py [-n N] [-m M] [--users U] [--workers K]
        starts its own private MariaDB and server (build/stepdeck, or STEPDECK_BINARY); the
        dashboards are U users (logged in through the login endpoint), N/U tabs each
    bench/hub_load.py --url http://HOST:PORT --pid PID --username NAME --password TEXT [-n N] ...
        uses a running server; all N dashboards are tabs of one session of that account

The client is Python: K worker processes, each running one asyncio loop over its share of the
connections with a minimal WebSocket client (frames are only scanned, not parsed as JSON), so
receiving is spread over several cores and does not limit what is measured. Times are
CLOCK_MONOTONIC, shared by all processes of the machine.
"""
import argparse
import asyncio
import base64
import collections
import datetime
import json
import multiprocessing
import os
import re
import resource
import signal
import statistics
import struct
import sys
import tempfile
import time
import uuid
from pathlib import Path
from urllib.parse import urlsplit

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import pymysql  # noqa: E402
import requests  # noqa: E402
import websocket  # noqa: E402

from harness import (MASTER_PASSWORD, Database, Launcher, bcrypt_hash, default_settings,  # noqa: E402
                     private_mariadb)

SETUP_TIMEOUT = 600  # seconds; guards against a hung server, never part of a figure
TASK_LOCKED = b'{"Cmd":16,'
CONNECTED_USERS = b'{"Cmd":2,'
INIT = b'{"Cmd":1,'
REMEMBER = re.compile(rb'"rememberId":"bench-(\d+)"')
USERS_COUNT = re.compile(rb'"WebSocketUsersCount":(\d+)')


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ---- a minimal WebSocket client -----------------------------------------------------------------

class Dashboard:
    """One connection. Frames from the server are unmasked; only their start is looked at."""

    def __init__(self, on_locked):
        self.on_locked = on_locked  # called with (sequence number, arrival time)
        self.initialised = False
        self.users_count = 0
        self.writer = None
        self.ended = None

    async def open(self, host, port, token):
        reader, writer = await asyncio.open_connection(host, port)
        key = base64.b64encode(os.urandom(16)).decode()
        writer.write((f"GET /ws?auth={token} HTTP/1.1\r\nHost: {host}:{port}\r\n"
                      f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = await reader.readuntil(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError(f"upgrade refused: {head.splitlines()[0]!r}")
        self.writer = writer
        return asyncio.ensure_future(self._read(reader))

    def send_text(self, text: str):
        payload = text.encode()
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            header = struct.pack("!BB", 0x81, 0x80 | length)
        elif length < 65536:
            header = struct.pack("!BBH", 0x81, 0xFE, length)
        else:
            header = struct.pack("!BBQ", 0x81, 0xFF, length)
        repeated = (mask * (length // 4 + 1))[:length]
        masked = (int.from_bytes(payload, "big") ^ int.from_bytes(repeated, "big")).to_bytes(length, "big")
        self.writer.write(header + mask + masked)

    async def _read(self, reader):
        buffer = bytearray()
        try:
            while True:
                chunk = await reader.read(1 << 16)
                if not chunk:
                    self.ended = "connection ended"
                    return
                arrived = time.monotonic()
                buffer += chunk
                offset = self._frames(buffer, arrived)
                del buffer[:offset]
        except (ConnectionError, asyncio.CancelledError) as error:
            self.ended = self.ended or repr(error)

    def _frames(self, buffer, arrived):
        offset, size = 0, len(buffer)
        while size - offset >= 2:
            opcode, length, start = buffer[offset] & 0x0F, buffer[offset + 1] & 0x7F, offset + 2
            if length == 126:
                if size - offset < 4:
                    break
                length, start = int.from_bytes(buffer[offset + 2:offset + 4], "big"), offset + 4
            elif length == 127:
                if size - offset < 10:
                    break
                length, start = int.from_bytes(buffer[offset + 2:offset + 10], "big"), offset + 10
            if size < start + length:
                break
            payload = bytes(buffer[start:start + length])
            offset = start + length
            if opcode == 1:
                self._text(payload, arrived)
            elif opcode == 8:
                code = int.from_bytes(payload[:2], "big") if len(payload) >= 2 else None
                self.ended = f"closed by the server with code {code}"
        return offset

    def _text(self, payload, arrived):
        if payload.startswith(TASK_LOCKED):
            found = REMEMBER.search(payload)
            if found:
                self.on_locked(int(found.group(1)), arrived)
        elif payload.startswith(CONNECTED_USERS):
            found = USERS_COUNT.search(payload)
            if found:
                self.users_count = int(found.group(1))
        elif payload.startswith(INIT):
            self.initialised = True


class Arrivals:
    """Per message: how many dashboards of this process have it, and when the last one got it."""

    def __init__(self, dashboards_here, on_complete):
        self.dashboards_here = dashboards_here
        self.on_complete = on_complete
        self.counts = {}
        self.last = {}

    def record(self, sequence, arrived):
        count = self.counts.get(sequence, 0) + 1
        self.counts[sequence] = count
        self.last[sequence] = max(self.last.get(sequence, 0.0), arrived)
        if count == self.dashboards_here:
            self.on_complete(sequence, self.last[sequence])


async def open_all(host, port, tokens, make_dashboard, parallel=32):
    dashboards = [make_dashboard() for _ in tokens]
    readers = []
    limit = asyncio.Semaphore(parallel)

    async def open_one(dashboard, token):
        async with limit:
            readers.append(await dashboard.open(host, port, token))

    await asyncio.gather(*(open_one(d, t) for d, t in zip(dashboards, tokens)))
    return dashboards, readers


async def wait_for(condition, what, dashboards):
    started = time.monotonic()
    reported = started
    while not condition():
        ended = [d.ended for d in dashboards if d.ended]
        if ended:
            raise RuntimeError(f"{len(ended)} dashboards ended while waiting for {what}: {ended[0]}")
        now = time.monotonic()
        if now - started > SETUP_TIMEOUT:
            raise RuntimeError(f"timed out waiting for {what}")
        if now - reported > 10:
            reported = now
            progress(f"process {os.getpid()} still waiting for {what}: "
                     f"{sum(d.initialised for d in dashboards)} of {len(dashboards)} have their initial "
                     f"state, lowest connection count seen {min(d.users_count for d in dashboards)}")
        await asyncio.sleep(0.01)


# ---- worker processes ---------------------------------------------------------------------------

def worker(host, port, tokens, total, pipe):
    """Waits for the go from the measuring process, which takes the server's memory first."""
    pipe.recv()
    asyncio.run(worker_loop(host, port, tokens, total, pipe))


async def worker_loop(host, port, tokens, total, pipe):
    arrivals = Arrivals(len(tokens), lambda seq, last: pipe.send(("done", seq, last)))
    dashboards, readers = await open_all(host, port, tokens, lambda: Dashboard(arrivals.record))
    await wait_for(lambda: all(d.initialised for d in dashboards), "the initial states", dashboards)
    pipe.send(("opened",))
    await wait_for(lambda: all(d.users_count >= total for d in dashboards), "all registrations", dashboards)
    pipe.send(("settled",))
    stop = asyncio.Event()
    asyncio.get_running_loop().add_reader(pipe.fileno(), stop.set)
    await stop.wait()
    for dashboard in dashboards:
        dashboard.writer.close()
    for reader in readers:
        reader.cancel()


# ---- the measuring process ----------------------------------------------------------------------

def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def cpu_seconds(stat_file):
    """User + system CPU time from a /proc stat file."""
    fields = stat_file.read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """CPU time of each thread of a process."""
    times = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            times[task.name] = cpu_seconds(task / "stat")
        except OSError:
            pass  # the thread ended meanwhile
    return times


def cpu_use(before, after, elapsed):
    """(sum, largest) of the CPU time deltas, as shares of the elapsed time."""
    deltas = [after[key] - before.get(key, 0.0) for key in after]
    return sum(deltas) / elapsed, max(deltas, default=0.0) / elapsed


def client_cpu_seconds(pids):
    return {pid: cpu_seconds(Path(f"/proc/{pid}/stat")) for pid in pids}


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


class Run:
    def __init__(self, host, port, pid, tokens, messages, sender_user_id, worker_pids):
        self.host, self.port, self.pid = host, port, pid
        self.tokens, self.messages = tokens, messages
        self.sender_user_id = sender_user_id
        self.client_pids = [os.getpid(), *worker_pids]
        self.completions = {}  # sequence -> list of last arrival times, one per process
        self.sent = {}
        self.events = asyncio.Queue()  # ("done", sequence, processes that have it so far)
        self.reports = collections.Counter()  # "opened", "settled": processes that said so
        self.reported = asyncio.Event()

    def _complete(self, sequence, last):
        arrivals = self.completions.setdefault(sequence, [])
        arrivals.append(last)
        self.events.put_nowait(("done", sequence, len(arrivals)))

    async def main(self, pipes):
        loop = asyncio.get_running_loop()
        for pipe in pipes:
            loop.add_reader(pipe.fileno(), self._from_worker, pipe)
        before = resident_kib(self.pid)
        sender_arrivals = Arrivals(1, self._complete)
        sender = Dashboard(sender_arrivals.record)
        sender_reader = await sender.open(self.host, self.port, self.tokens[0])
        await wait_for(lambda: sender.initialised, "the sender's initial state", [sender])
        for pipe in pipes:
            pipe.send(("start",))
        opened_at = time.monotonic()
        progress(f"opening {len(self.tokens)} dashboards")
        await self._await_all("opened", len(pipes))
        await self._await_all("settled", len(pipes))
        total = len(self.tokens)
        await wait_for(lambda: sender.users_count >= total, "all registrations", [sender])
        setup = time.monotonic() - opened_at
        after = resident_kib(self.pid)
        progress(f"all registered after {setup:.1f} s")

        results = {}
        for phase, window in (("burst", self.messages), ("paced", 1)):
            progress(f"{phase} phase")
            results[phase] = await self._phase(sender, phase, window, len(pipes) + 1)
        for pipe in pipes:
            loop.remove_reader(pipe.fileno())
            pipe.send(("stop",))
        sender.writer.close()
        sender_reader.cancel()
        return {"before": before, "after": after, "setup": setup, **results}

    def _from_worker(self, pipe):
        while pipe.poll():
            message = pipe.recv()
            if message[0] == "done":
                self._complete(message[1], message[2])
            else:
                self.reports[message[0]] += 1
                self.reported.set()

    async def _await_all(self, kind, count):
        started = time.monotonic()
        while self.reports[kind] < count:
            self.reported.clear()
            try:
                await asyncio.wait_for(self.reported.wait(), 10)
            except asyncio.TimeoutError:
                if time.monotonic() - started > SETUP_TIMEOUT:
                    raise RuntimeError(f"timed out waiting for the receiving processes ({kind})")
                progress(f"still waiting: {self.reports[kind]} of {count} receiving processes {kind}")

    async def _phase(self, sender, phase, window, processes):
        first = len(self.sent)
        sequences = list(range(first, first + self.messages))
        server_before, client_before = thread_cpu_seconds(self.pid), client_cpu_seconds(self.client_pids)
        outstanding = set()
        pending = iter(sequences)
        done = 0
        while done < len(sequences):
            while len(outstanding) < window:
                sequence = next(pending, None)
                if sequence is None:
                    break
                self.sent[sequence] = time.monotonic()
                sender.send_text(self._lock_message(sequence))
                outstanding.add(sequence)
            event = await asyncio.wait_for(self.events.get(), SETUP_TIMEOUT)
            if event[0] == "done" and event[2] == processes:
                outstanding.discard(event[1])
                done += 1
        delays = [max(self.completions[s]) - self.sent[s] for s in sequences]
        elapsed = max(max(self.completions[s]) for s in sequences) - self.sent[sequences[0]]
        server, busiest_thread = cpu_use(server_before, thread_cpu_seconds(self.pid), elapsed)
        client, busiest_client = cpu_use(client_before, client_cpu_seconds(self.client_pids), elapsed)
        return {"rate": len(self.tokens) * len(sequences) / elapsed, "median": statistics.median(delays),
                "p99": percentile(delays, 0.99), "elapsed": elapsed, "server": server,
                "busiest": busiest_thread, "client": client, "busiest client": busiest_client}

    def _lock_message(self, sequence):
        return ('{"Cmd":5,"Body":{"lockedByUserId":"%s","groupTaskId":"bench-task","step":1,'
                '"rememberId":"bench-%d","parameterName":"p","value":"typed text %d"}}'
                % (self.sender_user_id, sequence, sequence))


def run(host, port, pid, tokens, sender_user_id, messages, workers):
    # The sender is one of the N dashboards and runs here; the others are shared out.
    rest = tokens[1:]
    shares = [rest[i::workers] for i in range(workers) if rest[i::workers]]
    pipes, processes = [], []
    for share in shares:
        ours, theirs = multiprocessing.Pipe()
        process = multiprocessing.Process(target=worker, args=(host, port, share, len(tokens), theirs),
                                          daemon=True)
        process.start()
        pipes.append(ours)
        processes.append(process)
    try:
        worker_pids = [process.pid for process in processes]
        return asyncio.run(Run(host, port, pid, tokens, messages, sender_user_id, worker_pids).main(pipes))
    finally:
        for process in processes:
            process.join(timeout=10)
            if process.is_alive():
                process.kill()


# ---- dashboards' sessions -----------------------------------------------------------------------

def login(base_url, username, password):
    response = requests.post(base_url + "/v1/user/auth/login", timeout=60, json={
        "Username": username, "Password": base64.b64encode(password.encode()).decode()})
    response.raise_for_status()
    return response.json()["Session"]


def user_id_of(db, username):
    return db.rows("SELECT id FROM users WHERE username = %s", username)[0][0]


def own_server(args):
    """Starts a private MariaDB and server, runs the load against it and returns the figures."""
    with private_mariadb() as settings, tempfile.TemporaryDirectory(prefix="stepdeck-bench.") as folder:
        workdir, output = Path(folder, "work"), Path(folder, "output")
        workdir.mkdir()
        output.mkdir()
        name = "bench_" + uuid.uuid4().hex[:12]
        admin = pymysql.connect(host=settings.host, port=settings.port, user=settings.user,
                                password=settings.password, autocommit=True)
        with admin.cursor() as cursor:
            cursor.execute(f"CREATE DATABASE `{name}` CHARACTER SET utf8mb4")
        launcher = Launcher(workdir, output, default_settings(settings, name))
        server = launcher.start()
        try:
            db = Database(settings, name)
            role = db.rows("SELECT id FROM roles WHERE master = 1")[0][0]
            password = "bench-" + MASTER_PASSWORD
            hashed = bcrypt_hash(password)
            users = [f"bench{u}" for u in range(min(args.users, args.n))]
            for username in users:
                db.execute("INSERT INTO users (id, role_id, avatar, username, email, password, "
                           "deactivated, last_online, updated_at, created_at) VALUES (%s, %s, '', %s, "
                           "'', %s, 0, '0000-00-00 00:00:00', NOW(3), NOW(3))",
                           str(uuid.uuid4()), role, username, hashed)
            sessions = [login(server.base_url, username, password) for username in users]
            tokens = [sessions[i % len(sessions)] for i in range(args.n)]
            result = run("127.0.0.1", server.port, server.process.pid, tokens,
                         user_id_of(db, users[0]), args.m, args.workers)
            db.close()
            return result
        finally:
            launcher.stop_all()
            with admin.cursor() as cursor:
                cursor.execute(f"DROP DATABASE IF EXISTS `{name}`")
            admin.close()


def running_server(args):
    url = urlsplit(args.url)
    token = login(args.url.rstrip("/"), args.username, args.password)
    # The sender's user id comes with its initial state; read it through a first connection.
    probe = websocket.create_connection(f"ws://{url.hostname}:{url.port}/ws?auth={token}", timeout=60)
    user_id = json.loads(probe.recv())["Body"]["User"]["Id"]
    probe.close()
    return run(url.hostname, url.port, args.pid, [token] * args.n, user_id, args.m, args.workers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-n", type=int, default=1000, help="open dashboards (default 1000)")
    parser.add_argument("-m", type=int, default=200, help="command 5 messages per phase (default 200)")
    parser.add_argument("--users", type=int, default=10, help="users the dashboards belong to (own server)")
    parser.add_argument("--workers", type=int, default=min(8, os.cpu_count() or 2),
                        help="receiving processes")
    parser.add_argument("--url", help="a running server, e.g. http://127.0.0.1:8080")
    parser.add_argument("--pid", type=int, help="the running server's process id (for its memory)")
    parser.add_argument("--username", default="admin")
    parser.add_argument("--password")
    args = parser.parse_args()
    if args.url and (args.pid is None or args.password is None):
        parser.error("--url needs --pid and --password")

    # Every dashboard is a socket here and one there; the server inherits this limit when started here.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = min(hard, max(soft, 2 * args.n + 256))
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))

    # A stop from outside still stops the server and the database started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    result = running_server(args) if args.url else own_server(args)
    per_dashboard = (result["after"] - result["before"]) / args.n
    print(f"dashboards={args.n} messages={args.m} workers={args.workers} "
          f"({datetime.datetime.now():%Y-%m-%d %H:%M})")
    print(f"setup: all {args.n} registered in {result['setup']:.2f} s")
    print(f"server memory: VmRSS {result['before']} KiB before, {result['after']} KiB after, "
          f"{per_dashboard:.1f} KiB per dashboard")
    for phase in ("burst", "paced"):
        figures = result[phase]
        print(f"{phase:5}: {figures['rate']:,.0f} command 16 frames/s to all dashboards, delay to the "
              f"last dashboard median {figures['median'] * 1000:.2f} ms, p99 {figures['p99'] * 1000:.2f} ms "
              f"({figures['elapsed']:.2f} s)")
        print(f"       CPU: server {figures['server']:.0%} (busiest thread {figures['busiest']:.0%}), "
              f"load client {figures['client']:.0%} (busiest process {figures['busiest client']:.0%})")


if __name__ == "__main__":
    main()
