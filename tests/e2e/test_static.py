"""The public folder served at the site root, cross-origin handling and the request body limit."""
import http.client
import socket

import pytest
import requests

SECRET = "not-for-the-public"


@pytest.fixture
def site(server, workdir):
    public = workdir / "public"
    (public / "docs").mkdir(parents=True)
    (public / "index.html").write_text("<h1>home</h1>")
    (public / "docs" / "index.html").write_text("<h1>docs</h1>")
    (public / "style.css").write_text("body { color: black; }")
    (workdir / "secret.txt").write_text(SECRET)
    return server.start()


def raw_get(site, target, method="GET"):
    """Sends the target exactly as written (clients would normalise "/../")."""
    connection = http.client.HTTPConnection("127.0.0.1", site.port, timeout=10)
    try:
        connection.putrequest(method, target, skip_host=False, skip_accept_encoding=True)
        connection.endheaders()
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


@pytest.mark.parametrize("path,body", [
    ("/", b"<h1>home</h1>"),
    ("/index.html", b"<h1>home</h1>"),
    ("/docs/", b"<h1>docs</h1>"),
    ("/docs", b"<h1>docs</h1>"),
    ("/style.css", b"body { color: black; }"),
])
def test_public_files_are_served(site, path, body):
    response = requests.get(site.url(path))

    assert response.status_code == 200
    assert response.content == body
    assert response.headers["Access-Control-Allow-Origin"] == "*"


@pytest.mark.parametrize("target", [
    "/missing.html",
    "/avatars/",             # a folder without index.html is never listed
    "/Index.html",           # file names on disk are exact
    "/../secret.txt",
    "/docs/../../secret.txt",
    "/%2e%2e/secret.txt",
    "/%2E%2E/secret.txt",
    "/docs/%2e%2e/%2e%2e/secret.txt",
    "/..%2fsecret.txt",
])
def test_missing_files_and_paths_leaving_the_folder_are_not_found(site, target):
    status, body = raw_get(site, target)

    assert status == 404
    assert SECRET.encode() not in body


def test_a_file_served_moments_ago_is_looked_up_again(site, workdir):
    public = workdir / "public"
    for _ in range(3):
        assert requests.get(site.url("/style.css")).content == b"body { color: black; }"
    (public / "new.css").write_text("p {}")
    (public / "new.css").rename(public / "style.css")
    assert requests.get(site.url("/style.css")).content == b"p {}"

    (public / "style.css").unlink()
    (public / "style.css").symlink_to(workdir / "secret.txt")
    status, body = raw_get(site, "/style.css")
    assert status == 404
    assert SECRET.encode() not in body


def test_head_gives_the_headers_without_the_body(site):
    response = requests.head(site.url("/docs/"))

    assert response.status_code == 200
    assert response.content == b""
    assert response.headers["Content-Length"] == str(len("<h1>docs</h1>"))
    assert response.headers["Content-Type"].startswith("text/html")


def test_cross_origin_preflight_is_allowed_for_any_origin(site):
    response = requests.options(site.url("/v1/user/auth/login"), headers={
        "Origin": "https://dashboard.example",
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "X-Authorization, Content-Type",
    })

    assert response.status_code in (200, 204)
    headers = response.headers
    assert headers["Access-Control-Allow-Origin"] == "*"
    assert set(headers["Access-Control-Allow-Methods"].replace(" ", "").split(",")) == {
        "GET", "POST", "HEAD", "PUT", "DELETE", "PATCH"}
    allowed = {h.strip().lower() for h in headers["Access-Control-Allow-Headers"].split(",")}
    assert {"x-authorization", "content-type"} <= allowed
    assert "Access-Control-Allow-Credentials" not in headers
    assert "Access-Control-Max-Age" not in headers


LIMIT = 4 * 1024 * 1024


def post_body(site, size):
    """POSTs size bytes and returns (status, body); the server may stop reading after refusing."""
    connection = http.client.HTTPConnection("127.0.0.1", site.port, timeout=30)
    try:
        connection.putrequest("POST", "/")
        connection.putheader("Content-Type", "application/octet-stream")
        connection.putheader("Content-Length", str(size))
        connection.endheaders()
        chunk = b"x" * 65536
        try:
            for offset in range(0, size, len(chunk)):
                connection.send(chunk[:size - offset])
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            pass
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def test_body_over_4_mib_is_refused_with_413(site):
    status, body = post_body(site, 5 * 1000 * 1000)
    assert (status, body) == (413, b"Request Entity Too Large")

    status, _ = post_body(site, LIMIT + 1)
    assert status == 413


def test_body_of_exactly_4_mib_is_accepted(site):
    status, _ = post_body(site, LIMIT)
    assert status != 413
