#!/usr/bin/python3
"""Time from process start to listening, on an empty database and on one that already has its
tables, each over several runs. Starts its own private MariaDB (scripts/dev-db) in memory.

    bench/startup_time.py [RUNS]        (build/stepdeck, or STEPDECK_BINARY)
"""
import os
import shlex
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

import pymysql

ROOT = Path(__file__).resolve().parents[1]
BINARY = Path(os.environ.get("STEPDECK_BINARY", ROOT / "build" / "stepdeck"))
DEV_DB = ROOT / "scripts" / "dev-db"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def db_settings(folder):
    out = subprocess.run([str(DEV_DB), "env", folder], check=True, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        for word in shlex.split(line)[1:]:
            key, _, value = word.partition("=")
            values[key] = value
    return values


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
    folder = tempfile.mkdtemp(prefix="stepdeck-bench-db.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    subprocess.run([str(DEV_DB), "start", folder], check=True, stdout=subprocess.DEVNULL)
    try:
        settings = db_settings(folder)
        admin = pymysql.connect(host=settings["MARIADB_HOSTNAME"], port=int(settings["MARIADB_PORT"]),
                                user=settings["MARIADB_USERNAME"], password=settings["MARIADB_PASSWORD"],
                                autocommit=True)
        empty, existing = [], []
        for _ in range(runs):
            name = "bench_" + uuid.uuid4().hex[:12]
            with admin.cursor() as cursor:
                cursor.execute(f"CREATE DATABASE `{name}`")
            workdir = tempfile.mkdtemp(prefix="stepdeck-bench-run.")
            Path(workdir, ".env").write_text("")
            env = {"PATH": os.environ["PATH"], "HOST": "127.0.0.1", "COLORIZED_OUTPUT": "false",
                   **{key: value for key, value in settings.items() if key != "MARIADB_DATABASE_NAME"},
                   "MARIADB_DATABASE_NAME": name, "MASTER_ACCOUNT_INITIAL_PASSWORD": "bench-password",
                   "FOLDER_GROUPTASKS_GROUPS": "./groups/", "FOLDER_GROUPTASKS_RUNNINGTASKS": "./running/",
                   "FOLDER_LOGS_GROUPTASKS": "./logs/g/", "FOLDER_LOGS_SYSTEM": "./logs/s/",
                   "FOLDER_PUBLIC_STATIC": "./public/", "LOG_LANGUAGE_GROUPTASKS": "./g.json",
                   "LOG_LANGUAGE_SYSTEM": "./s.json"}
            empty.append(time_to_listen(workdir, env))
            existing.append(time_to_listen(workdir, env))
            shutil.rmtree(workdir)
            with admin.cursor() as cursor:
                cursor.execute(f"DROP DATABASE `{name}`")
        for label, values in (("empty database", empty), ("existing tables", existing)):
            ms = sorted(v * 1000 for v in values)
            print(f"{label:16} runs={len(ms)} median={statistics.median(ms):.1f} ms "
                  f"min={ms[0]:.1f} ms max={ms[-1]:.1f} ms")
    finally:
        subprocess.run([str(DEV_DB), "stop", folder], stdout=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
