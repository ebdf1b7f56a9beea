"""Failed logins: one username is locked out for one address after too many failures, while
other addresses and other usernames go on as before."""
import base64
import http.client
import json

import pytest

from harness import MASTER_PASSWORD

WRONG = "wrong-Password-7"


def login_from(server, source: str, username: str, password: str) -> http.client.HTTPResponse:
    """A login sent from this loopback address (every 127.x.y.z is this machine's)."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30,
                                            source_address=(source, 0))
    body = {"Username": username, "Password": base64.b64encode(password.encode()).decode()}
    connection.request("POST", "/v1/user/auth/login", body=json.dumps(body),
                       headers={"Content-Type": "application/json"})
    response = connection.getresponse()
    response.read()
    connection.close()
    return response


def test_the_eleventh_failure_is_refused_even_with_the_right_password_from_that_address_only(running):
    statuses = [login_from(running, "127.0.0.1", "admin", WRONG).status for _ in range(10)]
    assert statuses == [400] * 10

    assert login_from(running, "127.0.0.1", "admin", WRONG).status == 429
    locked = login_from(running, "127.0.0.1", "ADMIN", MASTER_PASSWORD)
    assert locked.status == 429
    assert 0 < int(locked.getheader("Retry-After")) <= 15 * 60
    assert login_from(running, "127.0.0.2", "admin", MASTER_PASSWORD).status == 200
    assert login_from(running, "127.0.0.1", "nobody", WRONG).status == 400

    [warning] = [m for m in running.messages("warn") if "locked" in m]
    assert "admin" in warning and "127.0.0.1" in warning
    output = running.stdout() + running.stderr()
    assert WRONG not in output and MASTER_PASSWORD not in output


def test_a_limit_of_zero_never_locks(server):
    running = server.start(settings={"LOGIN_FAILURE_LIMIT": "0"})
    assert {login_from(running, "127.0.0.1", "admin", WRONG).status for _ in range(12)} == {400}
    assert login_from(running, "127.0.0.1", "admin", MASTER_PASSWORD).status == 200


@pytest.mark.parametrize("setting,value", [("LOGIN_FAILURE_LIMIT", "-1"), ("LOGIN_FAILURE_LIMIT", "ten"),
                                           ("MARIADB_TIMEOUT_SECONDS", "0"),
                                           ("MARIADB_TIMEOUT_SECONDS", "3s")])
def test_a_bad_limit_ends_start_up_naming_the_setting(server, setting, value):
    exited = server.run(settings={setting: value})
    assert exited.returncode == 1
    assert setting in exited.stderr()
