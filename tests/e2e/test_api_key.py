"""The API-key step in front of the group task start: keys are stored as digests, every accepted
use is counted and announced to the key's owner, even when the handler then refuses."""
import pytest
import requests

from harness import (ZERO_DB_TIME, Dashboard, create_role, create_session, create_user, log_user_ids,
                     master_role_id, new_token, parse_time, sha256_hex, system_log)

ROUTE = "/v1/grouptasks/start"


@pytest.fixture
def keyed(running, db):
    if requests.post(running.url(ROUTE), timeout=30).status_code == 404:
        pytest.skip("no route uses an API key yet")
    owner = create_user(db, "scripter", create_role(db, []))
    key = new_token()
    db.execute("INSERT INTO user_api_keys (id, token, user_id, name, usage_count, created_at, "
               "last_used) VALUES ('key-1', %s, %s, 'script', 4, NOW(3), %s)",
               sha256_hex(key), owner, ZERO_DB_TIME)
    return running, owner, key


def start(server, key):
    return requests.post(server.url(ROUTE), headers={"X-Api-Key": key}, timeout=30,
                         json={"category": "Alpha", "groupId": "g", "description": "d",
                               "globalInputs": []})


def test_accepted_key_is_counted_and_announced_even_when_refused_later(keyed, db):
    server, owner, key = keyed
    own = Dashboard.open(server, create_session(db, owner))
    other = Dashboard.open(server, create_session(db, create_user(db, "other", master_role_id(db))))
    own.sync(other)

    # The owner's role lacks the start permission: the handler refuses with 401 after the key
    # step has accepted, counted and announced the use.
    response = start(server, key)

    assert response.status_code == 401
    [(count, last_used)] = db.rows("SELECT usage_count, last_used FROM user_api_keys")
    assert count == 5
    body = own.next_cmd(32)
    assert list(body) == ["Id", "UsageCount", "LastUsed"]
    assert (body["Id"], body["UsageCount"]) == ("key-1", 5)
    # The column keeps milliseconds; the announcement carries the time itself.
    announced = parse_time(body["LastUsed"]).astimezone().replace(tzinfo=None)
    assert announced.replace(microsecond=announced.microsecond // 1000 * 1000) == last_used
    assert [m for m in other.sync()[0] if m["Cmd"] == 32] == []
    assert log_user_ids(system_log(server.folder), 25) == [owner]


@pytest.mark.parametrize("variant", ["35 characters", "unknown", "other letter case", "the stored digest"])
def test_refused_key_is_not_counted(keyed, db, variant):
    server, _, key = keyed
    sent = {"35 characters": key[:35], "unknown": new_token(), "other letter case": key.swapcase(),
            "the stored digest": sha256_hex(key)}[variant]

    response = start(server, sent)

    assert (response.status_code, response.text) == (401, "Unauthorized")
    assert db.rows("SELECT usage_count FROM user_api_keys") == [(4,)]
