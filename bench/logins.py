"""Logins per second at a concurrency of one per core, next to the bcrypt limit: the cores divided
by the time one cost-10 bcrypt check takes on this machine (libcrypt, as the server uses)."""
import base64
import concurrent.futures
import ctypes
import ctypes.util
import os
import time

import requests

from harness import bcrypt_hash
from stack import PASSWORD, Row, progress, stepdeck

DURATION = 5  # seconds of logging in
HASHES = 20  # bcrypt checks timed for the limit


def bcrypt_seconds():
    """The mean time of one check of a cost-10 hash, in one thread."""
    libcrypt = ctypes.CDLL(ctypes.util.find_library("crypt") or "libcrypt.so.1")
    libcrypt.crypt.restype = ctypes.c_char_p
    libcrypt.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    hashed = bcrypt_hash(PASSWORD).encode()
    started = time.monotonic()
    for _ in range(HASHES):
        libcrypt.crypt(PASSWORD.encode(), hashed)
    return (time.monotonic() - started) / HASHES


def log_in_until(base_url, username, deadline):
    """Logs in over and over on one kept-alive connection; returns how many logins succeeded."""
    body = {"Username": username, "Password": base64.b64encode(PASSWORD.encode()).decode()}
    done = 0
    with requests.Session() as session:
        while time.monotonic() < deadline:
            session.post(base_url + "/v1/user/auth/login", json=body, timeout=60).raise_for_status()
            done += 1
    return done


def measure(db_settings):
    cores = os.cpu_count()
    with stepdeck(db_settings) as site:
        users = site.add_users(cores)
        progress(f"logins, concurrency {cores}")
        with concurrent.futures.ThreadPoolExecutor(cores) as pool:
            started = time.monotonic()
            counts = list(pool.map(lambda name: log_in_until(site.server.base_url, name, started + DURATION), users))
            elapsed = time.monotonic() - started
    rate = sum(counts) / elapsed
    hash_time = bcrypt_seconds()
    limit = cores / hash_time
    return [Row(f"Logins per second, concurrency {cores} (limit: {cores} cores ÷ {hash_time * 1000:.0f} ms "
                "per cost-10 hash)", f"{rate:,.0f} /s", f"{limit:,.0f} /s", rate / limit)]
