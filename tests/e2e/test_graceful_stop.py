"""The server's stop on SIGTERM or SIGINT: it says so, takes no new connections, closes every
dashboard with 1001 while the hub still handles their departure, and exits with status 0."""
import http.client
import signal
import subprocess
import time

import pytest

from commands import CloseCode, Sent
from harness import accepts_connections, log_user_ids, system_log, user_dashboard, wait_until

# A dashboard that does not answer the server's close frame is cut after this long.
CLOSE_HANDSHAKE_LIMIT = 5


def exit_status(process: subprocess.Popen, limit: float) -> int:
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        raise


def answer(connection: http.client.HTTPConnection) -> int:
    """The status of a request sent on a kept-alive connection."""
    connection.request("GET", "/v1/nothing")
    response = connection.getresponse()
    response.read()
    return response.status


@pytest.mark.parametrize("stop_signal", [signal.SIGTERM, signal.SIGINT])
def test_a_stop_signal_closes_every_dashboard_with_1001_and_exits_0(running, db, stop_signal):
    dashboards = [user_dashboard(running, db, name) for name in ("alice", "bob")]
    # The first has seen the second come online, so both are registered before the signal.
    dashboards[0].until(lambda m: m["Cmd"] == Sent.UPDATE_CONNECTED_USERS and
                        m["Body"]["WebSocketUsersCount"] == 2)

    running.process.send_signal(stop_signal)
    sent = time.monotonic()
    for dashboard in dashboards:
        _, code = dashboard.until_closed()
        assert code == CloseCode.GOING_AWAY
    assert exit_status(running.process, 10) == 0
    assert time.monotonic() - sent < 3

    assert running.messages("info").count("Server is stopping") == 1
    # The departures went through the hub as any other: each user went offline in the system log.
    offline = log_user_ids(system_log(running.folder), 18)
    assert sorted(offline) == sorted(dashboard.user_id for dashboard in dashboards)


def test_while_a_dashboard_keeps_the_stop_waiting_no_connection_is_accepted_and_open_ones_are_served(running, db):
    silent = user_dashboard(running, db, "silent")  # never reads its close frame, never answers it
    keep_alive = http.client.HTTPConnection("127.0.0.1", running.port, timeout=10)
    assert answer(keep_alive) == 404

    running.process.send_signal(signal.SIGTERM)
    sent = time.monotonic()
    wait_until(lambda: not accepts_connections(running.port), 3, "the listening socket to close")
    assert answer(keep_alive) == 404
    running.process.send_signal(signal.SIGTERM)  # the second one ends nothing at once either

    assert exit_status(running.process, CLOSE_HANDSHAKE_LIMIT + 5) == 0
    assert CLOSE_HANDSHAKE_LIMIT - 1 < time.monotonic() - sent < CLOSE_HANDSHAKE_LIMIT + 3
    assert silent.until_closed()[1] == CloseCode.GOING_AWAY
    # Cut at the end of its close handshake, it still left through the hub.
    assert log_user_ids(system_log(running.folder), 18) == [silent.user_id]
    assert not any("Dropping" in message for message in running.messages())
