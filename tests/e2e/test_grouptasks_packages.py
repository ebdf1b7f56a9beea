"""Installing a group's Python requirements and the shared ones from the dashboard with the pip3
on PATH, offline: requirements files that pip satisfies from wheels built here or refuses. Every
package installed is uninstalled again."""
import pytest
import requests

from commands import Received, Sent
from harness import (Dashboard, build_wheel, create_role, create_session, create_user, grouptasks_log,
                     log_data, log_file_name, master_role_id, pip3, received, unique_package_name,
                     user_dashboard, write_group)

INSTALL_TIMEOUT = 300  # seconds; the hub holds every dashboard while pip runs, this only guards a hang


@pytest.fixture
def groups(groups):
    write_group(groups, "alpha-1", "Alpha")
    write_group(groups, "beta-1", "Beta")
    return groups


@pytest.fixture
def installed(workdir):
    """Names of packages a test lets pip install; uninstalled afterwards."""
    names = []
    yield names
    if names:
        pip3(workdir, "uninstall", "-y", *names)


@pytest.fixture
def dashboards(server, db, groups):
    """Dashboards of a master user (token kept for the HTTP API), a user who may install Alpha's
    packages, one who may install Beta's, and one who may only view Alpha."""
    running = server.start()
    master_token = create_session(db, create_user(db, "alice", master_role_id(db)))

    def board(name, permission, order):
        role = create_role(db, [permission], name.title(), sorting_order=order)
        return user_dashboard(running, db, name, role)

    boards = {"master": Dashboard.open(running, master_token),
              "alpha_installer": board("ian", "group_tasks.overview.alpha.install_python_packages", 1),
              "beta_installer": board("bea", "group_tasks.overview.beta.install_python_packages", 2),
              "alpha_viewer": board("vic", "group_tasks.overview.alpha.view", 3)}
    for dashboard in boards.values():
        dashboard.ws.settimeout(INSTALL_TIMEOUT)
    received(boards)
    return running, boards, master_token


def install(dashboard, body):
    dashboard.send(Received.GROUP_TASKS_INSTALL_PYTHON_PACKAGES, body)


def alpha_only(*cmds):
    """Each sent command with the body {Category, GroupId} of alpha-1, for Alpha's installers only."""
    messages = [{"Cmd": cmd, "Body": {"Category": "Alpha", "GroupId": "alpha-1"}} for cmd in cmds]
    return {"master": messages, "alpha_installer": messages, "beta_installer": [], "alpha_viewer": []}


def install_entries(running):
    return [(entry["Id"], {d["Type"]: d["Value"] for d in entry["Messages"] or []})
            for entry in grouptasks_log(running.folder) if 10 <= entry["Id"] <= 15]


def test_missing_requirements_file_fails_without_pip(dashboards, groups):
    running, boards, _ = dashboards
    master = boards["master"]
    # Group ids that would leave the groups folder, or name none, are ignored as a whole.
    for group_id in ("..", ".", "", "alpha-1/..", "../alpha-1"):
        install(master, {"category": "Alpha", "groupId": group_id})
    install(master, {"category": "Alpha"})
    install(master, {"category": "Alpha", "groupId": 7})
    assert received(boards) == {name: [] for name in boards}
    assert install_entries(running) == []

    install(master, {"category": "Alpha", "groupId": "alpha-1"})

    assert received(boards) == alpha_only(Sent.INSTALLING_PYTHON_PACKAGES,
                                          Sent.INSTALLING_PYTHON_PACKAGES_FAILED)
    assert install_entries(running) == [
        (10, {"userId": master.user_id, "category": "Alpha", "groupId": "alpha-1"}),
        (11, {"category": "Alpha", "groupId": "alpha-1", "error": "requirements.txt not found"})]

    master.send(Received.GROUP_TASKS_INSTALL_GLOBAL_PYTHON_PACKAGES, {})
    shared = [{"Cmd": Sent.INSTALLING_GLOBAL_PYTHON_PACKAGES, "Body": None},
              {"Cmd": Sent.INSTALLING_GLOBAL_PYTHON_PACKAGES_FAILED, "Body": None}]
    assert received(boards) == {"master": shared, "alpha_installer": [], "beta_installer": [],
                                "alpha_viewer": []}
    assert install_entries(running)[2:] == [(13, {"userId": master.user_id}),
                                            (14, {"error": "requirements.txt not found"})]


