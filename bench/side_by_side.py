#!/usr/bin/python3
"""Runs every side-by-side benchmark against one private MariaDB and prints one table: each figure
of Stepdeck next to its peer's (or the limit) from the same run, and their ratio. bench/run-all
builds what this needs first.

    bench/side_by_side.py [--fanout N:M ...] [--paced D] [--scale N]
                          [--only fanout,scale,logins,static,initial,steps]

The scale run (`--only scale`, not among the defaults) opens N dashboards (10,000 unless --scale
says otherwise) on one server and on the Node broadcaster and sends one broadcast to all of them.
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

PARTS = ["fanout", "scale", "logins", "static", "initial", "steps"]
DEFAULT_PARTS = ["fanout", "logins", "static", "initial", "steps"]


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
    parser.add_argument("--scale", type=int, default=10000, help="dashboards of the scale run (default 10000)")
    parser.add_argument("--only", default=",".join(DEFAULT_PARTS), help="some of " + ",".join(PARTS))
    args = parser.parse_args()
    parts = args.only.split(",")
    if not set(parts) <= set(PARTS):
        parser.error("--only takes " + ",".join(PARTS))

    if args.scale <= 0:
        parser.error("--scale takes a positive number")
    file_descriptor_limit(4 * max([n for n, _ in args.fanout] + [args.scale]) + 1024)
    before = machine()
    rows = []
    with private_mariadb() as db:
        if "fanout" in parts:
            rows += fanout.measure(db, args.fanout, args.paced)
        if "scale" in parts:
            rows += fanout.measure_scale(db, args.scale)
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
