"""Logins per second at a concurrency of one per core, next to the bcrypt limit: the cores divided
by the time one cost-10 bcrypt check takes on this machine (libcrypt, as the server uses), and
beside it what bcrypt alone achieves with one thread per core at once (both timed just before and
just after the logins, the mean of each, so that both meet the machine's load as the logins do)."""
import concurrent.futures
import ctypes
import ctypes.util
import json
import os
import subprocess
import time
import urllib.parse

from harness import bcrypt_hash
from stack import LOGIN_CLIENT, PASSWORD, Row, progress, stepdeck

DURATION = 5  # seconds of logging in
HASHES = 20  # bcrypt checks timed for the limit
PARALLEL_SECONDS = 4  # of bcrypt alone on every core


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


def per_second(workers, seconds):
    """Runs each worker (one unit of work per call) over and over on a thread of its own for
    `seconds`; the units done per second by all of them: the sum of each worker's units over its
    own time, as the login client counts logins."""
    started = time.monotonic()

    def repeat(work):
        done = 0
        while time.monotonic() < started + seconds:
            work()
            done += 1
        return done / (time.monotonic() - started)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        return sum(pool.map(repeat, workers))


def bcrypt_parallel_rate(hashed, threads):
    """Checks per second of a cost-10 hash with `threads` threads checking at once (ctypes lets
    go of the interpreter lock during each call)."""
    library = libcrypt()

    def checker():
        data = ctypes.create_string_buffer(65536)
        return lambda: library.crypt_r(PASSWORD.encode(), hashed, data)

    return per_second([checker() for _ in range(threads)], PARALLEL_SECONDS)


def logins_per_second(base_url, users):
    """Logins per second, each user logging in over and over on a kept-alive connection and a
    thread of its own, from the native login client, whose own work per login is small next to
    the server's (a Python client spent about 1.5 ms of CPU per login beside the server's)."""
    address = urllib.parse.urlsplit(base_url)
    done = subprocess.run([str(LOGIN_CLIENT), address.hostname, str(address.port), str(DURATION),
                           *[f"{name}:{PASSWORD}" for name in users]],
                          capture_output=True, text=True, timeout=DURATION + 120, check=True)
    return json.loads(done.stdout)["logins_per_s"]


def measure(db_settings):
    cores = os.cpu_count()
    hashed = bcrypt_hash(PASSWORD).encode()
    with stepdeck(db_settings) as site:
        users = site.add_users(cores)
        progress(f"logins, concurrency {cores}")
        hash_time_before, parallel_before = bcrypt_seconds(hashed), bcrypt_parallel_rate(hashed, cores)
        rate = logins_per_second(site.server.base_url, users)
        parallel = (parallel_before + bcrypt_parallel_rate(hashed, cores)) / 2
        hash_time = (hash_time_before + bcrypt_seconds(hashed)) / 2
    limit = cores / hash_time
    figure = f"Logins per second, concurrency {cores}"
    return [Row(f"{figure} (limit: {cores} cores ÷ {hash_time * 1000:.0f} ms per cost-10 hash)", f"{rate:,.0f} /s",
                f"{limit:,.0f} /s", rate / limit),
            Row(f"{figure} (against bcrypt alone on {cores} threads at once)", f"{rate:,.0f} /s", f"{parallel:,.0f} /s",
                rate / parallel)]
