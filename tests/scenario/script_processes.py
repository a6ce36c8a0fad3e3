"""What the scripts' tests ask of the processes that a run starts: waiting for a condition for as long as a
slow machine might need, whether a process lives, its children, and ending them all."""
import os
import signal
import time
from pathlib import Path


def wait_for(condition, what, seconds, process=None):
    """Waits until `condition()` holds, for at most `seconds`, and no longer than the run that is to make it
    hold (a subprocess.Popen), where one is given, lives."""
    deadline = time.monotonic() + seconds
    while not condition():
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the run ended with {process.returncode} before this held: {what}")
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        time.sleep(0.1)


def alive(process):
    """Whether the process `process` runs (a zombie, which only waits for its parent, does not)."""
    try:
        return Path(f"/proc/{process}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def children(process, command=None):
    """The children of the process `process`; with `command` (bytes), only those with that command line."""
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1]) == process \
                    and (command is None or (entry / "cmdline").read_bytes() == command):
                found.append(int(entry.name))
        except (OSError, IndexError, ValueError):
            continue
    return found


def end_all(processes):
    for process in processes:
        try:
            os.kill(process, signal.SIGKILL)
        except OSError:
            pass
