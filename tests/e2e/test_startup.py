"""Start-up: the settings template, where settings come from, the request log, server folders."""
import os
import re
import stat
import time

import pytest
import requests

from harness import accepts_connections, free_port, wait_until, write_group

ENV_TEMPLATE_LINES = [
    "DEBUG=false",
    "COLORIZED_OUTPUT=true",
    "HOST=127.0.0.1",
    "PORT=8080",
    "",
    "# Folder paths",
    "FOLDER_GROUPTASKS_GROUPS=./groupTasks/groups/",
    "FOLDER_GROUPTASKS_RUNNINGTASKS=./groupTasks/runningTasks/",
    "",
    "FOLDER_LOGS_GROUPTASKS=./logs/grouptasks/",
    "FOLDER_LOGS_SYSTEM=./logs/system/",
    "",
    "FOLDER_PUBLIC_STATIC=./public/",
    "",
    "# Log language configurations",
    "LOG_LANGUAGE_GROUPTASKS=./grouptasks_lang_log_messages.json",
    "LOG_LANGUAGE_SYSTEM=./system_lang_log_messages.json",
    "",
    "# MariaDB",
    "MARIADB_HOSTNAME=127.0.0.1",
    "MARIADB_PORT=3306",
    "MARIADB_USERNAME=db_user",
    "MARIADB_PASSWORD=pw_changeme",
    "MARIADB_DATABASE_NAME=db_database_name",
]
ENV_TEMPLATE = "\n".join(ENV_TEMPLATE_LINES).encode()


def test_first_start_writes_the_settings_template_and_stops(server, workdir):
    assert len(ENV_TEMPLATE) == 579
    # umask 0 shows the permission bits the server asks for.
    run = server.run(write_env=False, umask=0)

    assert run.returncode == 1
    assert run.stdout() == (
        "Server is starting...\n"
        "Config .env was created. Please configure and start the server again.\n")
    assert run.stderr() == ""
    assert sorted(os.listdir(workdir)) == [".env"]
    assert (workdir / ".env").read_bytes() == ENV_TEMPLATE
    assert stat.S_IMODE((workdir / ".env").stat().st_mode) == 0o644


def test_existing_settings_file_is_read_and_reported_on_stdout(server):
    # An empty DOCKER counts as not set: the file is still loaded.
    started = server.start(environment={"DOCKER": ""})

    lines = started.stdout().splitlines()
    assert lines[:2] == ["Server is starting...", "Load env from file"]


def test_environment_wins_over_the_settings_file(server):
    file_port, environment_port = free_port(), free_port()
    while environment_port == file_port:
        environment_port = free_port()

    started = server.start(settings={"PORT": str(file_port)},
                           environment={"PORT": str(environment_port)})

    assert started.port == environment_port  # it listens there: start() waited for it
    assert not accepts_connections(file_port)


REQUEST_LINE = re.compile(
    r"^(?P<pid>\d+)  (?P<status>\d{3}) - (?P<latency>\d+(\.\d+)?(ns|µs|ms|s)) "
    r"(?P<method>[A-Z]+) (?P<path>\S*)\u200b$")


def request_log_lines(started):
    return [line for line in started.stdout().split("\n") if "\u200b" in line]


@pytest.mark.parametrize("debug", ["True", "1", "yes", ""])
def test_only_lower_case_true_turns_debug_on(server, workdir, debug):
    write_group(workdir / "groupTasks" / "groups", "g1", "Alpha")

    started = server.start(settings={"DEBUG": debug})
    requests.get(started.url("/nothing-here.txt"))
    requests.get(started.url("/"))

    assert request_log_lines(started) == []
    assert started.messages("debug") == []


