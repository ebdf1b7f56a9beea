"""Group definitions changing on disk while the server runs: reloading one category and looking for
added or removed categories, with the per-category permissions following and every dashboard
told."""
import json
import shutil
import uuid

import pytest

from commands import Received, Sent
from harness import (NO_PERMISSIONS, category_permissions, create_role, grouptasks_log, log_data,
                     master_role_id, received, user_dashboard, write_group)


def group_json(folder_name, category, name=""):
    """A group as dashboards receive it (write_group's definition, "id" the folder name)."""
    return {"category": category, "id": folder_name, "name": name or folder_name,
            "globalInputs": [], "tasks": []}


@pytest.fixture
def groups(groups):
    write_group(groups, "alpha-1", "Alpha")
    write_group(groups, "alpha-2", "Alpha")
    write_group(groups, "beta-1", "Beta")
    return groups


@pytest.fixture
def dashboards(server, db, groups):
    """A started server with four dashboards: a master user, a user who may only view Alpha, one who
    may only install Alpha's packages, and one without permissions; all read up to the same point."""
    running = server.start()
    viewer_role = create_role(db, ["group_tasks.overview.alpha.view"], "Viewers")
    boards = {
        "master": user_dashboard(running, db, "alice"),
        "viewer": user_dashboard(running, db, "vic", viewer_role),
        "installer": user_dashboard(running, db, "ian", create_role(
            db, ["group_tasks.overview.alpha.install_python_packages"], "Installers", sorting_order=2)),
        "nobody": user_dashboard(running, db, "nina", create_role(db, [], "Nobody", sorting_order=3)),
    }
    received(boards)
    return running, boards


def cached_groups(running, db):
    """The category cache as a newly connected dashboard receives it: {category: groups}."""
    board = user_dashboard(running, db, "probe-" + uuid.uuid4().hex[:8])
    board.close()
    return {entry["category"]: entry["groups"] for entry in board.init["CategoryGroups"]}


def cached_ids(running, db):
    return {category: [group["id"] for group in groups]
            for category, groups in cached_groups(running, db).items()}


def permission_rows(db):
    return sorted(db.rows("SELECT role_id, permission_id FROM role_permissions"))


def rows_of(db, permissions):
    return sorted(row for row in permission_rows(db) if row[1] in permissions)


def test_reloading_a_kept_category_replaces_only_its_groups(dashboards, db, groups):
    running, boards = dashboards
    before = permission_rows(db)
    # Alpha: one group edited, one removed, one added; Beta edited but not reloaded.
    write_group(groups, "alpha-1", "Alpha", name="Alpha one renamed")
    shutil.rmtree(groups / "alpha-2")
    write_group(groups, "alpha-3", "Alpha")
    write_group(groups, "beta-1", "Beta", name="Beta renamed")

    boards["master"].send(Received.RELOAD_GROUP_TASKS, {"category": "Alpha"})

    reloaded = {"Cmd": Sent.GROUP_TASKS_RELOADED, "Body": {"Category": "Alpha", "CategoryGroups": [
        group_json("alpha-1", "Alpha", "Alpha one renamed"), group_json("alpha-3", "Alpha")]}}
    reloading = {"Cmd": Sent.RELOADING_GROUP_TASKS, "Body": "Alpha"}
    assert received(boards) == {"master": [reloading, reloaded], "viewer": [reloading, reloaded],
                                "installer": [reloaded], "nobody": [reloaded]}
    assert list(reloaded["Body"]) == ["Category", "CategoryGroups"]
    assert log_data(grouptasks_log(running.folder), 1) == [
        {"userId": boards["master"].user_id, "category": "Alpha"}]
    assert permission_rows(db) == before

    state = cached_groups(running, db)
    assert [g["id"] for g in state["Alpha"]] == ["alpha-1", "alpha-3"]
    assert [g["name"] for g in state["Beta"]] == ["beta-1"]  # other categories are left alone


def empty_alpha(groups):
    shutil.rmtree(groups / "alpha-1")
    shutil.rmtree(groups / "alpha-2")


def move_alpha_to_gamma(groups):
    write_group(groups, "alpha-1", "Gamma")
    write_group(groups, "alpha-2", "Gamma")


@pytest.mark.parametrize("change", [empty_alpha, move_alpha_to_gamma], ids=["emptied", "moved"])
def test_reloading_a_vanished_category_removes_it_and_its_permissions(dashboards, db, groups, change):
    running, boards = dashboards
    alpha = category_permissions("Alpha")
    assert rows_of(db, alpha) and any(row[0] != master_role_id(db) for row in rows_of(db, alpha))
    others = [row for row in permission_rows(db) if row[1] not in alpha]
    change(groups)

    boards["master"].send(Received.RELOAD_GROUP_TASKS, {"category": "Alpha"})

    reloading = {"Cmd": Sent.RELOADING_GROUP_TASKS, "Body": "Alpha"}
    removed = {"Cmd": Sent.GROUP_TASKS_RELOADED,
               "Body": {"RemovedCategory": "Alpha", "RemovedPermissions": alpha}}
    assert received(boards) == {"master": [reloading, removed], "viewer": [reloading, removed],
                                "installer": [removed], "nobody": [removed]}
    assert list(removed["Body"]) == ["RemovedCategory", "RemovedPermissions"]
    # Every role loses the category's permissions, the viewer's role included; nothing else changes.
    assert permission_rows(db) == others
    assert log_data(grouptasks_log(running.folder), 1) == [
        {"userId": boards["master"].user_id, "category": "Alpha"}]
    # A moved group does not reach its new category through this reload.
    assert list(cached_ids(running, db)) == ["Beta"]