def test_pip_refusing_the_requirements_is_reported_with_its_exit_status(dashboards, groups, installed):
    running, boards, _ = dashboards
    missing = unique_package_name()
    (groups / "alpha-1" / "requirements.txt").write_text(f"--no-index\n{missing}\n")

    install(boards["master"], {"category": "Alpha", "groupId": "alpha-1"})

    assert received(boards) == alpha_only(Sent.INSTALLING_PYTHON_PACKAGES,
                                          Sent.INSTALLING_PYTHON_PACKAGES_FAILED)
    assert install_entries(running)[1:] == [
        (11, {"category": "Alpha", "groupId": "alpha-1", "error": "exit status 1"})]


def test_successful_install_logs_pip_output(dashboards, groups, installed, tmp_path, workdir):
    running, boards, _ = dashboards
    name = unique_package_name()
    wheel = build_wheel(tmp_path / "wheels", name)
    (groups / "alpha-1" / "requirements.txt").write_text(f"--no-index\n{wheel}\n")
    installed.append(name)

    install(boards["master"], {"category": "Alpha", "groupId": "alpha-1"})

    assert received(boards) == alpha_only(Sent.INSTALLING_PYTHON_PACKAGES,
                                          Sent.INSTALLING_PYTHON_PACKAGES_FINISHED)
    [(_, started), (entry_id, data)] = install_entries(running)
    assert (entry_id, list(data)) == (12, ["category", "groupId", "log"])
    assert (data["category"], data["groupId"]) == ("Alpha", "alpha-1")
    assert wheel.name in data["log"] and f"Successfully installed {name}-1.0" in data["log"]
    assert pip3(workdir, "show", name).returncode == 0


def test_day_with_pip_output_over_64_kib_reads_back_whole(dashboards, groups, installed, tmp_path):
    running, boards, master_token = dashboards
    # pip names each wheel by its path: wheels deep in a long folder make a long output.
    folder = tmp_path / "wheels"
    for _ in range(15):
        folder = folder / ("d" * 200)
    names = [unique_package_name() for _ in range(25)]
    wheels = [build_wheel(folder, name) for name in names]
    (groups / "alpha-1" / "requirements.txt").write_text(
        "--no-index\n" + "".join(f"{wheel}\n" for wheel in wheels))
    installed.extend(names)

    install(boards["master"], {"category": "Alpha", "groupId": "alpha-1"})

    assert received(boards) == alpha_only(Sent.INSTALLING_PYTHON_PACKAGES,
                                          Sent.INSTALLING_PYTHON_PACKAGES_FINISHED)
    [log] = [data["log"] for data in log_data(grouptasks_log(running.folder), 12)]
    assert len(log.encode()) > 64 * 1024
    assert all(f"{name}-1.0" in log for name in names)

    day = log_file_name()[:-len(".json")]
    response = requests.get(running.url("/v1/log/"), params={"type": "g", "date": day, "lang": "en"},
                            headers={"X-Authorization": master_token}, timeout=30)
    assert response.status_code == 200
    on_disk = grouptasks_log(running.folder)
    logs = response.json()["Logs"]
    assert logs is not None and len(logs) == len(on_disk)
    assert [entry["LogData"] for entry in logs] == [entry["Messages"] for entry in on_disk]
    assert [entry["Time"] for entry in logs] == [entry["Time"] for entry in on_disk]
