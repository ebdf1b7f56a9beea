"""GET /v1/log/: parameter and permission rules, and the entry 17 that each read writes before the
day is read."""

import json

import pytest
import requests

from harness import (admin_user_id, create_role, create_session, create_user, log_data, log_file_name,
                     system_log)

TODAY = log_file_name()[:-len(".json")]


def read_log(server, token, **params):
    headers = {} if token is None else {"X-Authorization": token}
    return requests.get(server.url("/v1/log/"), params=params, headers=headers, timeout=30)


@pytest.fixture
def auditor(running, db):
    """A user who may read the system log but not the group-tasks log."""
    user_id = create_user(db, "auditor", create_role(db, ["admin_area.logs"]))
    return user_id, create_session(db, user_id)


@pytest.mark.parametrize("params", [
    {"type": "s", "date": TODAY},
    {"type": "s", "date": TODAY, "lang": ""},
    {"date": TODAY, "lang": "en"},
    {"type": "s", "lang": "en"},
    {"type": "x", "date": TODAY, "lang": "en"},
    {"type": "S", "date": TODAY, "lang": "en"},
    {"type": "s", "date": "5/3/2024", "lang": "en"},
    {"type": "s", "date": "5.3.2024", "lang": "en"},
    {"type": "s", "date": "../system/" + TODAY, "lang": "en"},
    {"type": "s", "date": "123-1-2024", "lang": "en"},
    {"type": "s", "date": "1-1-24", "lang": "en"},
    {"type": "s", "date": TODAY + ".json", "lang": "en"},
])
def test_missing_or_malformed_parameters_answer_400(running, auditor, workdir, params):
    response = read_log(running, auditor[1], **params)
    assert (response.status_code, response.text) == (400, "Bad Request")
    assert log_data(system_log(workdir), 17) == []


def test_permissions_and_sessions_answer_401(running, db, auditor, workdir):
    user_id, token = auditor
    nobody = create_session(db, create_user(db, "nobody", create_role(db, [], "Empty", sorting_order=2)))

    for sent, log_type in ((token, "g"), (nobody, "s"), (nobody, "g"), (None, "s"), ("x" * 36, "s")):
        response = read_log(running, sent, type=log_type, date=TODAY, lang="en")
        assert (response.status_code, response.text) == (401, "Unauthorized"), (sent, log_type)
    # The parameter checks come first.
    assert read_log(running, nobody, type="x", date=TODAY, lang="en").status_code == 400
    assert read_log(running, token, type="s", date=TODAY, lang="en").status_code == 200
    assert [d["userId"] for d in log_data(system_log(workdir), 17)] == [user_id]


@pytest.mark.parametrize("lang, text", [("de", "Protokoll gelesen"), ("fr", "Log read")])
def test_reading_todays_system_log_returns_its_own_entry(server, db, workdir, lang, text):
    (workdir / "system_lang_log_messages.json").write_text(json.dumps([
        {"Id": 17, "Languages": [{"Lang": "en", "Message": "Log read"},
                                 {"Lang": "de", "Message": "Protokoll gelesen"}]}]))
    running = server.start()
    user_id = create_user(db, "auditor", create_role(db, ["admin_area.logs"]))
    token = create_session(db, user_id)

    response = read_log(running, token, type="s", date=TODAY, lang=lang)

    assert response.status_code == 200
    assert response.headers["Content-Type"].startswith("application/json")
    body = response.json()
    assert list(body) == ["Logs", "Dates"]
    assert body["Dates"][-1] == TODAY
    own = [{"Type": "userId", "Value": user_id}, {"Type": "logType", "Value": "System"},
           {"Type": "logDate", "Value": TODAY}]
    [entry] = [e for e in body["Logs"] if e["LogData"] == own]
    assert list(entry) == ["Time", "Type", "Message", "LogData"]
    assert (entry["Type"], entry["Message"]) == (0, text)
    assert len(body["Logs"]) == len(system_log(workdir))
    assert {e["Message"] for e in body["Logs"] if e is not entry} == {""}  # ids the catalogue lacks


def test_day_without_file_and_the_group_tasks_log(running, db, workdir):
    admin = admin_user_id(db)
    token = create_session(db, admin)
    (workdir / "logs" / "system" / "1-2-2020.json").write_text("")

    missing = read_log(running, token, type="s", date="2-2-2020", lang="de")
    assert missing.status_code == 200
    assert missing.json() == {"Logs": None, "Dates": ["1-2-2020", TODAY]}

    grouptasks = read_log(running, token, type="g", date=TODAY, lang="en")
    assert grouptasks.status_code == 200
    assert isinstance(grouptasks.json()["Logs"], list) and grouptasks.json()["Dates"] == [TODAY]
    assert log_data(system_log(workdir), 17) == [
        {"userId": admin, "logType": "System", "logDate": "2-2-2020"},
        {"userId": admin, "logType": "Group Tasks", "logDate": TODAY}]
