#!/usr/bin/python3
"""Time from process start to listening, on an empty database and on one that already has its
tables, each over several runs. Starts its own private MariaDB (scripts/dev-db) in memory.

    bench/startup_time.py [RUNS]        (build/stepdeck, or STEPDECK_BINARY)
"""
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from benchsetup import BINARY, free_port, private_mariadb


def time_to_listen(workdir, env):
    port = free_port()
    env = dict(env, PORT=str(port))
    started = time.perf_counter()
    process = subprocess.Popen([str(BINARY)], cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while True:
            if process.poll() is not None:
                raise RuntimeError(f"server exited with {process.returncode}")
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=0.05):
                    return time.perf_counter() - started
            except OSError:
                time.sleep(0.001)
    finally:
        process.kill()
        process.wait()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    empty, existing = [], []
    with private_mariadb() as mariadb:
        for _ in range(runs):
            name = mariadb.new_database()
            workdir = tempfile.mkdtemp(prefix="stepdeck-bench-run.")
            Path(workdir, ".env").write_text("")
            env = mariadb.server_environment(name, "bench-password")
            empty.append(time_to_listen(workdir, env))
            existing.append(time_to_listen(workdir, env))
            shutil.rmtree(workdir)
            mariadb.drop_database(name)
    for label, values in (("empty database", empty), ("existing tables", existing)):
        ms = sorted(v * 1000 for v in values)
        print(f"{label:16} runs={len(ms)} median={statistics.median(ms):.1f} ms "
              f"min={ms[0]:.1f} ms max={ms[-1]:.1f} ms")


if __name__ == "__main__":
    main()
