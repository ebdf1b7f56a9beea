"""MAX_CONNECTIONS: connections beyond the cap are answered 503 while the open ones go on."""
import http.client
import socket

from harness import wait_until


def kept_open(port: int) -> http.client.HTTPConnection:
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", "/missing.txt")
    response = connection.getresponse()
    response.read()
    assert response.status == 404
    return connection


def answer_to(port: int, request: bytes) -> bytes:
    with socket.create_connection(("127.0.0.1", port), timeout=10) as client:
        client.sendall(request)
        received = b""
        while chunk := client.recv(4096):
            received += chunk
        return received


UPGRADE = (b"GET /ws?auth=x HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")


def test_connections_beyond_the_cap_get_503_while_open_ones_still_work(server):
    started = server.start(settings={"MAX_CONNECTIONS": "5"})
    open_ones = [kept_open(started.port) for _ in range(5)]

    refused = answer_to(started.port, b"GET /missing.txt HTTP/1.1\r\nHost: x\r\n\r\n")
    assert refused.startswith(b"HTTP/1.1 503 Service Unavailable\r\n")
    assert refused.endswith(b"\r\n\r\nService Unavailable")
    assert answer_to(started.port, UPGRADE).startswith(b"HTTP/1.1 503 ")

    for connection in open_ones:
        connection.request("GET", "/missing.txt")
        response = connection.getresponse()
        response.read()
        assert response.status == 404

    # A closed connection gives its place back.
    open_ones.pop().close()
    wait_until(lambda: answer_to(started.port, b"GET /missing.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
               .startswith(b"HTTP/1.1 404 "), what="a place under the cap")
    for connection in open_ones:
        connection.close()
