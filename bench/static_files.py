"""Public files, side by side: the same 16 KiB and 1 MiB files from a Stepdeck server's public
folder and from a private nginx (sendfile, a worker per core) on a loopback port, both loaded by
wrk with 64 keep-alive connections. Both servers run at once and take turns, round after round, so
that a change in the machine's load meets both alike; each figure is the median of its rounds."""
import contextlib
import os
import re
import statistics
import shutil
import subprocess
import tempfile
from pathlib import Path

from stack import Row, free_port, listens, peer_process, progress, stepdeck

FILES = {"16 KiB": 16 * 1024, "1 MiB": 1024 * 1024}
CONNECTIONS = 64
DURATION = "5s"
RUN_LIMIT = 60  # seconds for one wrk run
ROUNDS = 3

NGINX_CONFIG = """\
worker_processes auto;
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    client_body_temp_path {prefix}/body;
    proxy_temp_path {prefix}/proxy;
    fastcgi_temp_path {prefix}/fastcgi;
    uwsgi_temp_path {prefix}/uwsgi;
    scgi_temp_path {prefix}/scgi;
    server {{
        listen 127.0.0.1:{port};
        root {root};
    }}
}}
"""


def file_name(label):
    return "bench-" + label.replace(" ", "") + ".bin"


def write_files(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for label, size in FILES.items():
        (folder / file_name(label)).write_bytes(os.urandom(size))


def requests_per_second(url):
    threads = str(min(8, os.cpu_count()))
    out = subprocess.run(["wrk", "-t", threads, "-c", str(CONNECTIONS), "-d", DURATION, url],
                         capture_output=True, text=True, check=True, timeout=RUN_LIMIT).stdout
    if re.search(r"Non-2xx or 3xx responses|Socket errors", out):
        raise RuntimeError(f"wrk saw failures at {url}:\n{out}")
    return float(re.search(r"Requests/sec:\s*([\d.]+)", out).group(1))


@contextlib.contextmanager
def nginx_serving():
    """The URL of a file (by its label) on a started nginx."""
    prefix = Path(tempfile.mkdtemp(prefix="stepdeck-bench-nginx."))
    try:
        prefix.chmod(0o755)  # the workers run as an unprivileged user
        root = prefix / "public"
        write_files(root)
        for path in [root, *root.iterdir()]:
            path.chmod(0o755 if path.is_dir() else 0o644)
        port = free_port()
        config = prefix / "nginx.conf"
        config.write_text(NGINX_CONFIG.format(prefix=prefix, port=port, root=root))
        with peer_process(["nginx", "-p", str(prefix), "-c", str(config)], lambda _: listens(port)):
            yield lambda label: f"http://127.0.0.1:{port}/{file_name(label)}"
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def measure(db_settings):
    ours, nginx = {label: [] for label in FILES}, {label: [] for label in FILES}
    with stepdeck(db_settings, prepare=lambda folder: write_files(folder / "public")) as site, \
            nginx_serving() as nginx_url:
        for round_number in range(1, ROUNDS + 1):
            progress(f"static files: Stepdeck and nginx in turn, round {round_number} of {ROUNDS}")
            for label in FILES:
                ours[label].append(requests_per_second(site.server.url("/" + file_name(label))))
                nginx[label].append(requests_per_second(nginx_url(label)))
    ours = {label: statistics.median(runs) for label, runs in ours.items()}
    nginx = {label: statistics.median(runs) for label, runs in nginx.items()}
    return [Row(f"GET of a {label} public file, {CONNECTIONS} connections", f"{ours[label]:,.0f} req/s",
                f"{nginx[label]:,.0f} req/s", ours[label] / nginx[label]) for label in FILES]
