"""Prints a greeting and where it runs: the smallest possible step."""
import os
import platform

print("Hello from a group task step!")
print(f"Running with Python {platform.python_version()} in {os.getcwd()}")
