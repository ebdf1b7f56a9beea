"""Compressed frames for dashboards that offer permessage-deflate: large messages go compressed,
each on its own, small ones plain; a dashboard that offers nothing gets plain frames as before."""
import base64
import json
import os
import socket
import zlib

from commands import Sent
from harness import Dashboard, create_session, create_user, master_role_id

SYNC_FLUSH_END = b"\x00\x00\xff\xff"
SMALLEST_COMPRESSED = 1024


class RawDashboard:
    """A dashboard connection that offers the given extensions and reads frames itself."""

    def __init__(self, server, token, extensions):
        self.sock = socket.create_connection(("127.0.0.1", server.port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /ws?auth={token} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n"
                           f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           f"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Extensions: {extensions}\r\n\r\n").encode())
        self.buffer = bytearray()
        while b"\r\n\r\n" not in self.buffer:
            self._receive()
        head, _, rest = bytes(self.buffer).partition(b"\r\n\r\n")
        self.buffer = bytearray(rest)
        lines = head.decode().split("\r\n")
        assert lines[0].startswith("HTTP/1.1 101"), lines[0]
        self.headers = {name.lower(): value.strip() for name, _, value in (line.partition(":") for line in lines[1:])}

    def _receive(self):
        chunk = self.sock.recv(1 << 20)
        assert chunk, "the server closed the connection"
        self.buffer += chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self._receive()
        taken = bytes(self.buffer[:count])
        del self.buffer[:count]
        return taken

    def frame(self):
        """(compressed, payload as sent) of the next text frame."""
        first, second = self._take(2)
        length = second & 0x7F
        if length >= 126:
            length = int.from_bytes(self._take(2 if length == 126 else 8), "big")
        payload = self._take(length)
        assert first & 0x0F == 1 and first & 0x80, hex(first)  # one whole text frame
        return bool(first & 0x40), payload

    def message(self):
        """(compressed, payload size on the wire, message) of the next text frame."""
        compressed, payload = self.frame()
        text = zlib.decompressobj(-15).decompress(payload + SYNC_FLUSH_END) if compressed else payload
        return compressed, len(payload), json.loads(text)

    def close(self):
        self.sock.close()


def new_session(db, name):
    return create_session(db, create_user(db, name, master_role_id(db)))


def make_initial_state_large(db, count=40):
    # Every user is listed in command 1, so enough of them take it past the compression threshold.
    for i in range(count):
        create_user(db, f"listed-user-{i:02}", master_role_id(db))


def test_offered_deflate_compresses_large_messages_each_on_its_own_and_small_ones_not(running, db):
    make_initial_state_large(db)
    client = RawDashboard(running, new_session(db, "zed"), "permessage-deflate; client_max_window_bits")
    try:
        extension = client.headers.get("sec-websocket-extensions", "")
        assert extension.startswith("permessage-deflate"), client.headers
        assert "server_no_context_takeover" in extension
        compressed, wire_size, init = client.message()
        assert init["Cmd"] == Sent.INIT_USER_SOCKET_CONNECTION
        assert compressed and wire_size < len(json.dumps(init)) / 2
        plain = Dashboard.open(running, new_session(db, "yan"))
        # The second dashboard's arrival is a small broadcast: it goes plain.
        compressed, wire_size, update = client.message()
        assert update["Cmd"] == Sent.UPDATE_CONNECTED_USERS, update
        assert not compressed and wire_size < SMALLEST_COMPRESSED
        assert plain.init["User"]["Id"] != init["Body"]["User"]["Id"]
    finally:
        client.close()


def test_a_smaller_server_window_or_no_offer_gets_plain_frames(running, db):
    make_initial_state_large(db)
    for offer in ["permessage-deflate; server_max_window_bits=10", "x-unknown-extension"]:
        client = RawDashboard(running, new_session(db, f"u{len(offer)}"), offer)
        try:
            compressed, _, init = client.message()
            assert init["Cmd"] == Sent.INIT_USER_SOCKET_CONNECTION, offer
            assert not compressed, offer
        finally:
            client.close()
