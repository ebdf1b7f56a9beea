"""POST /v1/equipment/scanned: the lookup of a scanned equipment's part in the inventory service
(a small service on loopback here), its single token header, and the answers when the equipment
is unknown or the service cannot be reached."""
import concurrent.futures
import http.server
import itertools
import json
import socket
import threading
import time
import urllib.parse

import pytest
import requests

from harness import MASTER_PASSWORD, free_port, login

TOKEN = "0123456789abcdef0123456789abcdef01234567"


def part_of(path):
    """The part id that a request path asks for: one escaped segment after /api/part/."""
    prefix, _, rest = path.partition("/api/part/")
    segment, slash, tail = rest.partition("/")
    if prefix or not slash or tail:
        return None
    return urllib.parse.unquote(segment)


class Inventory:
    """An inventory service that records every request and answers a part by its id."""

    def __init__(self, parts):
        received = self.received = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                received.append((self.path, self.headers.get_all("Authorization") or []))
                name = parts.get(part_of(self.path))
                body = json.dumps({"pk": 1, "name": name}).encode() if name else b"not found"
                self.send_response(200 if name else 404)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def inventory():
    service = Inventory({"77": "Torque wrench <3/8>", "a b/../c": "Odd"})
    yield service
    service.close()


def start_with_inventory(server, url):
    return server.start(settings={"INVENTORY_URL": url, "INVENTORY_TOKEN": TOKEN})


def scanned(server, body):
    return requests.post(server.url("/v1/equipment/scanned"), json=body, timeout=30)


def add_equipment(db, equipment_id, part_item_id):
    db.execute("INSERT INTO equipment (id, part_item_id, name, created_at, updated_at) "
               "VALUES (%s, %s, 'item', NOW(3), NOW(3))", equipment_id, part_item_id)


def test_known_equipment_is_looked_up_with_one_token_header(server, db, inventory):
    running = start_with_inventory(server, inventory.url)
    add_equipment(db, "eq-1", "77")

    response = scanned(running, {"id": "eq-1"})

    assert response.status_code == 200
    assert response.headers["Content-Type"].startswith("application/json")
    assert response.json() == {"Name": "Torque wrench <3/8>"}
    assert inventory.received == [("/api/part/77/", ["Token " + TOKEN])]
    assert TOKEN not in running.stdout() + running.stderr()


def test_part_item_id_stays_one_path_segment(server, db, inventory):
    running = start_with_inventory(server, inventory.url)
    add_equipment(db, "eq-odd", "a b/../c")

    response = scanned(running, {"id": "eq-odd"})

    assert [part_of(path) for path, _ in inventory.received] == ["a b/../c"]
    assert response.json() == {"Name": "Odd"}


def test_unknown_equipment_asks_nothing(server, db, inventory):
    running = start_with_inventory(server, inventory.url)
    add_equipment(db, "eq-1", "77")

    response = scanned(running, {"id": "eq-2"})

    assert (response.status_code, response.text) == (200, "OK")
    assert inventory.received == []


@pytest.mark.parametrize("body", [{}, {"id": ""}, {"other": "eq-1"}])
def test_missing_id_is_refused_with_the_validation_errors(server, db, inventory, body):
    running = start_with_inventory(server, inventory.url)
    add_equipment(db, "eq-1", "77")

    response = scanned(running, body)

    assert response.status_code == 400
    [error] = response.json()
    assert (error["Tag"], error["Value"]) == ("required", "")
    assert inventory.received == []


def test_part_unknown_to_the_inventory_answers_ok(server, db, inventory):
    running = start_with_inventory(server, inventory.url)
    add_equipment(db, "eq-1", "404")

    response = scanned(running, {"id": "eq-1"})

    assert (response.status_code, response.text) == (200, "OK")
    assert [path for path, _ in inventory.received] == ["/api/part/404/"]


def test_unreachable_inventory_answers_ok(server, db):
    running = start_with_inventory(server, f"http://127.0.0.1:{free_port()}")
    add_equipment(db, "eq-1", "77")

    response = scanned(running, {"id": "eq-1"})

    assert (response.status_code, response.text) == (200, "OK")
    assert running.messages("error")
    assert TOKEN not in running.stdout() + running.stderr()


class HungInventory:
    """A service that accepts every connection and never answers, until closed."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.accepted.append(self.listener.accept()[0])
            except OSError:
                return

    def close(self):
        self.listener.close()
        for connection in self.accepted:
            connection.close()


def test_a_hung_inventory_holds_only_a_few_handler_threads(server, db):
    hung = HungInventory()
    try:
        running = start_with_inventory(server, hung.url)
        add_equipment(db, "eq-1", "77")
        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            lookups = [pool.submit(scanned, running, {"id": "eq-1"}) for _ in range(16)]
            # The lookups beyond the few allowed at once are refused without waiting.
            first_done = itertools.islice(concurrent.futures.as_completed(lookups, timeout=5), 12)
            refused = [lookup.result() for lookup in first_done]
            assert {response.status_code for response in refused} == {503}

            started = time.monotonic()
            assert login(running, "admin", MASTER_PASSWORD).status_code == 200
            assert time.monotonic() - started < 1

            hung.close()  # the held lookups end with a transport error and answer OK
            answers = sorted(lookup.result(timeout=15).status_code for lookup in lookups)
        assert answers == [200] * 4 + [503] * 12
    finally:
        hung.close()
