"""GET /healthz answers while the process serves; GET /readyz only while the database answers
within its time limit. Neither asks for credentials or writes an activity-log entry."""
import os
import signal
import time

import requests

from harness import system_log, wait_until
from test_database_timeouts import SLACK, TIMEOUT, stoppable  # noqa: F401 (a fixture)


def status(running, path):
    return requests.get(running.url(path), timeout=TIMEOUT + SLACK + 5).status_code


def test_probes_follow_the_database_and_write_no_log_entry(stoppable):  # noqa: F811
    running, _, pid = stoppable
    entries_before = len(system_log(running.folder))

    assert (status(running, "/healthz"), status(running, "/readyz")) == (200, 200)
    assert requests.get(running.url("/healthz"), timeout=5).text == "OK"

    os.kill(pid, signal.SIGSTOP)
    try:
        started = time.monotonic()
        assert status(running, "/readyz") == 503
        assert time.monotonic() - started < TIMEOUT + SLACK
        assert status(running, "/healthz") == 200
    finally:
        os.kill(pid, signal.SIGCONT)

    wait_until(lambda: status(running, "/readyz") == 200, TIMEOUT + SLACK + 5, "ready again")
    assert len(system_log(running.folder)) == entries_before


def test_probes_answer_only_get(running):
    assert requests.post(running.url("/healthz"), timeout=5).status_code == 405
    assert requests.head(running.url("/readyz"), timeout=5).status_code == 200
