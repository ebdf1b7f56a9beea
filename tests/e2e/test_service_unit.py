"""Running under systemd: the example unit passes systemd-analyze verify, and the server tells a
NOTIFY_SOCKET it is ready only once it listens and that it is stopping once a stop begins."""
import signal
import socket
import subprocess
import threading
from pathlib import Path

from harness import listening_port

UNIT = Path(__file__).resolve().parents[2] / "examples" / "systemd" / "stepdeck.service"


def test_example_unit_verifies_cleanly(tmp_path):
    # verify insists that ExecStart exists; only that line points at a program this host has.
    text = UNIT.read_text()
    assert "ExecStart=/usr/local/bin/stepdeck\n" in text
    unit = tmp_path / "stepdeck.service"
    unit.write_text(text.replace("ExecStart=/usr/local/bin/stepdeck", "ExecStart=/bin/true"))

    result = subprocess.run(["systemd-analyze", "verify", str(unit)], capture_output=True, text=True, timeout=60)

    # A directive verify does not understand is only a warning: any output counts as a failure.
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    for directive in ("Type=notify", "Restart=on-failure", "User=stepdeck", "ProtectSystem=strict",
                      "ReadWritePaths=/var/lib/stepdeck", "WorkingDirectory=/var/lib/stepdeck",
                      "NoNewPrivileges=yes", "PrivateTmp=yes"):
        assert f"\n{directive}\n" in text, directive


def test_ready_after_listening_and_stopping_when_the_stop_begins(server, tmp_path):
    path = tmp_path / "notify.sock"
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as notify:
        notify.bind(str(path))
        notify.settimeout(30)
        received = {}

        def receive_ready():
            received["ready"] = notify.recv(4096)
            # What the console held when the message came: the listening line must be there already.
            received["console"] = (server.output_folder / "run1.stderr").read_text()

        receiver = threading.Thread(target=receive_ready)
        receiver.start()
        running = server.start(environment={"NOTIFY_SOCKET": str(path)})
        receiver.join(30)
        assert received["ready"] == b"READY=1"
        assert listening_port(received["console"]) == running.port

        running.process.send_signal(signal.SIGTERM)
        assert notify.recv(4096) == b"STOPPING=1"
        assert running.process.wait(timeout=30) == 0
