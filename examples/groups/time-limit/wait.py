"""Waits for 30 seconds, but its task allows 5: the server ends it and records the step as failed
with a last line naming the limit."""
import time

print("Waiting for 30 seconds...", flush=True)
time.sleep(30)
print("Not reached")
