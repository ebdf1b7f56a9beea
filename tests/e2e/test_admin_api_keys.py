"""API keys (creation and deletion from the dashboard): the plain token reaches its owner's
dashboards once, the row holds its digest, and deletion touches only the owner's own keys."""
from commands import Received, Sent
from harness import (API_KEY_KEYS, RFC3339, SESSION_TOKEN, UUID4, ZERO_TIME, Dashboard, cmds,
                     create_session, create_user, log_data, master_role_id, sha256_hex, system_log,
                     user_dashboard)


def test_key_created_on_one_tab_reaches_the_owners_tabs_only(running, db, workdir):
    owner = create_user(db, "owner", master_role_id(db))
    tab, other_session = (Dashboard.open(running, create_session(db, owner)) for _ in range(2))
    stranger = user_dashboard(running, db, "stranger")
    tab.sync(other_session, stranger)

    tab.send(Received.CREATE_NEW_USER_API_KEY, {"Name": "script"})
    tab.send(Received.CREATE_NEW_USER_API_KEY, {"Name": "script"})
    tab.send(Received.CREATE_NEW_USER_API_KEY, {"Name": ""})

    mine, other_tab, theirs = tab.sync(other_session, stranger)
    assert mine == other_tab and theirs == []
    assert [m["Cmd"] for m in mine] == [Sent.NEW_USER_API_KEY_CREATED] * 3
    keys = [m["Body"] for m in mine]
    for key, name in zip(keys, ("script", "script", "")):
        assert list(key) == API_KEY_KEYS
        assert (key["UserId"], key["Name"], key["UsageCount"], key["LastUsed"]) == (owner, name, 0, ZERO_TIME)
        assert UUID4.fullmatch(key["Id"]) and SESSION_TOKEN.fullmatch(key["Token"])
        assert RFC3339.fullmatch(key["CreatedAt"])
    assert len({k["Id"] for k in keys}) == len({k["Token"] for k in keys}) == 3
    assert sorted(db.rows("SELECT id, token, user_id, name, usage_count FROM user_api_keys")) == \
        sorted((k["Id"], sha256_hex(k["Token"]), owner, k["Name"], 0) for k in keys)
    assert log_data(system_log(workdir), 23) == [{"userId": owner}] * 3

    # A new dashboard lists the keys without their tokens.
    later = Dashboard.open(running, create_session(db, owner))
    assert sorted((k["Id"], k["Token"]) for k in later.init["User"]["ApiKeys"]) == \
        sorted((k["Id"], "") for k in keys)


def test_deletion_touches_only_the_owners_own_keys(running, db, workdir):
    owner = create_user(db, "owner", master_role_id(db))
    tab, other_session = (Dashboard.open(running, create_session(db, owner)) for _ in range(2))
    stranger = user_dashboard(running, db, "stranger")
    stranger.send(Received.CREATE_NEW_USER_API_KEY, {"Name": "theirs"})
    [their_key] = cmds(stranger.sync()[0], Sent.NEW_USER_API_KEY_CREATED)
    tab.send(Received.CREATE_NEW_USER_API_KEY, {"Name": "mine"})
    [my_key] = cmds(tab.sync(other_session, stranger)[0], Sent.NEW_USER_API_KEY_CREATED)

    tab.send(Received.DELETE_USER_API_KEY, {"Id": my_key["Id"]})
    deleted = {"Cmd": Sent.DELETED_USER_API_KEY, "Body": my_key["Id"]}
    assert tab.sync(other_session, stranger) == [[deleted]] * 2 + [[]]
    # Another user's key: nothing is deleted, the owner's dashboards are told all the same.
    tab.send(Received.DELETE_USER_API_KEY, {"Id": their_key["Id"]})
    deleted = {"Cmd": Sent.DELETED_USER_API_KEY, "Body": their_key["Id"]}
    assert tab.sync(other_session, stranger) == [[deleted]] * 2 + [[]]

    assert db.rows("SELECT id FROM user_api_keys") == [(their_key["Id"],)]
    assert log_data(system_log(workdir), 24) == [{"userId": owner}] * 2