def test_debug_true_logs_every_request_and_debug_lines(server, workdir):
    write_group(workdir / "groupTasks" / "groups", "g1", "Alpha")
    (workdir / "public").mkdir()
    (workdir / "public" / "index.html").write_text("<p>home</p>")

    started = server.start(settings={"DEBUG": "true"})
    assert requests.get(started.url("/nothing-here.txt?x=1")).status_code == 404
    assert requests.get(started.url("/")).status_code == 200
    wait_until(lambda: len(request_log_lines(started)) >= 2, what="two request log lines")

    parsed = [REQUEST_LINE.match(line) for line in request_log_lines(started)]
    assert all(parsed), request_log_lines(started)
    assert [(m["pid"], m["status"], m["method"], m["path"]) for m in parsed] == [
        (str(started.process.pid), "404", "GET", "/nothing-here.txt"),
        (str(started.process.pid), "200", "GET", "/"),
    ]
    # Each line ends with the zero-width space, then the line feed.
    assert started.stdout_path.read_bytes().count("\u200b\n".encode()) == 2
    assert started.messages("debug"), "debug lines appear when DEBUG is true"


SERVER_FOLDERS = ["./groupTasks/groups/", "./groupTasks/runningTasks/", "./logs/grouptasks/",
                  "./logs/system/", "./public/avatars/", "./public/grouptasks/", "./public/sounds/"]


def created_folder_lines(started):
    return [m for m in started.messages() if m.startswith("Created server directory")]


def test_server_folders_are_created_once(server, workdir):
    first = server.start(umask=0)

    assert created_folder_lines(first) == [f"Created server directory: {f}" for f in SERVER_FOLDERS]
    for folder in SERVER_FOLDERS + ["./public/", "./groupTasks/", "./logs/"]:
        path = workdir / folder
        assert path.is_dir(), folder
        assert stat.S_IMODE(path.stat().st_mode) == 0o777, folder
    first.stop()

    second = server.start()
    assert created_folder_lines(second) == []


def test_folder_settings_are_used_as_given(server, workdir):
    # Folder settings are prefixes: without a trailing "/" the day files land beside the folder.
    started = server.start(settings={"FOLDER_LOGS_SYSTEM": "./logs/sys"})

    assert "Created server directory: ./logs/sys" in started.messages()
    assert (workdir / "logs" / "sys").is_dir()
    day_files = [path.name for path in (workdir / "logs").iterdir() if path.is_file()]
    assert len(day_files) == 1 and re.fullmatch(r"sys\d{1,2}-\d{1,2}-\d{4}\.json", day_files[0])


ANSI = re.compile(r"\x1b\[[0-9;]*m")


def test_console_log_forms(server):
    plain = server.start()
    console = plain.console()
    assert console and len(console) == len(plain.stderr().splitlines())
    for line in console:
        assert set(line) == {"level", "time", "message"}
        assert line["level"] in ("debug", "info", "warn", "error")
        assert isinstance(line["time"], int)
    plain.stop()

    # Another public folder, so that this start has folders to create and report.
    coloured = server.start(settings={"COLORIZED_OUTPUT": "true", "FOLDER_PUBLIC_STATIC": "./site/"})
    lines = [ANSI.sub("", line) for line in coloured.stderr().splitlines()]
    assert lines and all(re.match(r"\d\d:\d\d:\d\d (DBG|INF|WRN|ERR) ", line) for line in lines), lines
    assert any(line.endswith(" INF Created server directory: ./site/avatars/") for line in lines)


def test_a_port_in_use_ends_the_start_with_status_1(server):
    first = server.start()

    began = time.monotonic()
    run = server.run(settings={"PORT": str(first.port)})

    assert run.returncode == 1
    # The start-up before the listen takes a fraction of a second; nothing may linger after it.
    assert time.monotonic() - began < 3
    assert any(m.startswith(f"Failed to listen on 127.0.0.1:{first.port}") for m in run.messages("error"))


@pytest.mark.parametrize("port", ["abc", "99999", "-1", "80x", ""])
def test_a_port_that_is_not_an_integer_from_0_to_65535_is_refused(server, port):
    run = server.run(settings={"PORT": port})

    assert run.returncode == 1
    assert f'PORT must be an integer from 0 to 65535, not "{port}"' in run.stderr()


@pytest.mark.parametrize("value", ["0", "ten", "1000001"])
def test_a_connection_cap_that_is_not_an_integer_from_1_to_1000000_is_refused(server, value):
    run = server.run(settings={"MAX_CONNECTIONS": value})

    assert run.returncode == 1
    assert f'MAX_CONNECTIONS must be an integer from 1 to 1000000, not "{value}"' in run.stderr()
