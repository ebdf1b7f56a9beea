"""Fan-out, side by side: N dashboards on a Stepdeck server and N clients of the Node.js `ws`
broadcaster (bench/reference), both measured by the same C++ load client with the same N and M."""
import json
import subprocess

from stack import LOAD_CLIENT, PASSWORD, ROOT, free_port, listens, peer_process, progress, row, stepdeck

REFERENCE = ROOT / "bench" / "reference"
RUN_LIMIT = 900  # seconds for one load client run
USERS = 10  # the dashboards are tabs of this many users' sessions


def load_client(arguments):
    done = subprocess.run([str(LOAD_CLIENT), *arguments], capture_output=True, text=True, timeout=RUN_LIMIT)
    if done.returncode != 0:
        raise RuntimeError(f"load client failed: {done.stderr.strip()}")
    return json.loads(done.stdout)


def measure_stepdeck(db_settings, dashboards, messages, paced):
    # Room for every dashboard and the logins beside them under the server's connection cap.
    with stepdeck(db_settings, settings={"MAX_CONNECTIONS": str(dashboards + 1000)}) as site:
        logins = [argument for name in site.add_users(USERS) for argument in ("--login", f"{name}:{PASSWORD}")]
        return load_client(["--url", site.server.base_url, *logins, "--pid", str(site.pid),
                            "-n", str(dashboards), "-m", str(messages), "--paced", str(paced)])


def measure_node(dashboards, messages, paced):
    port = free_port()
    with peer_process(["node", "broadcaster.js", str(port)], lambda _: listens(port), cwd=REFERENCE) as node:
        return load_client(["--peer", f"ws://127.0.0.1:{port}/", "--pid", str(node.pid),
                            "-n", str(dashboards), "-m", str(messages), "--paced", str(paced)])


def measure(db_settings, sizes, paced):
    """sizes: (N, M) pairs; paced: deliveries per second of the paced phase."""
    rows = []
    for dashboards, messages in sizes:
        progress(f"fan-out, N = {dashboards}, M = {messages}: Stepdeck")
        ours = measure_stepdeck(db_settings, dashboards, messages, paced)
        progress(f"fan-out, N = {dashboards}, M = {messages}: Node ws")
        node = measure_node(dashboards, messages, paced)
        for name, figures in (("Stepdeck", ours), ("Node", node)):
            progress(f"  the load client used {figures['burst']['client_cpu_share']:.1f} cores in the burst "
                     f"against {name}")
        n = f"N = {dashboards}"
        rows += [
            row(f"Command 5 → 16, burst, deliveries/s, {n}", ours["burst"]["deliveries_per_s"],
                node["burst"]["deliveries_per_s"], "/s", 0),
            row(f"Server CPU per delivery, burst, {n}", ours["burst"]["server_cpu_us_per_delivery"],
                node["burst"]["server_cpu_us_per_delivery"], "µs"),
            row(f"Delay to the last dashboard, paced {paced:,}/s, median, {n}", ours["paced"]["median_ms"],
                node["paced"]["median_ms"], "ms", 2),
            row(f"Delay to the last dashboard, paced {paced:,}/s, p99, {n}", ours["paced"]["p99_ms"],
                node["paced"]["p99_ms"], "ms", 2),
            row(f"Server CPU per delivery, paced, {n}", ours["paced"]["server_cpu_us_per_delivery"],
                node["paced"]["server_cpu_us_per_delivery"], "µs"),
            row(f"Resident memory per idle dashboard, {n} (after the first tenth)", ours["kib_per_dashboard"],
                node["kib_per_dashboard"], "KiB"),
            row(f"Resident memory per idle dashboard, {n}, the first tenth included", ours["kib_per_dashboard_all"],
                node["kib_per_dashboard_all"], "KiB"),
            row(f"{dashboards} dashboards connecting (Node: without command 1 and presence)", ours["setup_s"],
                node["setup_s"], "s", 2),
        ]
    return rows


def measure_scale(db_settings, dashboards):
    """The scale run: dashboards open on one server, one broadcast reaching all of them."""
    progress(f"scale run, N = {dashboards}: Stepdeck")
    ours = measure_stepdeck(db_settings, dashboards, 1, dashboards)
    progress(f"scale run, N = {dashboards}: Node ws")
    node = measure_node(dashboards, 1, dashboards)
    n = f"N = {dashboards}"
    return [
        row(f"Scale run: one broadcast reaching all, {n}", 1e3 * ours["burst"]["elapsed_s"],
            1e3 * node["burst"]["elapsed_s"], "ms", 2),
        row(f"Scale run: resident memory per idle dashboard, {n} (after the first tenth)",
            ours["kib_per_dashboard"], node["kib_per_dashboard"], "KiB"),
        row(f"Scale run: resident memory, {n}", ours["rss_after_kib"] / 1024, node["rss_after_kib"] / 1024, "MiB"),
        row(f"Scale run: {dashboards} dashboards connecting (Node: without command 1 and presence)",
            ours["setup_s"], node["setup_s"], "s", 2),
    ]
