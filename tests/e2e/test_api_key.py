"""The API-key step in front of the group task start: keys are stored as digests, every accepted
use is counted and announced to the key's owner, even when the handler then refuses."""
import pytest
import requests

from commands import Sent
from harness import (Dashboard, cmds, create_role, create_session, create_user, insert_api_key,
                     log_user_ids, new_token, parse_time, sha256_hex, system_log, user_dashboard)

ROUTE = "/v1/grouptasks/start"


@pytest.fixture
def keyed(running, db):
    if requests.post(running.url(ROUTE), timeout=30).status_code == 404:
        pytest.skip("no route uses an API key yet")
    owner = create_user(db, "scripter", create_role(db, []))
    return running, owner, insert_api_key(db, owner, usage_count=4)


def start(server, key):
    return requests.post(server.url(ROUTE), headers={"X-Api-Key": key}, timeout=30,
                         json={"category": "Alpha", "groupId": "g", "description": "d",
                               "globalInputs": []})


def test_accepted_key_is_counted_and_announced_even_when_refused_later(keyed, db):
    server, owner, key = keyed
    own = Dashboard.open(server, create_session(db, owner))
    other = user_dashboard(server, db, "other")
    own.sync(other)

    # The owner's role lacks the start permission: the handler refuses with 401 after the key
    # step has accepted, counted and announced the use.
    response = start(server, key)

    assert response.status_code == 401
    [(count, last_used)] = db.rows("SELECT usage_count, last_used FROM user_api_keys")
    assert count == 5
    body = own.next_cmd(Sent.NEW_API_KEY_USAGE_COUNT)
    assert list(body) == ["Id", "UsageCount", "LastUsed"]
    assert (body["Id"], body["UsageCount"]) == ("key-1", 5)
    # The column keeps milliseconds; the announcement carries the time itself.
    announced = parse_time(body["LastUsed"]).astimezone().replace(tzinfo=None)
    assert announced.replace(microsecond=announced.microsecond // 1000 * 1000) == last_used
    assert cmds(other.sync()[0], Sent.NEW_API_KEY_USAGE_COUNT) == []
    assert log_user_ids(system_log(server.folder), 25) == [owner]


@pytest.mark.parametrize("variant", ["35 characters", "unknown", "other letter case", "the stored digest"])
def test_refused_key_is_not_counted(keyed, db, variant):
    server, _, key = keyed
    sent = {"35 characters": key[:35], "unknown": new_token(), "other letter case": key.swapcase(),
            "the stored digest": sha256_hex(key)}[variant]

    response = start(server, sent)

    assert (response.status_code, response.text) == (401, "Unauthorized")
    assert db.rows("SELECT usage_count FROM user_api_keys") == [(4,)]
