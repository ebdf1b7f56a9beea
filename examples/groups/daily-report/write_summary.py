"""Writes summary.csv with a few made-up figures; the server publishes it for download."""
import csv
import random

rows = [("item", "count")] + [(f"item-{n}", random.randint(1, 100)) for n in range(1, 6)]
with open("summary.csv", "w", newline="", encoding="utf-8") as summary:
    csv.writer(summary).writerows(rows)
print(f"Wrote summary.csv with {len(rows) - 1} rows.")
