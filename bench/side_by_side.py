#!/usr/bin/python3
"""Runs every side-by-side benchmark against one private MariaDB and prints one table: each figure
of Stepdeck next to its peer's (or the limit) from the same run, and their ratio. bench/run-all
builds what this needs first.

    bench/side_by_side.py [--fanout N:M ...] [--paced D] [--only fanout,logins,static,initial,steps]
"""
import argparse
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import fanout  # noqa: E402
import group_steps  # noqa: E402
import initial_state  # noqa: E402
import logins  # noqa: E402
import static_files  # noqa: E402
from harness import private_mariadb  # noqa: E402
from stack import file_descriptor_limit  # noqa: E402

PARTS = ["fanout", "logins", "static", "initial", "steps"]


def size(text):
    dashboards, _, messages = text.partition(":")
    return int(dashboards), int(messages or 200)


def machine():
    load = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    return f"{os.cpu_count()} cores; uptime: {load}"


def print_table(rows):
    print("| Figure | Stepdeck | Peer or limit, same run | Stepdeck ÷ peer |")
    print("|---|---|---|---|")
    for row in rows:
        print(f"| {row.figure} | {row.ours} | {row.peer} | {row.ratio:.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fanout", type=size, nargs="+", default=[(100, 1000), (1000, 200)],
                        help="N:M, dashboards and messages per phase (default 100:1000 1000:200)")
    parser.add_argument("--paced", type=int, default=20000, help="deliveries per second when paced")
    parser.add_argument("--only", default=",".join(PARTS), help="some of " + ",".join(PARTS))
    args = parser.parse_args()
    parts = args.only.split(",")
    if not set(parts) <= set(PARTS):
        parser.error("--only takes " + ",".join(PARTS))

    file_descriptor_limit(4 * max(n for n, _ in args.fanout) + 1024)
    before = machine()
    rows = []
    with private_mariadb() as db:
        if "fanout" in parts:
            rows += fanout.measure(db, args.fanout, args.paced)
        if "logins" in parts:
            rows += logins.measure(db)
        if "static" in parts:
            rows += static_files.measure(db)
        if "initial" in parts:
            rows += initial_state.measure(db)
    if "steps" in parts:
        rows += group_steps.measure()
    print(f"Before: {before}")
    print(f"After:  {machine()}")
    print()
    print_table(rows)


if __name__ == "__main__":
    main()
