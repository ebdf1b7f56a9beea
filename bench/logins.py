"""Logins per second at a concurrency of one per core, next to the bcrypt limit: the cores divided
by the time one cost-10 bcrypt check takes on this machine (libcrypt, as the server uses), and
beside it what bcrypt alone achieves with one thread per core at once (timed just before and just
after the logins, the mean of both, so that both meet the machine's load alike)."""
import base64
import concurrent.futures
import ctypes
import ctypes.util
import multiprocessing
import os
import time

import requests

from harness import bcrypt_hash
from stack import PASSWORD, Row, progress, stepdeck

DURATION = 5  # seconds of logging in
HASHES = 20  # bcrypt checks timed for the limit
PARALLEL_SECONDS = 4  # of bcrypt alone on every core
START_DELAY = 0.5  # seconds for every worker to be ready before the clock starts


def libcrypt():
    library = ctypes.CDLL(ctypes.util.find_library("crypt") or "libcrypt.so.1")
    library.crypt_r.restype = ctypes.c_char_p
    library.crypt_r.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p]
    return library


def bcrypt_seconds(hashed):
    """The mean time of one check of a cost-10 hash, in one thread."""
    library, data = libcrypt(), ctypes.create_string_buffer(65536)  # more than a struct crypt_data
    started = time.monotonic()
    for _ in range(HASHES):
        library.crypt_r(PASSWORD.encode(), hashed, data)
    return (time.monotonic() - started) / HASHES


def repeat(work, started, seconds):
    """Calls `work` over and over from `started` until `seconds` later; how many calls began."""
    time.sleep(max(0.0, started - time.monotonic()))
    done = 0
    while time.monotonic() < started + seconds:
        work()
        done += 1
    return done


def per_second(pool, workers, seconds):
    """Runs each worker (one unit of work per call) over and over in a worker of `pool` of its own
    for `seconds`, all starting together; the units done per second by all of them."""
    started = time.monotonic() + START_DELAY  # a monotonic clock is one for every process
    count = len(workers)
    with pool(count) as executor:
        done = sum(executor.map(repeat, workers, [started] * count, [seconds] * count))
    return done / (time.monotonic() - started)


def bcrypt_parallel_rate(hashed, threads):
    """Checks per second of a cost-10 hash with `threads` threads checking at once (ctypes lets
    go of the interpreter lock during each call)."""
    library = libcrypt()

    def checker():
        data = ctypes.create_string_buffer(65536)
        return lambda: library.crypt_r(PASSWORD.encode(), hashed, data)

    return per_second(concurrent.futures.ThreadPoolExecutor, [checker() for _ in range(threads)], PARALLEL_SECONDS)


class Login:
    """One user logging in over and over on a kept-alive connection of its own."""

    def __init__(self, base_url, name):
        self.url = base_url + "/v1/user/auth/login"
        self.body = {"Username": name, "Password": base64.b64encode(PASSWORD.encode()).decode()}
        self.session = None

    def __call__(self):
        if self.session is None:
            self.session = requests.Session()
        self.session.post(self.url, json=self.body, timeout=60).raise_for_status()


def logins_per_second(base_url, users):
    """Logins per second, each user in a process of its own: in threads of one interpreter the
    client's own work per login (about 1.5 ms) would take turns on its lock, and those waits
    would count against the server."""
    def processes(count):
        return concurrent.futures.ProcessPoolExecutor(count, mp_context=multiprocessing.get_context("fork"))

    return per_second(processes, [Login(base_url, name) for name in users], DURATION)


def measure(db_settings):
    cores = os.cpu_count()
    hashed = bcrypt_hash(PASSWORD).encode()
    with stepdeck(db_settings) as site:
        users = site.add_users(cores)
        progress(f"logins, concurrency {cores}")
        parallel_before = bcrypt_parallel_rate(hashed, cores)
        rate = logins_per_second(site.server.base_url, users)
        parallel = (parallel_before + bcrypt_parallel_rate(hashed, cores)) / 2
    hash_time = bcrypt_seconds(hashed)
    limit = cores / hash_time
    figure = f"Logins per second, concurrency {cores}"
    return [Row(f"{figure} (limit: {cores} cores ÷ {hash_time * 1000:.0f} ms per cost-10 hash)", f"{rate:,.0f} /s",
                f"{limit:,.0f} /s", rate / limit),
            Row(f"{figure} (against bcrypt alone on {cores} threads at once)", f"{rate:,.0f} /s", f"{parallel:,.0f} /s",
                rate / parallel)]