@pytest.mark.parametrize("sender, cmd, body", [
    ("viewer", Received.RELOAD_GROUP_TASKS, {"category": "Alpha"}),
    ("nobody", Received.GROUP_TASKS_CHECKING_FOR_CATEGORY_GROUP_CHANGES, {}),
    ("viewer", Received.GROUP_TASKS_INSTALL_PYTHON_PACKAGES, {"category": "Alpha", "groupId": "alpha-1"}),
    ("nobody", Received.GROUP_TASKS_INSTALL_GLOBAL_PYTHON_PACKAGES, {}),
    # A category's install permission is not the shared one.
    ("installer", Received.GROUP_TASKS_INSTALL_GLOBAL_PYTHON_PACKAGES, {}),
])
def test_refused_commands_change_nothing(dashboards, db, groups, sender, cmd, body):
    running, boards = dashboards
    before = permission_rows(db)
    shutil.rmtree(groups / "beta-1")  # a change that a reload or a look for changes would act upon
    write_group(groups, "delta-1", "Delta")

    boards[sender].send(cmd, body)

    expected = {name: [] for name in boards}
    expected[sender] = [NO_PERMISSIONS]
    assert received(boards, sender) == expected
    assert permission_rows(db) == before
    assert [entry["Id"] for entry in grouptasks_log(running.folder) if entry["Id"] != 6] == []


def nothing(groups):
    """Nothing to find."""


def group_added_to_cached_category(groups):
    write_group(groups, "alpha-3", "Alpha")


def delta_added(groups):
    # Written in reverse name order: the groups are still met in folder-name order.
    write_group(groups, "delta-b", "Delta")
    write_group(groups, "delta-a", "Delta")


def beta_removed(groups):
    shutil.rmtree(groups / "beta-1")


def delta_added_and_beta_removed(groups):
    delta_added(groups)
    beta_removed(groups)


ADDED = {"AddedPermissions": category_permissions("Delta"), "MasterRoleId": "<master>",
         "AddedCategoryGroups": [{"category": "Delta", "groups": [group_json("delta-a", "Delta"),
                                                                   group_json("delta-b", "Delta")]}]}
REMOVED = {"RemovedCategoryGroups": ["Beta"], "RemovedPermissions": category_permissions("Beta")}


@pytest.mark.parametrize("change, body, result, cached", [
    (nothing, {}, {"AddedCategoryGroups": None, "RemovedCategoryGroups": None},
     {"Alpha": ["alpha-1", "alpha-2"], "Beta": ["beta-1"]}),
    (group_added_to_cached_category, {}, {"AddedCategoryGroups": None, "RemovedCategoryGroups": None},
     {"Alpha": ["alpha-1", "alpha-2"], "Beta": ["beta-1"]}),
    (delta_added, ADDED, {"AddedCategoryGroups": ["Delta"], "RemovedCategoryGroups": None},
     {"Alpha": ["alpha-1", "alpha-2"], "Beta": ["beta-1"], "Delta": ["delta-a", "delta-b"]}),
    (beta_removed, REMOVED, {"AddedCategoryGroups": None, "RemovedCategoryGroups": ["Beta"]},
     {"Alpha": ["alpha-1", "alpha-2"]}),
    (delta_added_and_beta_removed, {**ADDED, **REMOVED},
     {"AddedCategoryGroups": ["Delta"], "RemovedCategoryGroups": ["Beta"]},
     {"Alpha": ["alpha-1", "alpha-2"], "Delta": ["delta-a", "delta-b"]}),
], ids=["nothing", "group-in-cached-category", "added", "removed", "added-and-removed"])
def test_change_detection_adds_and_removes_whole_categories(dashboards, db, groups, change, body, result,
                                                            cached):
    running, boards = dashboards
    master = master_role_id(db)
    # The viewer's role also holds a Beta permission, which a removal must take away too.
    viewer_role = db.rows("SELECT id FROM roles WHERE display_name = 'Viewers'")[0][0]
    db.execute("INSERT INTO role_permissions (role_id, permission_id) VALUES (%s, %s)", viewer_role,
               "group_tasks.overview.beta.view")
    before = permission_rows(db)
    change(groups)

    boards["master"].send(Received.GROUP_TASKS_CHECKING_FOR_CATEGORY_GROUP_CHANGES, {})

    expected_body = {key: master if value == "<master>" else value for key, value in body.items()}
    got = received(boards)
    assert got == {name: [{"Cmd": Sent.GROUP_TASKS_CATEGORY_GROUP_CHANGES, "Body": expected_body}]
                   for name in boards}
    assert set(got["master"][0]["Body"]) == set(body)  # keys only for lists that are not empty

    added = [(master, permission) for permission in body.get("AddedPermissions", [])]
    removed = set(body.get("RemovedPermissions", []))
    assert permission_rows(db) == sorted([row for row in before if row[1] not in removed] + added)

    [entry] = log_data(grouptasks_log(running.folder), 7)
    assert entry["userId"] == boards["master"].user_id
    assert list(json.loads(entry["result"]).items()) == list(result.items())
    assert entry["result"] == json.dumps(result, separators=(",", ":"))
    assert cached_ids(running, db) == cached
