"""Writes report.txt into the working folder; the server publishes it for download.

Called with "--undo" as the last argument, it only says what an undo would do: the report it
wrote earlier has already been published and moved out of the working folder.
"""
import datetime
import sys

arguments = sys.argv[1:]
if arguments and arguments[-1] == "--undo":
    print("Undo: the published report stays; nothing else to revert.")
    sys.exit(0)

title = arguments[0] if arguments else "Daily report"
now = datetime.datetime.now().astimezone()
with open("report.txt", "w", encoding="utf-8") as report:
    report.write(f"{title}\n{'=' * len(title)}\n\nWritten at {now.isoformat(timespec='seconds')}.\n")
print(f"Wrote report.txt titled {title!r}.")
