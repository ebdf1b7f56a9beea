"""A long step that reports as it goes: dashboards see each line within a fraction of a second,
and the step can be canceled while it runs."""
import time

for second in range(1, 31):
    print(f"{second} of 30 seconds", flush=True)
    time.sleep(1)
print("Done")
