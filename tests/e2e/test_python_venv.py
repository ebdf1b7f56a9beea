"""PYTHON_VENV: the server makes the virtual environment from Debian's own python3 at start-up,
installs a group's requirements into it with its pip3 and runs steps with its python3; a folder
it cannot make one in ends start-up."""
from commands import Received, Sent
from grouptask_support import CATEGORY, STEP_UPDATED, TASK_UPDATED, start
from harness import (build_wheel, run_messages_until, task_definition, unique_package_name, user_dashboard,
                     write_task_group)

INSTALL_TIMEOUT = 300  # seconds; only guards a hang
# Only Debian's interpreter on the search path: the one whose pip3 refuses installs outside a venv.
DEBIAN_PATH = {"PATH": "/usr/bin:/bin"}
CREATING = "Creating the Python virtual environment in venv/"


def test_requirements_install_into_the_venv_and_steps_import_them(server, db, groups, tmp_path, workdir):
    name = unique_package_name()
    wheel = build_wheel(tmp_path / "wheels", name)
    folder = write_task_group(groups, "uses-package", CATEGORY, [task_definition("use.py")],
                              {"use.py": f"import sys, {name}\nprint({name}.VERSION, sys.prefix)\n"})
    (folder / "requirements.txt").write_text(f"--no-index\n{wheel}\n")
    # Relative on purpose: steps run in their task folders and must still reach the venv.
    venv_setting = {"PYTHON_VENV": "venv/"}

    running = server.start(venv_setting, environment=DEBIAN_PATH)
    venv = workdir / "venv"
    assert (venv / "bin" / "python3").exists()
    assert CREATING in running.messages("info")

    dashboard = user_dashboard(running, db, "alice")
    dashboard.ws.settimeout(INSTALL_TIMEOUT)
    dashboard.send(Received.GROUP_TASKS_INSTALL_PYTHON_PACKAGES, {"category": CATEGORY, "groupId": "uses-package"})
    cmds = []
    while Sent.INSTALLING_PYTHON_PACKAGES_FINISHED not in cmds and Sent.INSTALLING_PYTHON_PACKAGES_FAILED not in cmds:
        cmds.append(dashboard.next()["Cmd"])
    assert Sent.INSTALLING_PYTHON_PACKAGES_FINISHED in cmds
    assert list((venv / "lib").glob(f"python3*/site-packages/{name}.py"))

    started = start(dashboard, "uses-package")
    messages = run_messages_until(dashboard, TASK_UPDATED, Status=1)
    [log] = [body["Log"] for cmd, body in messages if cmd == STEP_UPDATED]
    assert log == f"1.0 {venv}\n"
    assert started["Status"] == 2

    # A later start finds the environment and leaves it as it is.
    running.stop()
    again = server.start(venv_setting, environment=DEBIAN_PATH)
    assert CREATING not in again.messages("info")
    assert list((venv / "lib").glob(f"python3*/site-packages/{name}.py"))


def test_a_venv_that_cannot_be_created_ends_start_up(server, workdir):
    (workdir / "taken").write_text("a file, not a folder")

    exited = server.run({"PYTHON_VENV": "taken/venv"}, environment=DEBIAN_PATH)

    assert exited.returncode == 1
    assert "Failed to create the Python virtual environment in taken/venv (PYTHON_VENV)" in exited.stderr()
    assert "Not a directory" in exited.stderr()
