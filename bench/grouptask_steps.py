#!/usr/bin/python3
"""Time per step of a group of 10 steps whose scripts do nothing, next to the time of starting the
same script with python3 directly, both measured in the same run. Starts its own private MariaDB
(scripts/dev-db) in memory and its own server.

    bench/grouptask_steps.py [--via http|ws] [TURNS]    (build/stepdeck, or STEPDECK_BINARY; 30 turns)

--via http (default) starts each group task with POST /v1/grouptasks/start and an API key; --via ws
with dashboard command 1. A dashboard connection waits for the finished group task either way.
"""
import argparse
import base64
import json
import shutil
import socket
import statistics
import subprocess
import tempfile
import time
import uuid
from pathlib import Path

import requests
import websocket

from benchsetup import BINARY, free_port, private_mariadb

STEPS = 10
CATEGORY = "Bench"
GROUP_ID = "noop-steps"
PASSWORD = "bench-password"
SCRIPT = "noop.py"


def write_group(groups):
    folder = groups / GROUP_ID
    folder.mkdir(parents=True)
    (folder / SCRIPT).write_text("pass\n")
    tasks = [{"name": f"Step {n}", "onFinish": "", "undoPossible": False, "repeatPossible": False,
              "scriptPath": SCRIPT, "parameters": []} for n in range(1, STEPS + 1)]
    definition = {"category": CATEGORY, "id": GROUP_ID, "name": "No-op steps", "globalInputs": [], "tasks": tasks}
    (folder / "index.json").write_text(json.dumps(definition))
    return folder / SCRIPT


def start_server(workdir, env):
    port = free_port()
    process = subprocess.Popen([str(BINARY)], cwd=workdir, env=dict(env, PORT=str(port)),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"server exited with {process.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.05):
                return process, port
        except OSError:
            time.sleep(0.01)
    process.kill()
    raise RuntimeError("server did not listen within 30 s")


class Dashboard:
    def __init__(self, port, token):
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}/ws?auth={token}", timeout=60)

    def send(self, cmd, body):
        self.ws.send(json.dumps({"Cmd": cmd, "Body": body}))

    def wait_for(self, matches):
        while True:
            message = json.loads(self.ws.recv())
            if matches(message):
                return message


def login(port):
    body = {"Username": "admin", "Password": base64.b64encode(PASSWORD.encode()).decode()}
    response = requests.post(f"http://127.0.0.1:{port}/v1/user/auth/login", json=body, timeout=30)
    response.raise_for_status()
    return response.json()["Session"]


def run_group_task(port, dashboard, via, api_key):
    """Seconds from the start request to the finished group task."""
    description = "bench " + uuid.uuid4().hex
    started = time.perf_counter()
    if via == "http":
        response = requests.post(f"http://127.0.0.1:{port}/v1/grouptasks/start", timeout=30,
                                 headers={"X-Api-Key": api_key},
                                 json={"Category": CATEGORY, "GroupId": GROUP_ID, "Description": description,
                                       "GlobalInputs": []})
        response.raise_for_status()
    else:
        dashboard.send(1, {"category": CATEGORY, "id": GROUP_ID, "globalInputs": None, "groupName": "No-op steps",
                           "description": description, "numberOfSteps": STEPS, "rememberId": description})
    created = dashboard.wait_for(lambda m: m["Cmd"] == 3 and m["Body"]["Description"] == description)
    group_task_id = created["Body"]["Id"]
    finished = dashboard.wait_for(lambda m: m["Cmd"] == 6 and m["Body"]["Id"] == group_task_id
                                  and m["Body"]["Status"] in (1, 4))
    elapsed = time.perf_counter() - started
    if finished["Body"]["Status"] != 1:
        raise RuntimeError(f"group task {group_task_id} failed")
    return elapsed


def direct_start(script, cwd, env):
    started = time.perf_counter()
    subprocess.run(["python3", str(script)], cwd=cwd, env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    return time.perf_counter() - started


def report(label, seconds):
    ms = sorted(s * 1000 for s in seconds)
    print(f"{label:34} n={len(ms):3} median={statistics.median(ms):7.2f} ms "
          f"min={ms[0]:7.2f} ms max={ms[-1]:7.2f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--via", choices=("http", "ws"), default="http")
    parser.add_argument("runs", type=int, nargs="?", default=30)
    options = parser.parse_args()

    workdir = Path(tempfile.mkdtemp(prefix="stepdeck-bench-run."))
    server = None
    with private_mariadb() as mariadb:
        try:
            name = mariadb.new_database()
            script = write_group(workdir / "groups")
            (workdir / ".env").write_text("")
            env = mariadb.server_environment(name, PASSWORD)
            server, port = start_server(workdir, env)
            dashboard = Dashboard(port, login(port))
            api_key = None
            if options.via == "http":
                dashboard.send(19, {"Name": "bench"})
                api_key = dashboard.wait_for(lambda m: m["Cmd"] == 30)["Body"]["Token"]

            run_group_task(port, dashboard, options.via, api_key)  # warm-up: folders, caches, connections
            # The two take turns, a group task then as many direct starts as it has steps, so that a
            # change in the machine's load meets both alike. The direct starts get the server's
            # environment, so both start the same interpreter the same way. A bare start swings by
            # half from one moment to the next here, more than the few per cent to be told apart:
            # each turn is a pair (its step, a tenth of its group task, against the mean of its own
            # ten direct starts: both are ten starts' worth), and the ratio reported is the median of
            # the pairs.
            per_step, direct, ratios = [], [], []
            for _ in range(options.runs):
                step = run_group_task(port, dashboard, options.via, api_key) / STEPS
                starts = [direct_start(script, workdir, env) for _ in range(STEPS)]
                per_step.append(step)
                direct += starts
                ratios.append(step / statistics.fmean(starts))

            print(f"{STEPS} no-op steps per group task, started via {options.via}, python3 = {shutil.which('python3')}")
            report("step in a group task (per step)", per_step)
            report("python3 started directly", direct)
            overhead = statistics.median(per_step) - statistics.median(direct)
            print(f"server overhead per step (median difference): {overhead * 1000:.2f} ms")
            print(f"step / direct start, median of {len(ratios)} paired turns: {statistics.median(ratios):.3f}")
            mariadb.drop_database(name)
        finally:
            if server:
                server.kill()
                server.wait()
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
