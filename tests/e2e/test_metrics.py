"""GET /metrics: absent without METRICS_TOKEN, refused without its bearer token, and with it the
series of connections, the hub, deliveries, HTTP requests, steps, the database pool and logins."""
import re

import pytest
import requests

from harness import (MASTER_PASSWORD, create_role, create_user, insert_api_key, login, task_definition,
                     user_dashboard, wait_until, write_task_group)

TOKEN = "scrape-token-0123456789"
SAMPLE = re.compile(r'^(stepdeck_[a-z_]+)(\{[^}]*\})? (\S+)$')


def scrape(running, token=TOKEN):
    return requests.get(running.url("/metrics"), headers={"Authorization": f"Bearer {token}"}, timeout=10)


def samples(text):
    """{(name, labels): value} of every sample line; comment lines must be HELP or TYPE."""
    found = {}
    for line in text.splitlines():
        if line.startswith("#"):
            assert re.match(r"^# (HELP|TYPE) stepdeck_[a-z_]+ ", line), line
            continue
        match = SAMPLE.match(line)
        assert match, line
        found[(match[1], match[2] or "")] = float(match[3])
    return found


def test_without_the_setting_there_is_no_route(running):
    assert scrape(running).status_code == 404


@pytest.fixture
def scraped(server, groups):
    """A server with the token and group "quick" of category Alpha (one short step)."""
    write_task_group(groups, "quick", "Alpha", [task_definition("quick.py")], {"quick.py": "print('hi')\n"})
    return server.start({"METRICS_TOKEN": TOKEN})


@pytest.mark.parametrize("authorization", [None, "Bearer wrong-token-0123456789", f"Basic {TOKEN}",
                                           f"Bearer {TOKEN}x", TOKEN],
                         ids=["none", "wrong token", "other scheme", "longer token", "no scheme"])
def test_a_scrape_without_the_token_is_refused(scraped, authorization):
    headers = {"Authorization": authorization} if authorization else {}

    answer = requests.get(scraped.url("/metrics"), headers=headers, timeout=10)

    assert (answer.status_code, answer.text) == (401, "Unauthorized")


def test_a_short_token_is_refused_at_start_up(server):
    exited = server.run({"METRICS_TOKEN": "short"})

    assert exited.returncode != 0
    assert "METRICS_TOKEN" in exited.stdout() + exited.stderr()


def test_the_series_follow_what_the_server_did(scraped, db):
    dashboard = user_dashboard(scraped, db, "watcher")
    assert login(scraped, "admin", MASTER_PASSWORD).status_code == 200
    assert login(scraped, "admin", "wrong password").status_code == 400
    starter = create_user(db, "starter", create_role(db, ["user_profile.api_keys",
                                                          "group_tasks.overview.alpha.new_task"], "starter", 5))
    key = insert_api_key(db, starter, "key-1")
    started = requests.post(scraped.url("/v1/grouptasks/start"), headers={"X-Api-Key": key}, timeout=10,
                            json={"Category": "Alpha", "GroupId": "quick", "Description": "scraped", "GlobalInputs": []})
    assert started.status_code == 200
    dashboard.send(1, {})  # a start without its fields: refused, and timed all the same
    dashboard.sync()
    wait_until(lambda: samples(scrape(scraped).text)[("stepdeck_step_duration_seconds_count", "")] >= 1, 20,
               "the step's end")

    answer = scrape(scraped)

    assert answer.status_code == 200
    assert answer.headers["Content-Type"].startswith("text/plain; version=0.0.4")
    found = samples(answer.text)
    assert found[("stepdeck_open_connections", "")] >= 2  # the dashboard and this scrape
    assert found[("stepdeck_registered_dashboards", "")] == 1
    assert found[("stepdeck_hub_queue_length", "")] == 0
    assert found[("stepdeck_hub_command_duration_seconds_count", '{cmd="1"}')] >= 1
    assert found[("stepdeck_hub_command_duration_seconds_bucket", '{cmd="1",le="+Inf"}')] >= 1
    assert found[("stepdeck_deliveries_total", "")] >= 1
    assert found[("stepdeck_slow_connections_dropped_total", "")] == 0
    assert found[("stepdeck_http_requests_total", '{route="/v1/user/auth/login",status="200"}')] == 1
    assert found[("stepdeck_http_requests_total", '{route="/v1/user/auth/login",status="400"}')] == 1
    assert found[("stepdeck_http_requests_total", '{route="/v1/grouptasks/start",status="200"}')] == 1
    assert found[("stepdeck_http_requests_total", '{route="/ws",status="101"}')] >= 1
    assert found[("stepdeck_steps_running", "")] == 0
    assert found[("stepdeck_step_duration_seconds_bucket", '{le="+Inf"}')] == 1
    assert found[("stepdeck_step_duration_seconds_sum", "")] > 0
    assert found[("stepdeck_database_connections_in_use", "")] >= 0
    assert found[("stepdeck_database_waits_total", "")] >= 0
    assert found[("stepdeck_logins_total", '{outcome="success"}')] == 1
    assert found[("stepdeck_logins_total", '{outcome="refused"}')] == 1
    assert found[("stepdeck_logins_total", '{outcome="locked_out"}')] == 0
    # Earlier scrapes, refused or not, are requests of their own route.
    assert found[("stepdeck_http_requests_total", '{route="/metrics",status="200"}')] >= 1
