"""Generates finished group tasks with their steps in a Stepdeck database: the bulk of a busy
server's initial state (command 1)."""
import json
import uuid

TIME = "2026-01-05 10:00:00.000"
BATCH = 1000  # rows per INSERT
FINISHED = 1  # the status of a finished group task or step


def _inserts(connection, table, columns, rows):
    placeholders = ", ".join(["%s"] * len(columns))
    sql = f"INSERT INTO {table} ({', '.join(columns)}) VALUES ({placeholders})"
    with connection.cursor() as cursor:
        for start in range(0, len(rows), BATCH):
            cursor.executemany(sql, rows[start:start + BATCH])


def fill(connection, creator_user_id, tasks, steps_per_task):
    """tasks finished group tasks of steps_per_task steps each, with a few hundred bytes of output
    and one input per step."""
    task_rows, step_rows = [], []
    for t in range(tasks):
        task_id = str(uuid.uuid4())
        global_inputs = json.dumps([{"parameterName": "order", "value": f"order {t}"}])
        task_rows.append((task_id, creator_user_id, "Bench", "bench-group", "Bench group", f"run {t}",
                          steps_per_task, steps_per_task, FINISHED, global_inputs, TIME, TIME))
        for step in range(1, steps_per_task + 1):
            log = f"step {step} of run {t}: " + "processed item; " * 10
            inputs = json.dumps([{"parameterName": "note", "value": f"note for step {step}"}])
            step_rows.append((str(uuid.uuid4()), task_id, creator_user_id, step, FINISHED, log, inputs, "[]",
                              TIME, TIME))
    _inserts(connection, "group_tasks", ["id", "creator_user_id", "category", "group_id", "group_name",
                                         "description", "current_tasks_step", "number_of_steps", "status",
                                         "global_inputs", "started_at", "ended_at"], task_rows)
    _inserts(connection, "group_task_steps", ["id", "group_tasks_id", "creator_user_id", "step", "status", "log",
                                              "inputs", "files", "started_at", "ended_at"], step_rows)
