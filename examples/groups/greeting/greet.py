"""Greets the person whose name the step was given; fails without one."""
import sys

if len(sys.argv) < 2 or not sys.argv[1].strip():
    print("No name was given.", file=sys.stderr)
    sys.exit(2)
print(f"Hello, {sys.argv[1]}! The task now pauses until you continue it.")
