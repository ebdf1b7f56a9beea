"""Public files sent in pieces from the file: memory, stalled readers, ranges and unchanged files."""
import email.utils
import os
import socket
import time

import pytest
import requests

LARGE = 64 * 1024 * 1024


@pytest.fixture
def site(server, workdir):
    public = workdir / "public"
    public.mkdir()
    with open(public / "large.bin", "wb") as large:
        large.truncate(LARGE)
        large.seek(LARGE - 4)
        large.write(b"tail")
    (public / "ten.txt").write_bytes(b"0123456789")
    (public / "empty.txt").write_bytes(b"")
    return server.start()


def resident_bytes(pid: int) -> int:
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS line")


def dropped_download(port: int) -> None:
    with socket.create_connection(("127.0.0.1", port), timeout=10) as client:
        client.sendall(b"GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        received = 0
        while received < 1024 * 1024:
            received += len(client.recv(65536))


TCP_ESTABLISHED = "01"
WRITE_LIMIT = 30  # seconds a response write may go without progress


def server_side_state(server_port: int, client_port: int) -> str | None:
    """The TCP state (hex, as /proc/net/tcp writes it) of the server's end of a loopback
    connection; None once that socket is gone."""
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            local, remote, state = row.split()[1:4]
            if local.endswith(f":{server_port:04X}") and remote.endswith(f":{client_port:04X}"):
                return state
    return None


def drain(client: socket.socket) -> int:
    """Reads until the end or a reset and returns the bytes read."""
    received = 0
    try:
        while chunk := client.recv(1 << 20):
            received += len(chunk)
    except ConnectionResetError:
        pass
    return received


def test_a_client_that_reads_nothing_is_dropped_after_the_write_limit(site):
    requests.get(site.url("/ten.txt"))
    before = resident_bytes(site.process.pid)

    with socket.socket() as client:
        # A small receive window makes the server's write stall at once.
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
        client.settimeout(10)
        client.connect(("127.0.0.1", site.port))
        client_port = client.getsockname()[1]
        client.sendall(b"GET /large.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        asked = time.monotonic()

        time.sleep(2)
        assert server_side_state(site.port, client_port) == TCP_ESTABLISHED
        stalled = resident_bytes(site.process.pid)
        deadline = asked + WRITE_LIMIT + 15
        while server_side_state(site.port, client_port) == TCP_ESTABLISHED:
            assert time.monotonic() < deadline, "the server kept a client that reads nothing"
            time.sleep(0.2)
        dropped_after = time.monotonic() - asked

        received = drain(client)
    after = resident_bytes(site.process.pid)
    print(f"dropped after {dropped_after:.1f} s with {received} bytes sent; VmRSS before "
          f"{before / 2**20:.1f} MiB, stalled {stalled / 2**20:.1f} MiB, after {after / 2**20:.1f} MiB")
    assert dropped_after > WRITE_LIMIT - 2
    # What reached the client is what the socket buffers held: the rest was never read.
    assert 0 < received < LARGE // 4
    assert stalled - before < 16 * 1024 * 1024
    assert after - before < 16 * 1024 * 1024
    assert requests.get(site.url("/ten.txt"), timeout=10).content == b"0123456789"


def test_downloads_that_stop_early_and_heads_leave_memory_as_it_was(site):
    requests.get(site.url("/ten.txt"))  # the first answer sets up what every later one reuses
    before = resident_bytes(site.process.pid)

    for _ in range(20):
        dropped_download(site.port)
    for _ in range(16):
        head = requests.head(site.url("/large.bin"), timeout=10)
        assert head.status_code == 200
        assert head.headers["Content-Length"] == str(LARGE)
    time.sleep(0.5)

    after = resident_bytes(site.process.pid)
    print(f"VmRSS before {before / 2**20:.1f} MiB, after {after / 2**20:.1f} MiB")
    assert after - before < 64 * 1024 * 1024


def test_a_whole_large_download_arrives(site):
    response = requests.get(site.url("/large.bin"), timeout=30)

    assert len(response.content) == LARGE
    assert response.content[-4:] == b"tail"
    assert response.headers["Accept-Ranges"] == "bytes"


def test_an_empty_file_and_the_next_answer_on_its_connection_arrive(site):
    with requests.Session() as session:
        for path, body in [("/empty.txt", b""), ("/empty.txt", b""), ("/ten.txt", b"0123456789")]:
            response = session.get(site.url(path), timeout=5)
            assert (response.status_code, response.content) == (200, body)


@pytest.mark.parametrize("header,status,content_range,body", [
    ("bytes=2-4", 206, "bytes 2-4/10", b"234"),
    ("bytes=-3", 206, "bytes 7-9/10", b"789"),
    ("bytes=7-", 206, "bytes 7-9/10", b"789"),
    ("bytes=10-", 416, "bytes */10", b""),
    ("bytes=0-1,5-6", 200, None, b"0123456789"),
])
def test_a_single_range_is_answered_with_its_part(site, header, status, content_range, body):
    response = requests.get(site.url("/ten.txt"), headers={"Range": header})

    assert response.status_code == status
    assert response.headers.get("Content-Range") == content_range
    assert response.content == body


def test_an_unchanged_file_is_answered_304_without_a_body(site, workdir):
    first = requests.get(site.url("/ten.txt"))
    modified = first.headers["Last-Modified"]
    assert email.utils.parsedate_to_datetime(modified).timestamp() == int(
        os.stat(workdir / "public" / "ten.txt").st_mtime)

    unchanged = requests.get(site.url("/ten.txt"), headers={"If-Modified-Since": modified})
    assert unchanged.status_code == 304
    assert unchanged.content == b""

    older = email.utils.formatdate(os.stat(workdir / "public" / "ten.txt").st_mtime - 60, usegmt=True)
    changed = requests.get(site.url("/ten.txt"), headers={"If-Modified-Since": older})
    assert changed.status_code == 200
    assert changed.content == b"0123456789"
