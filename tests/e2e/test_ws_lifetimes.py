"""How long a dashboard connection lives at its edges: the server ends the TCP connection itself
after a close handshake, cuts a peer that does not answer its close frame, pings a silent one and
drops one that has stopped answering."""
import os
import select
import signal
import subprocess
import sys
import time

import pytest
import requests
import websocket

from commands import CloseCode, Sent
from harness import (ZERO_TIME, Dashboard, create_session, create_user, log_user_ids, master_role_id,
                     new_token, system_log, wait_until)

PING_SECONDS, IDLE_SECONDS = 1, 3


def close_code(ws: websocket.WebSocket) -> int:
    """The code of the server's close frame, read without answering it; data frames before it
    are skipped."""
    while (frame := ws.recv_frame()).opcode != websocket.ABNF.OPCODE_CLOSE:
        assert frame.opcode == websocket.ABNF.OPCODE_TEXT, frame.opcode
    return int.from_bytes(frame.data[:2], "big")


def seconds_until_server_ends(ws: websocket.WebSocket, limit: float) -> float:
    """Waits for the end of the server's side of the connection, skipping anything else it
    sends; fails after `limit` seconds."""
    start = time.monotonic()
    sock = ws.sock
    while time.monotonic() - start < limit:
        readable, _, _ = select.select([sock], [], [], limit - (time.monotonic() - start))
        if readable:
            try:
                if not sock.recv(4096):
                    return time.monotonic() - start
            except ConnectionError:
                return time.monotonic() - start
    pytest.fail(f"the server kept the connection open for {limit} s")


def presence_with_count(dashboard: Dashboard, count: int) -> dict:
    """The next online-users update (command 2) that counts this many connections."""
    return dashboard.until(lambda m: m["Cmd"] == Sent.UPDATE_CONNECTED_USERS and
                           m["Body"]["WebSocketUsersCount"] == count)[-1]["Body"]


def test_a_dashboard_closed_by_logout_is_gone_once_it_answers_although_it_keeps_tcp_open(running, db, admin):
    user = create_user(db, "leaving", master_role_id(db))
    token = create_session(db, user)
    leaving = Dashboard.open(running, token)
    presence_with_count(admin, 2)

    headers = {"X-Authorization": token}
    assert requests.delete(running.url("/v1/user/auth/logout"), headers=headers, timeout=30).status_code == 201
    assert close_code(leaving.ws) == CloseCode.SESSION_CLOSED
    leaving.ws.send_close(CloseCode.SESSION_CLOSED)  # and nothing more: no FIN
    answered = time.monotonic()

    assert seconds_until_server_ends(leaving.ws, 5) < 1
    presence = presence_with_count(admin, 1)
    assert time.monotonic() - answered < 1
    assert (presence["UserId"], presence["ConnectionStatus"]) == (user, 0)


def test_a_refused_upgrade_whose_client_never_answers_is_cut(running):
    refused = Dashboard.connect(running, new_token())
    assert close_code(refused.ws) == CloseCode.UNAUTHORIZED
    assert 4 <= seconds_until_server_ends(refused.ws, 10) <= 6


# A dashboard in a process of its own, so that the whole client can be frozen.
DASHBOARD_PROCESS = """
import sys, websocket
ws = websocket.create_connection(sys.argv[1], timeout=60)
while True:
    ws.recv()  # answers pings as it reads
"""


def read_quietly(dashboard: Dashboard, seconds: float) -> None:
    """Reads (answering pings) for this long and expects nothing else."""
    dashboard.ws.settimeout(0.2)
    end = time.monotonic() + seconds
    try:
        while time.monotonic() < end:
            try:
                message = dashboard.next()
            except websocket.WebSocketTimeoutException:
                continue
            pytest.fail(f"unexpected message {message}")
    finally:
        dashboard.ws.settimeout(20)


@pytest.fixture
def dashboard_process():
    processes = []

    def start(url: str) -> subprocess.Popen:
        processes.append(subprocess.Popen([sys.executable, "-c", DASHBOARD_PROCESS, url]))
        return processes[-1]

    yield start
    for process in processes:
        os.kill(process.pid, signal.SIGCONT)
        process.kill()
        process.wait()


def test_a_frozen_dashboard_is_announced_offline_after_the_idle_limit(server, db, dashboard_process):
    running = server.start({"WS_PING_SECONDS": str(PING_SECONDS), "WS_IDLE_SECONDS": str(IDLE_SECONDS)})
    master = master_role_id(db)
    watcher = Dashboard.open(running, create_session(db, create_user(db, "watcher", master)))
    frozen_user = create_user(db, "frozen", master)
    client = dashboard_process(running.ws_url(create_session(db, frozen_user)))
    presence_with_count(watcher, 2)

    # Both answer the pings, so neither is dropped however long they send nothing themselves.
    read_quietly(watcher, IDLE_SECONDS + 1.5)

    os.kill(client.pid, signal.SIGSTOP)
    stopped = time.monotonic()
    presence = presence_with_count(watcher, 1)
    assert time.monotonic() - stopped <= IDLE_SECONDS + 5
    assert (presence["UserId"], presence["ConnectionStatus"]) == (frozen_user, 0)
    assert presence["LastOnline"] != ZERO_TIME
    # The hub writes the entry after the presence update it has just sent.
    wait_until(lambda: log_user_ids(system_log(running.folder), 18) == [frozen_user], 5, "the offline entry")


@pytest.mark.parametrize("name, value", [("WS_PING_SECONDS", "0"), ("WS_IDLE_SECONDS", "soon"),
                                         ("WS_PING_SECONDS", "60")])
def test_bad_ping_or_idle_settings_end_start_up(server, name, value):
    exited = server.run({name: value})
    assert exited.returncode == 1
    assert name in exited.stderr()
