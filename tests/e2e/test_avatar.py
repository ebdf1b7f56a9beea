"""Avatar uploads: stored under a new name, served without authentication, announced to every
dashboard; refused uploads change nothing."""
import concurrent.futures
import http.client
import os
import socket
import uuid

import pytest
import requests

from commands import Sent
from harness import (UUID4, Dashboard, cmds, create_session, create_user, log_user_ids, master_role_id,
                     system_log, user_dashboard)

PICTURE = b"\x89PNG\r\n\x1a\n" + os.urandom(2048)


def multipart(parts):
    """A multipart/form-data body of (field name, file name, content type or None, bytes) parts."""
    boundary = "e2e-" + uuid.uuid4().hex
    chunks = []
    for name, filename, content_type, data in parts:
        head = f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; filename="{filename}"\r\n'
        if content_type:
            head += f"Content-Type: {content_type}\r\n"
        chunks += [head.encode(), b"\r\n", data, b"\r\n"]
    chunks.append(f"--{boundary}--\r\n".encode())
    return f"multipart/form-data; boundary={boundary}", b"".join(chunks)


def post_avatar(server, token, content_type, body):
    """POSTs to the avatar route and returns (status, body text); the server may answer before it
    has read a large body."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.putrequest("POST", "/v1/user/avatar")
        if token:
            connection.putheader("X-Authorization", token)
        connection.putheader("Content-Type", content_type)
        connection.putheader("Content-Length", str(len(body)))
        connection.endheaders()
        try:
            for offset in range(0, len(body), 65536):
                connection.send(body[offset:offset + 65536])
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            pass
        response = connection.getresponse()
        return response.status, response.read().decode(errors="replace")
    finally:
        connection.close()


def upload(server, token, part_type, data=PICTURE):
    return post_avatar(server, token, *multipart([("file", "picture", part_type, data)]))


@pytest.fixture
def users(running, db):
    """(server, uploader's token, the uploader's dashboard, another user's dashboard)."""
    master = master_role_id(db)
    uploader = create_session(db, create_user(db, "painter", master))
    watcher = user_dashboard(running, db, "viewer", master)
    painter = Dashboard.open(running, uploader)
    painter.sync(watcher)
    return running, uploader, painter, watcher


def avatars(server):
    return sorted(path.name for path in (server.folder / "public" / "avatars").iterdir())


def stored_avatar(db, token_user):
    return db.rows("SELECT avatar FROM users WHERE id = %s", token_user)[0][0]


@pytest.mark.parametrize("part_type, extension", [("image/png", ".png"), ("image/jpeg", ".jpeg"),
                                                  ("image/jpg", ".jpg"), ("image/gif", ".gif")])
def test_upload_is_stored_served_and_announced(users, db, part_type, extension):
    server, token, painter, watcher = users

    assert upload(server, token, part_type) == (200, "")

    name = stored_avatar(db, painter.user_id)
    assert name.endswith(extension) and UUID4.fullmatch(name[:-len(extension)])
    assert avatars(server) == [name]
    assert (server.folder / "public" / "avatars" / name).read_bytes() == PICTURE
    served = requests.get(server.url(f"/avatars/{name}"), timeout=30)
    assert (served.status_code, served.content) == (200, PICTURE)
    for dashboard in (painter, watcher):
        [announced] = dashboard.sync()[0]
        assert announced == {"Cmd": Sent.UPDATE_ALL_USERS_USER_AVATAR,
                             "Body": {"UserId": painter.user_id, "Avatar": name}}
        assert list(announced["Body"]) == ["UserId", "Avatar"]
    assert log_user_ids(system_log(server.folder), 21) == [painter.user_id]


def test_second_upload_replaces_the_first_file(users, db):
    server, token, painter, _ = users
    assert upload(server, token, "image/png")[0] == 200
    first = stored_avatar(db, painter.user_id)

    assert upload(server, token, "image/jpeg", b"second picture")[0] == 200

    second = stored_avatar(db, painter.user_id)
    assert second != first and second.endswith(".jpeg")
    assert avatars(server) == [second]
    assert requests.get(server.url(f"/avatars/{first}"), timeout=30).status_code == 404


def test_concurrent_uploads_of_one_user_leave_one_file(users, db):
    server, token, painter, watcher = users
    count = 32
    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        answers = list(pool.map(lambda _: upload(server, token, "image/png")[0], range(count)))

    assert answers == [200] * count
    assert avatars(server) == [stored_avatar(db, painter.user_id)]
    # Each upload was announced, and the last one names the picture that stayed.
    announced = cmds(watcher.sync()[0], Sent.UPDATE_ALL_USERS_USER_AVATAR)
    assert len(announced) == count and announced[-1]["Avatar"] == stored_avatar(db, painter.user_id)


REFUSED = {
    "webp": (lambda: multipart([("file", "p.webp", "image/webp", PICTURE)]), 422,
             "Unprocessable Entity"),
    "part without content type": (lambda: multipart([("file", "p.png", None, PICTURE)]), 422,
                                  "Unprocessable Entity"),
    "other field name": (lambda: multipart([("picture", "p.png", "image/png", PICTURE)]), 400,
                         "Bad Request"),
    "not multipart": (lambda: ("application/json", b'{"file": "p.png"}'), 400, "Bad Request"),
    "5 MiB": (lambda: multipart([("file", "p.png", "image/png", b"\0" * 5242880)]), 413,
              "Request Entity Too Large"),
}


@pytest.mark.parametrize("case", REFUSED.values(), ids=REFUSED.keys())
def test_refused_upload_changes_nothing(users, db, case):
    server, token, painter, watcher = users
    make_body, status, text = case

    assert post_avatar(server, token, *make_body()) == (status, text)

    assert stored_avatar(db, painter.user_id) == ""
    assert avatars(server) == []
    assert painter.sync(watcher) == [[], []]
    assert log_user_ids(system_log(server.folder), 21) == []


def test_upload_needs_a_session(users, db):
    server, _, painter, _ = users
    assert upload(server, None, "image/png") == (401, "Unauthorized")
    assert avatars(server) == []


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into read-only folders")
def test_failed_write_keeps_the_previous_avatar(users, db):
    server, token, painter, watcher = users
    assert upload(server, token, "image/png")[0] == 200
    first = stored_avatar(db, painter.user_id)
    painter.sync(watcher)
    folder = server.folder / "public" / "avatars"
    folder.chmod(0o555)
    try:
        status, _ = upload(server, token, "image/gif")
    finally:
        folder.chmod(0o755)

    assert status == 500
    assert stored_avatar(db, painter.user_id) == first
    assert avatars(server) == [first]
    assert painter.sync(watcher) == [[], []]
