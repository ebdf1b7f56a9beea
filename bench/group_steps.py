"""One step of a 10-step no-op group next to a bare python3 start of the same script, as
bench/grouptask_steps.py measures them (with its own database and server); the ratio is the median of
the turns' own ratios."""
import re
import subprocess
import sys
from pathlib import Path

from stack import Row, progress

SCRIPT = Path(__file__).resolve().parent / "grouptask_steps.py"
TURNS = "30"
LIMIT = 600  # seconds
MEDIAN = r"{}\s+n=\s*\d+ median=\s*([\d.]+) ms"
PAIRED = r"median of \d+ paired turns: ([\d.]+)"


def measure():
    progress("group task steps")
    out = subprocess.run([sys.executable, str(SCRIPT), TURNS], capture_output=True, text=True, check=True,
                         timeout=LIMIT).stdout
    step, direct = (float(re.search(MEDIAN.format(re.escape(label)), out).group(1))
                    for label in ("step in a group task (per step)", "python3 started directly"))
    paired = float(re.search(PAIRED, out).group(1))
    return [Row("One step of a 10-step no-op group vs a bare python3 start", f"{step:.1f} ms", f"{direct:.1f} ms",
                paired)]
