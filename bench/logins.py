"""Logins per second at a concurrency of one per core, next to the bcrypt limit: the cores divided
by the time one cost-10 bcrypt check takes on this machine (libcrypt, as the server uses), and
beside it what bcrypt alone achieves with one thread per core at once (timed just before and just
after the logins, the mean of both, so that both meet the machine's load alike). The logins come from wrk
(one keep-alive connection per core), so that the client spends next to no CPU of its own: a
Python client's threads wait for their interpreter lock between a response and the next request,
which leaves a server core without a hash to run."""
import base64
import concurrent.futures
import ctypes
import ctypes.util
import json
import os
import re
import subprocess
import tempfile
import time

from harness import bcrypt_hash
from stack import PASSWORD, Row, progress, stepdeck

DURATION = 8  # seconds of logging in
HASHES = 20  # bcrypt checks timed for the limit
PARALLEL_SECONDS = 4  # of bcrypt alone on every core
RUN_LIMIT = 60  # seconds for the wrk run

# Each request logs in the next of the users in turn.
LOGIN_SCRIPT = """\
local bodies = {%s}
local next_body = 0
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
function request()
  next_body = next_body %% #bodies + 1
  return wrk.format(nil, nil, nil, bodies[next_body])
end
"""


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


def bcrypt_parallel_rate(hashed, threads):
    """Checks per second of a cost-10 hash with `threads` threads checking at once (ctypes lets
    go of the interpreter lock during each call)."""
    library = libcrypt()

    def check_until(deadline):
        data, done = ctypes.create_string_buffer(65536), 0
        while time.monotonic() < deadline:
            library.crypt_r(PASSWORD.encode(), hashed, data)
            done += 1
        return done

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        counts = list(pool.map(check_until, [started + PARALLEL_SECONDS] * threads))
    return sum(counts) / (time.monotonic() - started)


def logins_per_second(base_url, users, connections):
    bodies = [json.dumps({"Username": name, "Password": base64.b64encode(PASSWORD.encode()).decode()})
              for name in users]
    with tempfile.NamedTemporaryFile("w", suffix=".lua") as script:
        script.write(LOGIN_SCRIPT % ", ".join(json.dumps(body) for body in bodies))
        script.flush()
        out = subprocess.run(["wrk", "-t", str(min(4, connections)), "-c", str(connections), "-d", f"{DURATION}s",
                              "-s", script.name, base_url + "/v1/user/auth/login"],
                             capture_output=True, text=True, check=True, timeout=RUN_LIMIT).stdout
    if re.search(r"Non-2xx or 3xx responses|Socket errors", out):
        raise RuntimeError(f"wrk saw failed logins:\n{out}")
    return float(re.search(r"Requests/sec:\s*([\d.]+)", out).group(1))


def measure(db_settings):
    cores = os.cpu_count()
    hashed = bcrypt_hash(PASSWORD).encode()
    with stepdeck(db_settings) as site:
        users = site.add_users(cores)
        progress(f"logins, concurrency {cores}")
        parallel_before = bcrypt_parallel_rate(hashed, cores)
        rate = logins_per_second(site.server.base_url, users, cores)
        parallel = (parallel_before + bcrypt_parallel_rate(hashed, cores)) / 2
    hash_time = bcrypt_seconds(hashed)
    limit = cores / hash_time
    figure = f"Logins per second, concurrency {cores}"
    return [Row(f"{figure} (limit: {cores} cores ÷ {hash_time * 1000:.0f} ms per cost-10 hash)", f"{rate:,.0f} /s",
                f"{limit:,.0f} /s", rate / limit),
            Row(f"{figure} (against bcrypt alone on {cores} threads at once)", f"{rate:,.0f} /s", f"{parallel:,.0f} /s",
                rate / parallel)]
