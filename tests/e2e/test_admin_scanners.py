"""Scanner devices over HTTP (registration, scan results, self-removal) and taking scanners into
use from the dashboard, and releasing them."""
import pytest
import requests

from commands import Received, Sent
from harness import (NO_PERMISSIONS, SCANNER_KEYS, SESSION_TOKEN, UUID4, ZERO_DB_TIME, ZERO_TIME,
                     Dashboard, cmds, create_role, create_session, log_data, parse_time,
                     register_scanner, scan, sha256_hex, system_log, user_dashboard)


@pytest.fixture
def dashboards(running, db):
    """Dashboards of two users who may use scanners."""
    a, b = (user_dashboard(running, db, name) for name in ("anna", "ben"))
    a.sync(b)
    return a, b


def used_by(device, user_id):
    body = {"ScannerId": device["Id"], "UsedByUserId": user_id}
    return {"Cmd": Sent.UPDATE_SCANNER_USED_BY, "Body": body}


def registered(server, name="Front door"):
    response = register_scanner(server, name)
    assert response.status_code == 200, response.text
    return response.json()


@pytest.mark.parametrize("name, status", [("ab", 400), ("abc", 200), ("x" * 16, 200), ("x" * 17, 400),
                                          ("", 400), ("äö", 400), ("ä" * 16, 200)])
def test_scanner_name_rules(running, db, name, status):
    # The limits count characters, not bytes.
    response = register_scanner(running, name)
    assert response.status_code == status, response.text
    assert db.rows("SELECT COUNT(*) FROM scanners") == [(1 if status == 200 else 0,)]


def test_registration_answers_the_token_and_announces_the_scanner_without_it(running, db, dashboards, workdir):
    a, b = dashboards

    first = registered(running)
    second = registered(running)

    assert list(first) == ["Id", "Session"]
    assert UUID4.fullmatch(first["Id"]) and SESSION_TOKEN.fullmatch(first["Session"])
    assert first["Id"] != second["Id"] and first["Session"] != second["Session"]
    announced_a, announced_b = a.sync(b)
    assert announced_a == announced_b and [m["Cmd"] for m in announced_a] == [Sent.NEW_SCANNER] * 2
    record = announced_a[0]["Body"]
    assert list(record) == SCANNER_KEYS
    assert {k: record[k] for k in ("Id", "Session", "Name", "UsedByUserId", "UserAgent", "LastUsed")} == \
        {"Id": first["Id"], "Session": "", "Name": "Front door", "UsedByUserId": "",
         "UserAgent": "scanner-agent", "LastUsed": ZERO_TIME}
    assert parse_time(record["RegisteredAt"])
    # The row holds the token's digest, never the token.
    assert sorted(db.rows("SELECT id, session FROM scanners")) == \
        sorted([(first["Id"], sha256_hex(first["Session"])), (second["Id"], sha256_hex(second["Session"]))])
    assert log_data(system_log(workdir), 14) == [{"scannerId": s["Id"], "scannerName": "Front door"}
                                                 for s in (first, second)]


def test_scan_result_reaches_only_the_scanners_user(running, db, dashboards, workdir):
    a, b = dashboards
    a_other_tab = Dashboard.open(running, create_session(db, a.user_id))
    device = registered(running)
    a.sync(b, a_other_tab)

    # Nobody uses it: the time is announced, the result reaches nobody.
    assert (scan(running, device["Session"], "free-1").status_code, scan(running, device["Session"], "").status_code) \
        == (200, 400)
    for messages in a.sync(b, a_other_tab):
        assert cmds(messages, Sent.SCAN_RESULT) == []
        assert len(cmds(messages, Sent.UPDATE_SCANNER_LAST_USED)) == 1
    [(last_used,)] = db.rows("SELECT last_used FROM scanners")
    assert str(last_used) != ZERO_DB_TIME

    a.send(Received.SCANNERS_USE_SCANNERS, {"ScannerId": device["Id"]})
    a.sync(b, a_other_tab)
    response = scan(running, device["Session"], "code-42")
    assert (response.status_code, response.text) == (200, "OK")

    mine, theirs, my_other_tab = a.sync(b, a_other_tab)
    assert cmds(mine, Sent.SCAN_RESULT) == cmds(my_other_tab, Sent.SCAN_RESULT) == ["code-42"]
    assert cmds(theirs, Sent.SCAN_RESULT) == []
    for messages in (mine, theirs, my_other_tab):
        [last] = cmds(messages, Sent.UPDATE_SCANNER_LAST_USED)
        assert list(last) == ["ScannerId", "LastUsed"] and last["ScannerId"] == device["Id"]
    assert [d["scanResult"] for d in log_data(system_log(workdir), 15)] == ["free-1", "code-42"]


