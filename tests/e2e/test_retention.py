"""LOG_RETENTION_DAYS and PUBLISHED_FILES_RETENTION_DAYS: at start-up exactly the older activity-log
days and published step files go, each removal on the console; without the settings all stay."""
import datetime
import os
import time

from harness import log_file_name

DAY = 24 * 3600


def lay_out(workdir):
    """Day files from today back to 5 days ago in both logs, and published files 1 and 3 days old."""
    today = datetime.date.today()
    for log in ("system", "grouptasks"):
        folder = workdir / "logs" / log
        folder.mkdir(parents=True)
        for age in range(6):
            (folder / log_file_name(today - datetime.timedelta(days=age))).write_text("")
        (folder / "notes.txt").write_text("not a day")
    published = workdir / "public" / "grouptasks"
    for name, age in (("gt-new/report.pdf", 1), ("gt-mixed/new.txt", 1), ("gt-mixed/old.txt", 3),
                      ("gt-old/old.csv", 3)):
        path = published / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(name)
        modified = time.time() - age * DAY
        os.utime(path, (modified, modified))
    return today


def listing(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def test_older_log_days_and_published_files_are_removed_at_start_up(server, workdir):
    today = lay_out(workdir)

    running = server.start({"LOG_RETENTION_DAYS": "3", "PUBLISHED_FILES_RETENTION_DAYS": "2"})

    kept_days = sorted([log_file_name(today - datetime.timedelta(days=age)) for age in range(4)] + ["notes.txt"])
    for log in ("system", "grouptasks"):
        assert listing(workdir / "logs" / log) == kept_days
    assert listing(workdir / "public" / "grouptasks") == [
        "gt-mixed", "gt-mixed/new.txt", "gt-new", "gt-new/report.pdf"]
    removed = [m for m in running.messages("info") if m.startswith("Removed")]
    gone = [log_file_name(today - datetime.timedelta(days=age)) for age in (4, 5)]
    assert sorted(removed) == sorted(
        [f"Removed log file ./logs/{log}/{name} (older than the kept days)"
         for log in ("system", "grouptasks") for name in gone]
        + ["Removed published file ./public/grouptasks/gt-mixed/old.txt (older than the kept days)",
           "Removed published file ./public/grouptasks/gt-old/old.csv (older than the kept days)",
           "Removed emptied folder of published files ./public/grouptasks/gt-old"])


def test_without_the_settings_everything_stays(server, workdir):
    lay_out(workdir)
    laid_out = set(listing(workdir))

    running = server.start()

    assert laid_out <= set(listing(workdir))
    assert not [m for m in running.messages() if m.startswith("Removed")]