def test_scan_result_over_64_kib_is_refused_and_not_logged(running, db, dashboards, workdir):
    a, b = dashboards
    device = registered(running)
    a.send(Received.SCANNERS_USE_SCANNERS, {"ScannerId": device["Id"]})
    a.sync(b)
    largest = "c" * (64 * 1024)

    refused = scan(running, device["Session"], largest + "d")
    assert (refused.status_code, refused.text) == (413, "Request Entity Too Large")
    [(last_used,)] = db.rows("SELECT last_used FROM scanners")
    assert str(last_used).startswith(ZERO_DB_TIME)
    assert a.sync(b) == [[], []]

    assert scan(running, device["Session"], largest).status_code == 200
    assert cmds(a.sync(b)[0], Sent.SCAN_RESULT) == [largest]
    assert [d["scanResult"] for d in log_data(system_log(workdir), 15)] == [largest]


def test_scanner_removes_itself_and_its_token_then_answers_401(running, db, dashboards, workdir):
    a, b = dashboards
    device, other = registered(running), registered(running, "Back door")
    a.sync(b)

    response = requests.delete(running.url("/v1/scanner/"), headers={"X-Authorization": device["Session"]},
                               timeout=30)

    assert (response.status_code, response.text) == (200, "OK")
    assert a.sync(b) == [[{"Cmd": Sent.DELETE_SCANNER, "Body": {"Id": device["Id"]}}]] * 2
    assert db.rows("SELECT id FROM scanners") == [(other["Id"],)]
    assert log_data(system_log(workdir), 16) == [{"scannerId": device["Id"]}]
    assert scan(running, device["Session"], "late").status_code == 401
    assert requests.delete(running.url("/v1/scanner/"), headers={"X-Authorization": device["Session"]},
                           timeout=30).status_code == 401
    # A user's session token does not pass for a scanner's.
    assert scan(running, create_session(db, a.user_id), "x").status_code == 401


def test_taking_over_and_releasing_a_scanner(running, db, dashboards, workdir):
    a, b = dashboards
    device = registered(running)
    a.sync(b)

    # Each take-over is awaited on its own connection: two dashboards' commands have no order.
    for taker, other in ((a, b), (b, a)):
        taker.send(Received.SCANNERS_USE_SCANNERS, {"ScannerId": device["Id"]})
        assert taker.sync(other) == [[used_by(device, taker.user_id)]] * 2
    assert db.rows("SELECT used_by_user_id FROM scanners") == [(b.user_id,)]
    scan(running, device["Session"], "for-ben")
    mine, theirs = a.sync(b)
    assert (cmds(mine, Sent.SCAN_RESULT), cmds(theirs, Sent.SCAN_RESULT)) == ([], ["for-ben"])

    # Anyone with the permission may release it, twice too.
    for _ in range(2):
        a.send(Received.SCANNERS_DISCONNECT_SCANNER, {"ScannerId": device["Id"]})
        assert a.sync(b) == [[used_by(device, "")]] * 2
    assert db.rows("SELECT used_by_user_id FROM scanners") == [("",)]
    scan(running, device["Session"], "for-nobody")
    assert [cmds(messages, Sent.SCAN_RESULT) for messages in a.sync(b)] == [[], []]
    entries = system_log(workdir)
    assert log_data(entries, 10) == [{"scannerId": device["Id"], "userId": u} for u in (a.user_id, b.user_id)]
    assert log_data(entries, 11) == [{"scannerId": device["Id"]}] * 2


def test_scanner_use_needs_its_permission(running, db, dashboards):
    a, _ = dashboards
    device = registered(running)
    plain = user_dashboard(running, db, "plain", create_role(db, []))
    a.sync(plain)
    a.send(Received.SCANNERS_USE_SCANNERS, {"ScannerId": device["Id"]})
    a.sync(plain)

    for cmd in (Received.SCANNERS_USE_SCANNERS, Received.SCANNERS_DISCONNECT_SCANNER):
        plain.send(cmd, {"ScannerId": device["Id"]})
        assert plain.sync(a) == [[NO_PERMISSIONS], []]
    assert db.rows("SELECT used_by_user_id FROM scanners") == [(a.user_id,)]
